#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class IBDatabase;

// Runs a script of SQL statements against a connection (IBScript1): the
// schema at creation and the update scripts that change it later.
//
// Statements end with the terminator, ";" until "SET TERM" changes it (for
// triggers and procedures, whose bodies hold ";"). Comments ("--" to the end
// of the line, "/* */") and quoted texts never end a statement. The script
// runs in a transaction of its own: "COMMIT" and "ROLLBACK" act on it, every
// schema statement (CREATE, ALTER, DROP ...) is committed at once while
// AutoDDL is on (the default, as "SET AUTODDL" sets it), so the next statement
// sees it, and a script that runs to its end is committed. The isql settings
// "SET SQL DIALECT 3", "SET NAMES" and the display settings are accepted and
// change nothing (the connection is always UTF8, dialect 3).
//
// A failing statement throws DbError naming its line; what the script did
// before it and did not commit is rolled back. With continueOnError the
// failure is recorded in errors() instead and the script goes on.
class IBScript {
public:
    struct Statement {
        QString text;
        int line; // where the statement starts, from 1
    };

    explicit IBScript(IBDatabase &database);

    void setScript(const QString &text) { m_script = text; }
    const QString &Script() const { return m_script; }
    void setAutoDDL(bool on) { m_autoDdl = on; }
    bool AutoDDL() const { return m_autoDdl; }
    void setContinueOnError(bool on) { m_continueOnError = on; }

    void ExecuteScript();
    const QStringList &errors() const { return m_errors; }

    // The statements of a script, "SET TERM" already applied and left out.
    static std::vector<Statement> split(const QString &script);

private:
    IBDatabase &m_database;
    QString m_script;
    bool m_autoDdl = true;
    bool m_continueOnError = false;
    QStringList m_errors;
};
