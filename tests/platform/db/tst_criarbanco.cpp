// Creating the program's database: the reference tables complete and right,
// the lookups the pages run, the comparison with the public code lists kept
// in ../shared, the tool behind scripts/create-database, and the rule that an
// existing file is never touched.

#include "platform/db/CriarBanco.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>
#include <functional>
#include <map>
#include <set>

namespace {

// A database file of its own for a test, with one connection and one transaction. The order of the
// members counts: tr takes the address of db, and destruction runs backwards, so the transaction
// goes first, then the connection, then the file.
struct Fixture {
    TestDatabaseFile file;
    IBDatabase db;
    IBTransaction tr{&db};
    // The members are built before this body runs, so the transaction is tied to the connection
    // before the database is opened.
    Fixture() { openEmbedded(db, file.path()); }

    // Gives the first field of the first row as text, so the statement should return one row.
    // Callers that want a number convert it, and text that is not a number would become 0.
    QVariant scalar(const QString &sql)
    {
        IBQuery q(tr);
        q.setSQL(sql);
        q.Open();
        return q.Fields(0).AsString();
    }
    // Collects the first field of all rows in a set: the order of the rows does not matter to a
    // comparison, and repeated values count once.
    std::set<QString> column(const QString &sql)
    {
        IBQuery q(tr);
        q.setSQL(sql);
        q.Open();
        std::set<QString> out;
        for (; !q.Eof(); q.Next())
            out.insert(q.Fields(0).AsString());
        return out;
    }
};

// Stands for the whole content of a file, so that two moments can be compared without keeping both
// copies.
QByteArray fileHash(const QString &path)
{
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

// The records of one of ../shared's CSV files (header first).
QList<QStringList> readSharedCsv(const QString &path)
{
    // A small state machine over the characters: field grows until a comma, record until a
    // newline, and quoted tells whether those two are plain text at the moment.
    QList<QStringList> records;
    const QString text = QString::fromUtf8(readAll(path));
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, and the extra step skips its
            // second half. The field "a ""b"", c" is read as a "b", c with its comma kept.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += c;
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
        } else if (c == '\n') {
            // A record is stored when an unquoted newline is met, so the last line of a file needs
            // one as well.
            record << field;
            records << record;
            record.clear();
            field.clear();
        } else if (c != '\r') {
            // Carriage returns outside quotes are dropped, so files with Windows line ends give
            // the same fields.
            field += c;
        }
    }
    return records;
}

} // namespace

// The tests share no state: each one makes the databases or folders it needs, so they can run
// alone or in another order.
class TestCriarBanco : public QObject {
    Q_OBJECT
private slots:
    void referenceTablesAreComplete()
    {
        Fixture f;
        // Row 0 is the EXTERIOR entry, which is no real municipality and is left out of the count.
        QCOMPARE(f.scalar("select count(*) from MUNICIPIO where COD_MUN <> 0").toInt(), 5570);
        // The same number with distinct shows that no IBGE code is repeated and none is null,
        // since count(distinct) skips nulls.
        QCOMPARE(f.scalar("select count(distinct COD_MUN_IBGE) from MUNICIPIO where COD_MUN <> 0").toInt(), 5570);
        // The 27 states and one row more, EX, for abroad.
        QCOMPARE(f.scalar("select count(*) from UF").toInt(), 28);
        QCOMPARE(f.scalar("select count(*) from PAISES").toInt(), 255);
        QCOMPARE(f.scalar("select count(*) from CFOP_CODIGO").toInt(), 619);
        // ICMS has two code lists in one table, told apart by SIMPLES_NACIONAL: 0 for the CST
        // codes and 1 for the CSOSN codes.
        QCOMPARE(f.scalar("select count(*) from SITUACAO_TRIBUTARIA where ICMS = 1 and SIMPLES_NACIONAL = 0").toInt(),
                 15);
        QCOMPARE(f.scalar("select count(*) from SITUACAO_TRIBUTARIA where ICMS = 1 and SIMPLES_NACIONAL = 1").toInt(),
                 10);
        QCOMPARE(f.scalar("select count(*) from SITUACAO_TRIBUTARIA where IPI = 1").toInt(), 14);
        QCOMPARE(f.scalar("select count(*) from SITUACAO_TRIBUTARIA where PIS = 1").toInt(), 33);
        QCOMPARE(f.scalar("select count(*) from SITUACAO_TRIBUTARIA where COFINS = 1").toInt(), 33);
        // Every municipality lies in one of the 27 states.
        QCOMPARE(f.scalar("select count(*) from MUNICIPIO m where COD_MUN <> 0 and not exists "
                          "(select 1 from UF u where u.COD_UF_IBGE = m.COD_MUN_IBGE / 100000 and u.DESC_UF <> 'EX')")
                     .toInt(),
                 0);
        // The first two of the seven digits are the state, so this range holds the municipalities
        // of state 35, to which São Paulo, 3550308, belongs.
        QCOMPARE(f.scalar("select count(*) from MUNICIPIO where COD_MUN_IBGE between 3500000 and 3599999").toInt(),
                 645);
        QCOMPARE(f.scalar("select count(*) from MUNICIPIO where COD_MUN_IBGE between 3100000 and 3199999").toInt(),
                 853);
    }

    // Single rows with their exact text, to catch what counts cannot: shifted columns, lost
    // accents or wrong flags. Numbers are expected as text too, because the value is read as a
    // string.
    void knownRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The join relies on integer division: 3550308 / 100000 is 35, the IBGE code of SP.
        QTest::newRow("São Paulo SP") << "select m.DESC_MUN || ' ' || u.DESC_UF from MUNICIPIO m join UF u on "
                                         "u.COD_UF_IBGE = m.COD_MUN_IBGE / 100000 where m.COD_MUN_IBGE = 3550308"
                                      << "São Paulo SP";
        QTest::newRow("Brasília DF") << "select m.DESC_MUN || ' ' || u.DESC_UF from MUNICIPIO m join UF u on "
                                        "u.COD_UF_IBGE = m.COD_MUN_IBGE / 100000 where m.COD_MUN_IBGE = 5300108"
                                     << "Brasília DF";
        QTest::newRow("foreign municipality, left out of the searches")
            << "select COD_MUN_IBGE || ' ' || DESC_MUN from MUNICIPIO where COD_MUN = 0"
            << "9999999 EXTERIOR";
        QTest::newRow("abroad") << "select DESC_UF from UF where COD_UF_IBGE = 99"
                                << "EX";
        QTest::newRow("1058 BRASIL") << "select DESC_PAIS from PAISES where COD_PAIS_BACEN = 1058"
                                     << "BRASIL";
        QTest::newRow("CFOP 5102") << "select DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO = 5102"
                                   << "Venda de mercadoria adquirida ou recebida de terceiros";
        // The three digits at the end are the flags ICMS, SIMPLES_NACIONAL and ENABLED, all set.
        QTest::newRow("CSOSN 102") << "select DESCRICAO || ' ' || ICMS || SIMPLES_NACIONAL || ENABLED from "
                                      "SITUACAO_TRIBUTARIA where COD_ST = '102' and ICMS = 1"
                                   << "102 - Tributada pelo Simples Nacional sem permissão de crédito 111";
        // The digits follow the order of the select: ICMS, SIMPLES_NACIONAL and ENABLED are set,
        // IPI, PIS and COFINS are clear.
        QTest::newRow("CSOSN 202") << "select ICMS || SIMPLES_NACIONAL || ENABLED || IPI || PIS || COFINS from "
                                      "SITUACAO_TRIBUTARIA where COD_ST = '202'"
                                   << "111000";
        // With forced writes on, Firebird has pages written through to the disk instead of leaving
        // them in the system's cache, so the finished file must have the setting switched back on.
        QTest::newRow("built without forced writes, delivered with them")
            << "select MON$FORCED_WRITES from MON$DATABASE"
            << "1";
        // The same code exists once for each of the two taxes, so COD_ST alone does not identify a
        // row; a query has to filter by the tax flag as well.
        QTest::newRow("ICMS 00 and IPI 00 are rows of their own")
            << "select count(*) from SITUACAO_TRIBUTARIA where COD_ST = '00'"
            << "2";
    }
    void knownRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Fixture f;
        QCOMPARE(f.scalar(sql).toString(), expected);
    }

    // The lookups of the pages, as they run them.
    void lookups()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("Select * from MUNICIPIO where COD_MUN <> 0 and UPPER(COD_MUN_IBGE) LIKE UPPER(:1)");
        q.addSQL(" order by DESC_MUN");
        // The pattern matches the digits anywhere in the code, so 5300108 is one hit among others
        // and the loop looks through all rows for it.
        q.ParamByName("1").AsString("%53%");
        q.Open();
        bool brasilia = false;
        for (; !q.Eof(); q.Next())
            brasilia = brasilia || q.FieldByName("DESC_MUN").AsString() == "Brasília";
        QVERIFY(brasilia);

        // setSQL replaces the whole statement, including the part appended by addSQL, so the query
        // object can be used again.
        q.setSQL("Select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO <> 0 and "
                 "UPPER(COD_CFOP_CODIGO) LIKE UPPER(:1) order by COD_CFOP_CODIGO");
        q.ParamByName("1").AsString("%510%");
        q.Open();
        // The rows are sorted by code, so the first one is the smallest code that contains 510.
        QCOMPARE(q.FieldByName("COD_CFOP_CODIGO").AsInteger(), 5101);

        // ENABLED narrows the list to the codes offered: 5 of the 10 CSOSN rows here and 2 of the
        // 15 CST rows in the next check.
        QCOMPARE(
            f.column("Select COD_ST from SITUACAO_TRIBUTARIA where ICMS = 1 and ENABLED = 1 and SIMPLES_NACIONAL = 1"),
            (std::set<QString>{"101", "102", "202", "400", "900"}));
        QCOMPARE(
            f.column("Select COD_ST from SITUACAO_TRIBUTARIA where ICMS = 1 and ENABLED = 1 and SIMPLES_NACIONAL = 0"),
            (std::set<QString>{"00", "10"}));
        QCOMPARE(f.column("Select COD_ST from SITUACAO_TRIBUTARIA where IPI = 1 and ENABLED = 1"),
                 (std::set<QString>{"00", "01", "02", "03", "04", "49", "50", "51", "53", "54", "55", "99"}));
        QCOMPARE(f.column("Select COD_ST from SITUACAO_TRIBUTARIA where PIS = 1 and ENABLED = 1"),
                 (std::set<QString>{"01", "49", "98", "99"}));
        QCOMPARE(f.column("Select COD_ST from SITUACAO_TRIBUTARIA where COFINS = 1 and ENABLED = 1"),
                 (std::set<QString>{"01", "49", "98", "99"}));
    }

    // The project's tables against the public lists kept in ../shared.
    void matchesTheSharedReferenceLists()
    {
        // Comes before the fixture, so no database is made when the test is skipped.
        VO_SKIP_WITHOUT_SHARED("data/reference/municipios.csv");
        Fixture f;
        // Reads a two-column query into a map from code to description, both as text, so it can be
        // compared directly with the map made from a CSV file.
        const auto table = [&](const QString &sql) {
            std::map<QString, QString> out;
            IBQuery q(f.tr);
            q.setSQL(sql);
            q.Open();
            for (; !q.Eof(); q.Next())
                out[q.Fields(0).AsString()] = q.Fields(1).AsString();
            return out;
        };
        // Builds the same kind of map from a CSV file. key and value are column positions, keep
        // chooses the records, and counting from 1 passes over the header.
        const auto reference = [](const QString &file, int key, int value,
                                  const std::function<bool(const QStringList &)> &keep) {
            std::map<QString, QString> out;
            const auto records = readSharedCsv(sharedPath("data/reference/" + file));
            for (qsizetype i = 1; i < records.size(); ++i)
                if (keep(records[i]))
                    out[records[i][key]] = records[i][value];
            return out;
        };
        const auto all = [](const QStringList &) { return true; };

        // 5101837 (Boa Esperança do Norte) is in IBGE's newest list but not yet
        // in the territorial division the project ships.
        QCOMPARE(table("select COD_MUN_IBGE, DESC_MUN from MUNICIPIO where COD_MUN <> 0"),
                 reference("municipios.csv", 0, 1, [](const QStringList &r) { return r[0] != "5101837"; }));
        // Code 99 is the EX row for abroad, which the public list of states does not have.
        auto ufs = table("select COD_UF_IBGE, DESC_UF from UF where COD_UF_IBGE <> 99");
        QCOMPARE(ufs, reference("ufs.csv", 0, 1, all));
        auto paises = reference("paises.csv", 0, 1, all);
        // The table holds the country codes as numbers, so zeros in front are removed from the
        // list's codes before comparing: 0132 would become 132.
        std::map<QString, QString> paisesSemZeros;
        for (const auto &[code, name] : paises)
            paisesSemZeros[QString::number(code.toInt())] = name;
        QCOMPARE(table("select COD_PAIS_BACEN, DESC_PAIS from PAISES"), paisesSemZeros);
        QCOMPARE(table("select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO"), reference("cfop.csv", 0, 1, all));

        // Links the tax name in the first column of cst.csv to the condition that picks the same
        // rows in SITUACAO_TRIBUTARIA.
        const std::map<QString, QString> flags{{"ICMS_CST", "ICMS = 1 and SIMPLES_NACIONAL = 0"},
                                               {"ICMS_CSOSN", "ICMS = 1 and SIMPLES_NACIONAL = 1"},
                                               {"IPI", "IPI = 1"},
                                               {"PIS", "PIS = 1"},
                                               {"COFINS", "COFINS = 1"}};
        for (const auto &[tributo, where] : flags) {
            auto ours = table("select COD_ST, DESCRICAO from SITUACAO_TRIBUTARIA where " + where);
            // The table repeats the code in front of the description and the CSV file does not.
            // For "102 - " that is the code's 3 characters plus 3 more, removed in place through
            // the reference.
            for (auto &[code, description] : ours)
                description = description.mid(code.size() + 3); // "00 - " in front
            QCOMPARE(ours, reference("cst.csv", 1, 2, [&](const QStringList &r) { return r[0] == tributo; }));
        }
    }

    void existingFileIsNeverTouched()
    {
        QTemporaryDir dir;
        // This file has the database's name but is no database. Its existence alone must stop the
        // creation, without a look at the content.
        const QString notADatabase = dir.filePath("QmAutoIB.GDB");
        QFile f(notADatabase);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("dados de outro programa");
        // Closed first, so that the bytes are on the disk before the function and the check look
        // at the file.
        f.close();
        QCOMPARE(criarBancoSeAusente(notADatabase), CriacaoBanco::JaExistia);
        QCOMPARE(readAll(notADatabase), QByteArray("dados de outro programa"));

        const QString database = dir.filePath("Banco/novo/QmAutoIB.GDB"); // folders are created
        QCOMPARE(criarBancoSeAusente(database), CriacaoBanco::Criado);
        const QByteArray before = fileHash(database);
        QCOMPARE(criarBancoSeAusente(database), CriacaoBanco::JaExistia);
        // The second call must not change a single byte; merely opening a database for writing
        // could already do so.
        QCOMPARE(fileHash(database), before);
        // Nothing but the database may stay in the folder, so no temporary file of the creation is
        // left over.
        QCOMPARE(QDir(dir.filePath("Banco/novo")).entryList(QDir::Files), QStringList{"QmAutoIB.GDB"});
    }

    void failedCreationLeavesNothing()
    {
        QTemporaryDir dir;
        // A plain file stands where the path needs a folder, so the folders cannot be created
        // whatever rights the user has.
        QFile blocker(dir.filePath("arquivo"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            (void)criarBancoSeAusente(dir.filePath("arquivo/Banco/QmAutoIB.GDB"));
            // Reached if no exception came; QFAIL records the failure and leaves the test.
            QFAIL("a folder below a file cannot be created");
        } catch (const DbError &e) {
            // The message has to name the folder, so that the user knows which path to correct.
            QVERIFY2(e.message().contains("arquivo/Banco"), qPrintable(e.message()));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"arquivo"});
    }

    // scripts/create-database runs this tool.
    void toolBehindTheScript()
    {
        QTemporaryDir dir;
        // The folder does not exist yet, so the tool has to create it along with the file.
        const QString path = dir.filePath("dados/QmAutoIB.GDB");
        QProcess tool;
        tool.start(VO_CREATE_DATABASE_TOOL, {path});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(tool.readAllStandardOutput().contains("criado"), "the tool reports the creation");

        IBDatabase db;
        openEmbedded(db, path);
        IBTransaction tr(&db);
        IBQuery q(tr);
        q.setSQL("select count(*) from MUNICIPIO where COD_MUN <> 0");
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 5570);
        // Closed before the hash is taken, so that this connection cannot alter the file between
        // the two hashes.
        db.Close();

        const QByteArray before = fileHash(path);
        tool.start(VO_CREATE_DATABASE_TOOL, {path});
        QVERIFY(tool.waitForFinished(60000));
        // A database that is already there counts as success for the script; the equal hash below
        // shows that the tool left it alone.
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(fileHash(path), before);

        tool.start(VO_CREATE_DATABASE_TOOL, {});
        QVERIFY(tool.waitForFinished(60000));
        // Called without a path, the tool ends with 2, which sets wrong usage apart from the 0 of
        // both runs above.
        QCOMPARE(tool.exitCode(), 2);
    }
};

// Needs no display, since it runs with a QCoreApplication, which the tool's QProcess also works
// with.
QTEST_GUILESS_MAIN(TestCriarBanco)
#include "tst_criarbanco.moc"
