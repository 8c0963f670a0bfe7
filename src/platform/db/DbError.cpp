/*
 * Builds every text of the error at construction, each from members declared before it, so the
 * header's field order must stay.
 */
#include "platform/db/DbError.h"

#include "platform/system/TextFile.h"

DbError::DbError(Kind kind, QString message, long long firebirdCode, int sqlCode, LockConflict lockConflict,
                 QString detail)
    : m_kind(kind), m_cause(std::move(message)), m_detail(std::move(detail)),
      m_message(juntarDetalhe(m_cause, m_detail)), m_utf8(m_message.toUtf8()), m_firebirdCode(firebirdCode),
      m_sqlCode(sqlCode), m_lockConflict(lockConflict)
{
}
