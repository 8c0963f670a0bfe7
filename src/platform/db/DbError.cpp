#include "platform/db/DbError.h"

DbError::DbError(Kind kind, QString message, long long firebirdCode, int sqlCode, LockConflict lockConflict)
    : m_kind(kind), m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_firebirdCode(firebirdCode),
      m_sqlCode(sqlCode), m_lockConflict(lockConflict)
{
}
