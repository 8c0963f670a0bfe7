/*
 * Cuts a script into statements and runs them in order, in a transaction that lives only for the
 * run. split() walks the text once, taking a whole comment or quoted text at a time, and keeps
 * track of the terminator in force. For each statement ExecuteScript() lets commandOf() decide
 * whether it is acted on here, skipped, refused or sent to the server. Refused commands and errors
 * the server reports for a statement meet in one lambda, which throws or records them according to
 * m_continueOnError.
 */
#include "platform/db/IBScript.h"

#include "platform/db/IBPrivate.h"

#include <QRegularExpression>

using namespace Firebird;

namespace {

enum class Command { Execute, Ignore, Commit, Rollback, AutoDdlOn, AutoDdlOff, Unsupported };

Command commandOf(const QString &statement)
{
    // Only this copy, used for matching, is folded: "commit", a line break and "work" become
    // "COMMIT WORK", while the statement itself is run as written.
    const QString s = statement.simplified().toUpper();
    if (s == QLatin1String("COMMIT") || s == QLatin1String("COMMIT WORK"))
        return Command::Commit;
    if (s == QLatin1String("ROLLBACK") || s == QLatin1String("ROLLBACK WORK"))
        return Command::Rollback;
    if (s == QLatin1String("SET AUTODDL") || s == QLatin1String("SET AUTODDL ON") || s == QLatin1String("SET AUTO"))
        return Command::AutoDdlOn;
    if (s == QLatin1String("SET AUTODDL OFF") || s == QLatin1String("SET AUTO OFF"))
        return Command::AutoDdlOff;
    static const QRegularExpression isqlSettings(
        QStringLiteral("^SET (SQL DIALECT 3|NAMES "
                       "\\S+|ECHO|BAIL|LIST|HEADING|WARNINGS|COUNT|STATS|TIME|PLAN|PLANONLY|BLOBDISPLAY)\\b"));
    // Has to be tested before isqlOnly, which also matches "SET SQL DIALECT": dialect 3 stops here
    // and is ignored, while "SET SQL DIALECT 1" falls through to Unsupported.
    if (isqlSettings.match(s).hasMatch())
        return Command::Ignore;
    static const QRegularExpression isqlOnly(QStringLiteral(
        "^(CREATE DATABASE|CREATE SCHEMA|CONNECT|DROP DATABASE|SET SQL DIALECT|QUIT|EXIT|INPUT|SHOW)\\b"));
    if (isqlOnly.match(s).hasMatch())
        return Command::Unsupported;
    return Command::Execute;
}

bool startsWith(const QString &s, qsizetype i, QLatin1String what)
{
    return QStringView(s).mid(i).startsWith(what);
}

} // namespace

IBScript::IBScript(IBDatabase &database) : m_database(database) {}

std::vector<IBScript::Statement> IBScript::split(const QString &script)
{
    // Matched against a statement already cut at the old terminator: "SET TERM ^ ;" arrives as
    // "SET TERM ^" and makes "^" the terminator.
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<Statement> out;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0;
    const auto finish = [&] {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        const auto m = setTerm.match(text);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            out.push_back({text, startLine});
    };
    const auto append = [&](QStringView piece) {
        if (current.isEmpty())
            startLine = line;
        current += piece;
        line += int(piece.count(QLatin1Char('\n')));
    };
    const auto skip = [&](QStringView piece) { line += int(piece.count(QLatin1Char('\n'))); };

    qsizetype i = 0;
    const qsizetype n = script.size();
    while (i < n) {
        const QChar c = script[i];
        qsizetype end = i;
        bool comment = false;
        // Comments and quotes are recognised before the terminator is looked for, which is what
        // hides a ";" inside them. The line break after a "--" comment is left for the next round.
        if (startsWith(script, i, QLatin1String("--"))) {
            end = script.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            comment = true;
        } else if (startsWith(script, i, QLatin1String("/*"))) {
            end = script.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            comment = true;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = i + 1;
            while (end < n) {
                if (script[end] == c) {
                    // A doubled quote belongs to the text: 'a;''b' is passed over as one piece.
                    if (end + 1 < n && script[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        }
        if (end > i) {
            const QStringView piece = QStringView(script).mid(i, end - i);
            // Comments between statements are dropped; inside one they stay.
            if (comment && current.trimmed().isEmpty())
                skip(piece);
            else
                append(piece);
            i = end;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(terminator, Qt::CaseInsensitive)) {
            finish();
            i += terminator.size();
            continue;
        }
        // Blank space before a statement only counts lines; were it appended, startLine would be
        // fixed too early.
        if (current.isEmpty() && c.isSpace()) {
            skip(QStringView(script).mid(i, 1));
            ++i;
            continue;
        }
        append(QStringView(script).mid(i, 1));
        ++i;
    }
    finish();
    return out;
}

void IBScript::ExecuteScript()
{
    m_errors.clear();
    IAttachment *att = IBAccess::attachment(m_database);
    // Leaving by an exception destroys this object, which rolls back what is not committed.
    IBTransaction transaction(&m_database);
    for (const Statement &statement : split(m_script)) {
        const auto failure = [&](const QString &detail) {
            const QString message = QStringLiteral("Erro na linha %1 do script: %2\nComando: %3")
                                        .arg(statement.line)
                                        .arg(detail, statement.text.simplified().left(300));
            if (!m_continueOnError)
                throw DbError(DbError::Kind::Statement, message);
            m_errors << message;
        };
        // Inside this switch, continue goes on to the next statement; only Execute breaks out to
        // the code below.
        switch (commandOf(statement.text)) {
        case Command::Ignore:
            continue;
        case Command::Commit:
            if (transaction.InTransaction())
                transaction.Commit();
            continue;
        case Command::Rollback:
            if (transaction.InTransaction())
                transaction.Rollback();
            continue;
        case Command::AutoDdlOn:
            m_autoDdl = true;
            continue;
        case Command::AutoDdlOff:
            m_autoDdl = false;
            continue;
        case Command::Unsupported:
            failure(QStringLiteral("comando próprio do isql, que o programa não executa."));
            continue;
        case Command::Execute:
            break;
        }
        // Starts a transaction if none is active, so the statement after a COMMIT gets a new one.
        ITransaction *tra = IBAccess::activeHandle(transaction);
        unsigned type = 0;
        try {
            fbapi::Status st;
            const QByteArray text = statement.text.toUtf8();
            fbapi::StatementPtr stmt(att->prepare(&st, tra, 0, text.constData(), 3, 0));
            type = stmt->getType(&st);
            // Done before the schema statement runs: in Firebird a statement still prepared can
            // keep the objects it uses locked against the change.
            if (type == isc_info_sql_stmt_ddl)
                IBAccess::statements(m_database).clear();
            if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
                fbapi::ResultSetPtr rs(stmt->openCursor(&st, tra, nullptr, nullptr, nullptr, 0));
            } else {
                stmt->execute(&st, tra, nullptr, nullptr, nullptr, nullptr);
            }
        } catch (const FbException &e) {
            failure(fbapi::statusText(e.getStatus()));
            continue;
        }
        // The statement object went out of scope with the try block, before this commit. A schema
        // statement that failed does not get here.
        if (type == isc_info_sql_stmt_ddl && m_autoDdl)
            transaction.Commit();
    }
    if (transaction.InTransaction())
        transaction.Commit();
}
