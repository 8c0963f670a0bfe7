/*
 * Creates the database from the schema and the CSV tables carried in the program's resources,
 * unless something already stands at its path. The work is done under a temporary name in the same
 * folder, and the finished file gets its real name by a hard link, so a half-built database does
 * not appear there. The temporary file and any folder made for it are noted in one record under a
 * mutex. A failed build, a finished one and a termination request all clean up through that
 * record.
 */
#include "platform/db/CriarBanco.h"

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBScript.h"
#include "platform/db/IBTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

// A missing resource throws, so callers need not tell it from an empty file.
QString resourceText(const QString &name)
{
    QFile f(QStringLiteral(":/database/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("O programa não traz o arquivo %1 do banco de dados.").arg(name));
    return QString::fromUtf8(f.readAll());
}

// The records of a comma-separated file (RFC 4180 quoting). Lines starting
// with "#" before the header name the file's source and are skipped.
std::vector<QStringList> readCsv(const QString &text)
{
    // Reads one character at a time, with `quoted` telling whether commas and line breaks are
    // data. The line `a,"b ""c"", d"` gives two fields: `a` and `b "c", d`.
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool atRecordStart = true;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        // Once a record has been read, a line starting with "#" is data like any other.
        if (atRecordStart && records.empty() && c == QLatin1Char('#')) {
            const qsizetype eol = text.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol + 1;
            continue;
        }
        atRecordStart = false;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one, so both are stepped over and the
                // field stays open.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                field += c;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            // An empty line also ends a record, one with a single empty field, which loadTable()
            // refuses for a table of several columns.
            record << field;
            field.clear();
            records.push_back(record);
            record.clear();
            atRecordStart = true;
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so files with either kind of line
            // ending read the same.
            field += c;
        }
        ++i;
    }
    // Keeps a last line that has no line break. After a final line break both are empty and no
    // extra record appears.
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records.push_back(record);
    }
    return records;
}

// The header record names both the columns and the parameters: a header `A,B` gives "(A, B) VALUES
// (:A, :B)". The header must therefore hold the table's real column names.
void loadTable(IBTransaction &transaction, const QString &table)
{
    const std::vector<QStringList> records = readCsv(resourceText(QStringLiteral("data/%1.csv").arg(table)));
    if (records.empty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("O arquivo de dados de %1 está vazio.").arg(table));
    const QStringList &columns = records.front();
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    IBQuery insert(transaction);
    insert.setSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
    // Record 0 is the header, so `r` is also the number of the data record in the message below.
    for (size_t r = 1; r < records.size(); ++r) {
        const QStringList &values = records[r];
        // This also keeps values[c] within range in the loop below.
        if (values.size() != columns.size())
            throw DbError(DbError::Kind::Usage, QStringLiteral("Registro %1 de %2 com %3 colunas em vez de %4.")
                                                    .arg(r)
                                                    .arg(table)
                                                    .arg(values.size())
                                                    .arg(columns.size()));
        for (qsizetype c = 0; c < columns.size(); ++c)
            insert.ParamByName(columns[c]).AsString(values[c]);
        insert.ExecSQL();
    }
}

void build(const QString &path, const QString &userName)
{
    // The file is built without waiting for the disk at each commit, which
    // is safe while it has its temporary name; forced writes are switched on
    // before it takes its place.
    IBDatabase db;
    db.setDatabaseName(path);
    db.Params() << QStringLiteral("user_name=") + userName << QStringLiteral("force_write=0");
    db.CreateDatabase();

    // The schema comes first, since the inserts need its tables.
    IBScript schema(db);
    schema.setScript(esquemaDoBanco());
    schema.ExecuteScript();

    IBTransaction transaction(&db);
    TransactionGuard load(transaction);
    for (const QString &table : tabelasDeReferencia())
        loadTable(transaction, table);
    // All the tables share one transaction, committed only after the last of them has loaded.
    load.Commit();
    db.Close();

    // The setting is exchanged while the database is closed. The file is then opened once just to
    // apply it, and closed again before it gets its final name.
    db.Params().removeAll(QStringLiteral("force_write=0"));
    db.Params() << QStringLiteral("force_write=1");
    db.Open();
    db.Close();
}

// The database being built and the folder made for it, for removal at a
// termination request.
struct EmConstrucao {
    std::mutex mutex;
    // Empty when nothing is being built.
    QString temporario;
    // Set only when the folder did not exist before, so a folder that was already there is not
    // removed.
    QString pastaCriada;
};

EmConstrucao &emConstrucao()
{
    static EmConstrucao e;
    return e;
}

// The caller holds the mutex. The file goes before the folder because rmdir removes only an empty
// folder. Clearing the names makes a second call do nothing.
void removerConstrucao(EmConstrucao &e)
{
    if (!e.temporario.isEmpty())
        QFile::remove(e.temporario);
    if (!e.pastaCriada.isEmpty())
        QDir().rmdir(e.pastaCriada);
    e.temporario.clear();
    e.pastaCriada.clear();
}

} // namespace

// Takes the mutex, which is not recursive, so it must not be called with that lock held.
void removerBancoEmConstrucao()
{
    EmConstrucao &e = emConstrucao();
    const std::lock_guard<std::mutex> trava(e.mutex);
    removerConstrucao(e);
}

// Each name serves as both the table and its CSV file, and the tables are loaded in this order.
const QStringList &tabelasDeReferencia()
{
    static const QStringList tables{QStringLiteral("UF"), QStringLiteral("PAISES"), QStringLiteral("MUNICIPIO"),
                                    QStringLiteral("CFOP_CODIGO"), QStringLiteral("SITUACAO_TRIBUTARIA")};
    return tables;
}

QString esquemaDoBanco()
{
    return resourceText(QStringLiteral("schema.sql"));
}

// Tells whether this call made the database or found one there; any other outcome is thrown as
// DbError.
CriacaoBanco criarBancoSeAusente(const QString &path, const QString &userName)
{
    const QFileInfo target(path);
    // exists() follows links and is false for one whose target is missing, so the second test
    // counts that link as taken too.
    if (target.exists() || target.isSymLink())
        return CriacaoBanco::JaExistia;
    // Asked before mkpath, after which the answer would be yes in every case.
    const bool pastaExistia = QFileInfo::exists(target.absolutePath());
    if (!QDir().mkpath(target.absolutePath()))
        throw DbError(
            DbError::Kind::Connection,
            QStringLiteral("Não foi possível criar a pasta do banco de dados \"%1\".").arg(target.absolutePath()));

    // A hard link needs both names on one file system, hence the same folder. The process number
    // keeps two programs starting together apart: process 42 builds "x.criando-42" for "x".
    const QString temporary = target.absoluteFilePath() + QStringLiteral(".criando-") + QString::number(::getpid());
    QFile::remove(temporary);
    {
        // Noted before the build starts, so that a termination request during it finds the file.
        // The block frees the mutex before the long work.
        EmConstrucao &e = emConstrucao();
        const std::lock_guard<std::mutex> trava(e.mutex);
        e.temporario = temporary;
        e.pastaCriada = pastaExistia ? QString() : target.absolutePath();
    }
    try {
        build(temporary, userName);
    } catch (...) {
        removerBancoEmConstrucao();
        throw;
    }
    // link() fails when the name was taken meanwhile, where rename() would replace it.
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    const int linked = ::link(from.constData(), to.constData());
    // Saved at once, because the clean-up below makes system calls that may change errno.
    const int error = errno;
    // The temporary name goes; the folder stays when it now holds the database.
    removerBancoEmConstrucao();
    if (linked == 0)
        return CriacaoBanco::Criado;
    // Another process finished first; its database stays and this one's copy is already gone.
    if (error == EEXIST)
        return CriacaoBanco::JaExistia;
    throw DbError(DbError::Kind::Connection, QStringLiteral("Não foi possível gravar o banco de dados \"%1\": %2")
                                                 .arg(path, QString::fromLocal8Bit(::strerror(error))));
}
