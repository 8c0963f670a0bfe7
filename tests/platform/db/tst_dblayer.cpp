// The dataset layer against a real embedded database: named parameters,
// typed binding with client-side conversion, exact decimals, fields, cursors,
// RETURNING keys, transactions and the script runner.

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBScript.h"
#include "platform/db/IBTransaction.h"
#include "platform/db/SqlParameters.h"
#include "support/db/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// Runs SQL through queries on a throwaway embedded database and compares what comes back with what
// was bound, or with the rows a new database already holds. A typical test builds a Fixture, sets
// a statement, binds its parameters by name, runs it with ExecSQL or Open and reads the fields;
// expected failures go through errorOf and are judged by kind and message. Writes stay in the
// fixture's transaction until it commits, and Fixture::count looks from a second transaction, so
// it tells committed rows from pending ones. The splitting of parameters and of scripts is checked
// on text alone, without a database.
Q_DECLARE_METATYPE(SqlValue)

namespace {

// A fresh database file, connected, with one transaction.
struct Fixture {
    // The order of these members matters: `tr` is built on the address of `db`, and `db` opens the
    // path `file` provides. Members are destroyed in reverse, so the transaction goes first, then
    // the connection, then the file.
    TestDatabaseFile file;
    IBDatabase db;
    IBTransaction tr{&db};
    // Opens the connection and nothing more. Tests that need the transaction already running call
    // StartTransaction themselves; the others let their first statement start it.
    Fixture() { openEmbedded(db, file.path()); }

    // Reads the first column of the first row in a transaction of its own. Firebird shows no
    // uncommitted work to other transactions, so rows written through `tr` are not counted until
    // they are committed. That is what lets a test prove a rollback or a commit.
    int count(const QString &sql)
    {
        // `reader` is declared before `q`, so the query is gone before the transaction it reads in
        // ends.
        IBTransaction reader(&db);
        IBQuery q(reader);
        q.setSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

// Runs `f` and returns the DbError it throws (fails the test when none).
DbError errorOf(const std::function<void()> &f)
{
    // Catches DbError alone; an exception of another type passes through to the caller. The error
    // is returned by value, because the caught object ends with the handler.
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    // qFail records the failure but does not leave the function, so something must still be
    // returned. The empty Usage error below may match a caller's check for that kind, but the test
    // has already been marked as failed by then.
    QTest::qFail("no DbError was thrown", __FILE__, __LINE__);
    return DbError(DbError::Kind::Usage, QString());
}

// The number of the column named `name` (exactly), or -1.
int indexOf(const IBQuery &q, const QString &name)
{
    // The comparison is case-sensitive, unlike FieldByName and FindField, so `name` must be
    // spelled as the query reports it. With two columns of one name, the first wins.
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.Fields(i).FieldName() == name)
            return i;
    return -1;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row, so the two names
// must be changed together. The tests build their own databases and do not depend on their order.
class TestDbLayer : public QObject {
    Q_OBJECT
private slots:
    void namedParametersBecomePositional_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");
        // The names are listed in upper case, `:Bee` becoming BEE, while the rest of the statement
        // keeps its spelling.
        QTest::newRow("names in any case") << "update T set A = :a where B = :Bee"
                                           << "update T set A = ? where B = ?" << QStringList{"A", "BEE"};
        // The list has one entry per question mark, not per distinct name: entry n names the nth
        // marker. Two uses of X therefore give X twice, and dropping the repeat would shift the
        // names after it.
        QTest::newRow("one name twice") << "select :X, :x from T"
                                        << "select ?, ? from T" << QStringList{"X", "X"};
        // A name may consist of digits alone. That makes the next row necessary: the `:20` in
        // '10:20:30' would pass for a parameter if literals were not skipped.
        QTest::newRow("numeric name of the search statements") << "where UPPER(NOME) LIKE UPPER(:1)"
                                                               << "where UPPER(NOME) LIKE UPPER(?)" << QStringList{"1"};
        QTest::newRow("colon inside a text literal") << "select '10:20:30', :P from T"
                                                     << "select '10:20:30', ? from T" << QStringList{"P"};
        // The doubled quote stands for one quote inside the literal, so what follows is still
        // text: `:no` stays as it is and `:yes` becomes the marker.
        QTest::newRow("doubled quote inside a literal") << "select 'it''s :no', :yes from T"
                                                        << "select 'it''s :no', ? from T" << QStringList{"YES"};
        QTest::newRow("quoted identifier") << "select \"A:B\" from T where C = :C"
                                           << "select \"A:B\" from T where C = ?" << QStringList{"C"};
        // The line comment ends at the newline and the block comment at its closing mark. The scan
        // must pick up again after both, or `:D` would be missed.
        QTest::newRow("comments") << "select 1 -- :line\nfrom T /* :block */ where D = :D"
                                  << "select 1 -- :line\nfrom T /* :block */ where D = ?" << QStringList{"D"};
        QTest::newRow("names with digits and underscores") << "values (:COD_PEDIDOS, :vFCP2)"
                                                           << "values (?, ?)" << QStringList{"COD_PEDIDOS", "VFCP2"};
    }
    void namedParametersBecomePositional()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        const PositionalSql p = toPositional(sql);
        QCOMPARE(QString::fromUtf8(p.text), positional);
        QCOMPARE(p.names, names);
    }

    // A text given for a date-time parameter is read day first, on this side;
    // a text that is no date never reaches the database.
    void textForTimestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: must be refused
        QTest::newRow("date and time") << "04/09/2018 14:05:09" << QDateTime(QDate(2018, 9, 4), QTime(14, 5, 9));
        // The time may follow the year with no blank between them: after the four digits of 2018,
        // the text goes on directly with 14:05:09.
        QTest::newRow("date edit and time picker joined")
            << "04/09/201814:05:09" << QDateTime(QDate(2018, 9, 4), QTime(14, 5, 9));
        QTest::newRow("date alone is midnight") << "4/9/2018" << QDateTime(QDate(2018, 9, 4), QTime(0, 0));
        QTest::newRow("without seconds") << "31/12/2024 23:59" << QDateTime(QDate(2024, 12, 31), QTime(23, 59));
        QTest::newRow("iso") << "2018-09-04T14:05:09" << QDateTime(QDate(2018, 9, 4), QTime(14, 5, 9));
        // Read day first this is day 12 of month 31, so it is refused. There is no second attempt
        // with the month first, which would let the meaning of a text depend on its numbers.
        QTest::newRow("month first is refused") << "12/31/2024" << QDateTime();
        QTest::newRow("no such day") << "31/02/2024 10:00:00" << QDateTime();
        QTest::newRow("empty date mask") << "  /  /    " << QDateTime();
        QTest::newRow("empty text") << "" << QDateTime();
        // A year of two digits is refused rather than completed with a guessed century.
        QTest::newRow("two-digit year") << "04/09/18" << QDateTime();
        QTest::newRow("hour 25") << "04/09/2018 25:00:00" << QDateTime();
        QTest::newRow("words") << "amanhã" << QDateTime();
    }
    void textForTimestamp()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (DATAHORA_EMISSAO) VALUES (:DATAHORA_EMISSAO) RETURNING DATAHORA_EMISSAO");
        // The text is accepted here even when it is no date. The conversion error is expected from
        // ExecSQL, the one call wrapped in errorOf below.
        q.ParamByName("DATAHORA_EMISSAO").AsString(text);
        if (!expected.isValid()) {
            const DbError e = errorOf([&] { q.ExecSQL(); });
            QCOMPARE(e.kind(), DbError::Kind::Conversion);
            // The message has to name the parameter and the expected format, so that the user can
            // tell which entry to correct and how.
            QVERIFY2(e.message().contains("DATAHORA_EMISSAO") && e.message().contains("dd/mm/aaaa"),
                     qPrintable(e.message()));
            // The commit gives the count below its meaning: it reads from another transaction, so
            // a row wrongly inserted but still pending would be invisible and zero would prove
            // nothing.
            f.tr.Commit();
            QCOMPARE(f.count("select count(*) from PEDIDOS"), 0);
            return;
        }
        q.ExecSQL();
        // The value handed back by RETURNING can be read straight after ExecSQL, without Open. It
        // is the column's value after the insert, not the text that was bound.
        QCOMPARE(q.FieldByName("DATAHORA_EMISSAO").AsDateTime(), expected);
    }

    void textForDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("due date") << "05/10/2018" << QDate(2018, 10, 5);
        // Day 10 of month 25 does not exist, so a date parameter follows the same day-first rule
        // as a date-time one.
        QTest::newRow("month first is refused") << "10/25/2018" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void textForDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("Insert into COBRANCA_NFE (COD_PEDIDOS, DATA_VENC) values (1, :DATA_VENC) returning DATA_VENC");
        q.ParamByName("DATA_VENC").AsString(text);
        if (!expected.isValid()) {
            QCOMPARE(errorOf([&] { q.ExecSQL(); }).kind(), DbError::Kind::Conversion);
            return;
        }
        q.ExecSQL();
        QCOMPARE(q.FieldByName("DATA_VENC").AsDate(), expected);
        // A date column reads as text in the form it was typed: "05/10/2018" goes in, is stored as
        // 5 October, and comes out as "05/10/2018" again.
        QCOMPARE(q.FieldByName("DATA_VENC").AsString(), text);
    }

    // NUMERIC values travel as scaled integers: what is bound is what is stored,
    // rounded half away from zero only where the column has fewer decimals.
    void numbersAreExact_data()
    {
        QTest::addColumn<QString>("column");
        // SqlValue can be the type of a test column because Q_DECLARE_METATYPE above makes it
        // known to Qt's meta-type system; QFETCH needs the same.
        QTest::addColumn<SqlValue>("value");
        QTest::addColumn<QString>("stored"); // empty: must be refused
        // `*Decimal::parse` takes the value out of an optional without a check, so a literal put
        // in this table must be a valid decimal.
        QTest::newRow("1.005 stays 1.005 (a double gives 1.00499...)")
            << "VALOR_TOTALNF" << SqlValue(*Decimal::parse("1.005")) << "1.005";
        // Scaled by 1000 this is 999999999999999999, eighteen nines, which still fits a signed
        // 64-bit integer (at most 9223372036854775807).
        QTest::newRow("largest money of NUMERIC(18,3)")
            << "VALOR_TOTALNF" << SqlValue(*Decimal::parse("999999999999999.999")) << "999999999999999.999";
        // With three decimals the scaled value is 1234567.8, which goes to 1234568 and is stored
        // as 1234.568.
        QTest::newRow("four decimals into three round half away")
            << "VALOR_TOTALNF" << SqlValue(*Decimal::parse("1234.5678")) << "1234.568";
        // Scaled by 1000 this is exactly -0.5, the case where rounding rules differ: away from
        // zero gives -1, stored as -0.001, while rounding half to even would give 0.
        QTest::newRow("negative half away from zero")
            << "VALOR_TOTALNF" << SqlValue(*Decimal::parse("-0.0005")) << "-0.001";
        // With both marks present, the point groups thousands and the comma starts the decimals.
        // In the next row the point stands alone and is the decimal mark, so "7.6" is not read as
        // 76.
        QTest::newRow("brazilian text") << "VALOR_TOTALNF" << SqlValue(QString("1.234,56")) << "1234.56";
        QTest::newRow("text with a point") << "VALOR_TOTALNF" << SqlValue(QString("7.6")) << "7.6";
        QTest::newRow("whole number") << "VALOR_TOTALNF" << SqlValue(qint64(18)) << "18";
        // Seventeen nines are a valid Decimal, but three decimals more make about 1e20, beyond a
        // 64-bit integer. The refusal must come as a conversion error instead of a wrapped number.
        QTest::newRow("too large for the column")
            << "VALOR_TOTALNF" << SqlValue(*Decimal::parse("99999999999999999")) << "";
        QTest::newRow("text that is no number") << "VALOR_TOTALNF" << SqlValue(QString("12,3,4")) << "";
        QTest::newRow("empty text is no number") << "VALOR_TOTALNF" << SqlValue(QString("")) << "";
        // Blanks around a number are ignored. Other stray characters are not: "1O" two rows below
        // ends in a letter and must be refused, not read as 1.
        QTest::newRow("integer column from text") << "TRANSP_QNT" << SqlValue(QString(" 12 ")) << "12";
        QTest::newRow("fraction refused by integer column") << "TRANSP_QNT" << SqlValue(QString("12,5")) << "";
        QTest::newRow("letters refused by integer column") << "TRANSP_QNT" << SqlValue(QString("1O")) << "";
        // 3000000000 fits the bound 64-bit value but not a 32-bit integer column, whose largest
        // value is 2147483647.
        QTest::newRow("integer overflow") << "TRANSP_QNT" << SqlValue(qint64(3000000000LL)) << "";
        QTest::newRow("trailing zeros dropped") << "VALOR_TROCO" << SqlValue(*Decimal::parse("2.5")) << "2.5";
    }
    void numbersAreExact()
    {
        QFETCH(QString, column);
        QFETCH(SqlValue, value);
        QFETCH(QString, stored);
        Fixture f;
        IBQuery q(f.tr);
        // One name fills all three places, so the same string finds the column, the parameter and
        // the returned field, and is also what the error message must contain.
        q.setSQL(QStringLiteral("INSERT INTO PEDIDOS (%1) VALUES (:%1) RETURNING %1").arg(column));
        q.ParamByName(column).setValue(value);
        if (stored.isEmpty()) {
            const DbError e = errorOf([&] { q.ExecSQL(); });
            QCOMPARE(e.kind(), DbError::Kind::Conversion);
            QVERIFY2(e.message().contains(column), qPrintable(e.message()));
            return;
        }
        q.ExecSQL();
        // Text has no trailing zeros, whatever the scale of the column: 18 reads as "18", not
        // "18.000". The decimal is compared as well, so that a right text cannot hide a wrong
        // number.
        QCOMPARE(q.FieldByName(column).AsString(), stored);
        QCOMPARE(q.FieldByName(column).AsDecimal(), *Decimal::parse(stored));
    }

    // The limit counts characters, not bytes: 65 accented letters fit although they take 130 bytes
    // in UTF-8. One character more is refused, and the message gives both the length found, 66,
    // and the length allowed, 65.
    void textLongerThanTheColumnIsRefused()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (NOME_DESTINATARIO) VALUES (:NOME_DESTINATARIO) RETURNING NOME_DESTINATARIO");
        const QString fits = QString(64, QChar(u'ç')) + u'ã'; // 65 characters, 130 bytes
        q.ParamByName("NOME_DESTINATARIO").AsString(fits);
        q.ExecSQL();
        QCOMPARE(q.FieldByName("NOME_DESTINATARIO").AsString(), fits);

        q.ParamByName("NOME_DESTINATARIO").AsString(fits + "x");
        const DbError e = errorOf([&] { q.ExecSQL(); });
        QCOMPARE(e.kind(), DbError::Kind::Conversion);
        QVERIFY2(e.message().contains("NOME_DESTINATARIO") && e.message().contains("66") && e.message().contains("65"),
                 qPrintable(e.message()));
    }

    // The searches wrap what the user typed in "%": the pattern is longer than
    // the column it is matched against, and must still find the row.
    void searchPatternWiderThanTheColumn_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("typed");
        QTest::newRow("customer name of 65 characters")
            << "insert into CADASTRO (TIPO, NOME) values ('C', :V)"
            << "Select * from CADASTRO where CODCLI <> 0 and UPPER(NOME) LIKE UPPER(:1)" << QString(65, QChar(u'ã'));
        QTest::newRow("product description of 120 characters")
            << "insert into PRODUTOS (NOME) values (:V)"
            << "Select COD_PRODUTOS, NOME from PRODUTOS where COD_PRODUTOS <> 0 and UPPER(NOME) LIKE UPPER(:1)"
            << QString(120, QChar(u'é'));
        QTest::newRow("recipient of an invoice")
            << "insert into PEDIDOS (NOME_DESTINATARIO) values (:V)"
            << "Select * from PEDIDOS where COD_PEDIDOS <> 0 and UPPER(NOME_DESTINATARIO) LIKE UPPER(:1)"
            << QString(65, QChar(u'ç'));
        QTest::newRow("invoice number")
            << "insert into PEDIDOS (NUM_NF) values (:V)"
            << "Select * from PEDIDOS where COD_PEDIDOS <> 0 and UPPER(NUM_NF) LIKE UPPER(:1)" << QString(30, '7');
        // An empty insert means that the row looked for is one a new database already holds. UPPER
        // turns the integer column into text, so the parameter must be bound as text too and not
        // converted to the column's integer.
        QTest::newRow("municipalities of a state, an integer column")
            << QString() << "Select * from MUNICIPIO where COD_MUN <> 0 and UPPER(COD_MUN_IBGE) LIKE UPPER(:1)"
            << "3550308";
        QTest::newRow("operation code, an integer column")
            << QString()
            << "Select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO <> 0 and "
               "UPPER(COD_CFOP_CODIGO) LIKE UPPER(:1)"
            << "5102";
    }
    void searchPatternWiderThanTheColumn()
    {
        QFETCH(QString, insert);
        QFETCH(QString, search);
        QFETCH(QString, typed);
        Fixture f;
        IBQuery q(f.tr);
        // The insert stays uncommitted. The search runs in the same transaction and sees it all
        // the same.
        if (!insert.isEmpty()) {
            q.setSQL(insert);
            q.ParamByName("V").AsString(typed);
            q.ExecSQL();
        }
        q.setSQL(search);
        // The two percent signs make a typed text of 65 characters a pattern of 67. The length
        // check that refuses a value too long for a stored column must therefore not be applied to
        // this parameter.
        q.ParamByName("1").AsString("%" + typed + "%");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
    }

    // The mixed-case columns are ordinary upper-case columns: the statements
    // may spell them in any case, and so may FieldByName.
    void mixedCaseColumns()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (sitNFe, vFCP, nSeqEvento, num_Rec, cStat) "
                 "VALUES (:sitNFe, :vFCP, :nSeqEvento, :num_Rec, :cStat) RETURNING COD_PEDIDOS");
        // The names are deliberately spelled unlike those in the statement: SITNFE for `:sitNFe`,
        // vfcp for `:vFCP`.
        q.ParamByName("SITNFE").AsInteger(3);
        q.ParamByName("vfcp").AsDecimal(*Decimal::parse("1.5"));
        q.ParamByName("nSeqEvento").AsInteger(2);
        q.ParamByName("num_Rec").AsString("351000012345678");
        q.ParamByName("cStat").AsString("104");
        q.ExecSQL();
        const int key = q.FieldByName("cod_pedidos").AsInteger();

        // A quoted name is matched with its exact case by Firebird, so finding "NUM_REC" proves
        // that the column written as num_Rec above is stored in upper case.
        q.setSQL("select SITNFE, VFCP, nseqevento, \"NUM_REC\", CSTAT from PEDIDOS where COD_PEDIDOS = :K");
        q.ParamByName("K").AsInteger(key);
        q.Open();
        QCOMPARE(q.FieldByName("sitNFe").AsInteger(), 3);
        QCOMPARE(q.FieldByName("SITNFE").AsInteger(), 3);
        QCOMPARE(q.FieldByName("vFCP").AsDecimal(), *Decimal::parse("1.5"));
        QCOMPARE(q.FieldByName("VFCP").AsString(), QString("1.5"));
        QCOMPARE(q.FieldByName("nSeqEvento").AsInteger(), 2);
        QCOMPARE(q.FieldByName("num_Rec").AsString(), QString("351000012345678"));
        QCOMPARE(q.FieldByName("cStat").AsString(), QString("104"));
        // A name must match as a whole: sitNFe2 begins like an existing column and is still
        // refused.
        QCOMPARE(errorOf([&] { q.FieldByName("sitNFe2"); }).kind(), DbError::Kind::Usage);
    }

    void nullsAndEmptyValues()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (NUM_NF, STATUS, VALOR_TOTALNF, DATAHORA_EMISSAO, TRANSP_NOME) "
                 "VALUES (:NUM_NF, :STATUS, :VALOR_TOTALNF, :DATAHORA_EMISSAO, :TRANSP_NOME) "
                 "RETURNING NUM_NF, STATUS, VALOR_TOTALNF, DATAHORA_EMISSAO, TRANSP_NOME, SITNFE");
        // Clear must take the 5 back, so that STATUS is stored as NULL. NUM_NF, VALOR_TOTALNF and
        // DATAHORA_EMISSAO get no value at all and must arrive as NULL too, while SITNFE is not
        // even in the insert's column list.
        q.ParamByName("STATUS").AsInteger(5);
        q.ParamByName("STATUS").Clear();
        q.ParamByName("TRANSP_NOME").AsString(""); // an empty text is a text, not NULL
        q.ExecSQL();
        // The getters give neutral values for NULL and do not throw: an empty text, 0, a zero
        // decimal, an invalid date-time. Code that must tell NULL from zero has to ask IsNull.
        for (const char *name : {"NUM_NF", "STATUS", "VALOR_TOTALNF", "DATAHORA_EMISSAO", "SITNFE"}) {
            QVERIFY2(q.FieldByName(name).IsNull(), name);
            QCOMPARE(q.FieldByName(name).AsString(), QString());
            QCOMPARE(q.FieldByName(name).AsInteger(), 0);
        }
        QCOMPARE(q.FieldByName("VALOR_TOTALNF").AsDecimal(), Decimal());
        QVERIFY(!q.FieldByName("DATAHORA_EMISSAO").AsDateTime().isValid());
        QVERIFY(!q.FieldByName("TRANSP_NOME").IsNull());
        // Reading is more lenient than writing here: an empty text reads as 0, but binding one to
        // a numeric column is a conversion error, as numbersAreExact shows.
        QCOMPARE(q.FieldByName("TRANSP_NOME").AsInteger(), 0); // an empty text reads as no number
    }

    // A statement run once per row sets the same text again and again: each
    // time its parameters start NULL, as a new text's do, whatever the last
    // row set; names match in any case and in every kind of text.
    void theSameTextSetAgainStartsWithNullParameters()
    {
        Fixture f;
        IBQuery q(f.tr);
        // The text is built in two steps, so it matches the previous statement only once addSQL
        // has added the second line. Parameters are bound after both steps, never between them.
        const auto definir = [&q] {
            q.setSQL("INSERT INTO PEDIDOS (STATUS, TRANSP_NOME)");
            q.addSQL("VALUES (:STATUS, :TRANSP_NOME) RETURNING STATUS, TRANSP_NOME");
        };
        definir();
        q.ParamByName(QLatin1String("status")).AsInteger(5);
        q.ParamByName(u"Transp_Nome").AsString("primeira");
        q.ExecSQL();
        QCOMPARE(q.FieldByName("STATUS").AsInteger(), 5);
        definir();
        q.ParamByName(QStringView(u"TRANSP_NOME")).AsString("segunda");
        q.ExecSQL();
        // The 5 bound before the text was set again must not leak into this row.
        QVERIFY(q.FieldByName("STATUS").IsNull());
        QCOMPARE(q.FieldByName("TRANSP_NOME").AsString(), QString("segunda"));
        // Without a new text the values stay for the next run.
        q.ExecSQL();
        QCOMPARE(q.FieldByName("TRANSP_NOME").AsString(), QString("segunda"));
        // A name with one character more is not found, nor is one that ends in a letter outside
        // ASCII. Matching without regard to case must not turn into matching by prefix.
        QCOMPARE(errorOf([&] { q.ParamByName("STATUS_"); }).kind(), DbError::Kind::Usage);
        QCOMPARE(errorOf([&] { q.ParamByName(QString::fromUtf8("STATUS\xC3\xA7")); }).kind(), DbError::Kind::Usage);
    }

    // The column is two characters wide and pads what is shorter: "5" comes back as "5 ". Code
    // that compares such a field has to allow for the blank.
    void fixedTextKeepsItsWidth()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (MODELO_NF) VALUES (:M) RETURNING MODELO_NF");
        q.ParamByName("M").AsString("55");
        q.ExecSQL();
        QCOMPARE(q.FieldByName("MODELO_NF").AsString(), QString("55"));
        q.ParamByName("M").AsString("5");
        q.ExecSQL();
        QCOMPARE(q.FieldByName("MODELO_NF").AsString(), QString("5 "));
    }

    void longTextRoundTrips()
    {
        Fixture f;
        // The 5000 pieces make 143890 characters, and three letters in each take two bytes in
        // UTF-8. The text is thus far longer than the 65535 bytes one blob segment can hold and
        // has to be written and read in parts.
        QString text;
        for (int i = 0; i < 5000; ++i)
            text += QStringLiteral("Informação ao fisco nº %1; ").arg(i);
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (INFADFISCO, INFO_COMPLEMENTAR) VALUES (:A, :B) RETURNING COD_PEDIDOS");
        q.ParamByName("A").AsString(text);
        q.ParamByName("B").AsString(text.left(5000));
        q.ExecSQL();
        const int key = q.FieldByName("COD_PEDIDOS").AsInteger();
        // After the commit a second query reads the row in a new transaction, so the comparison is
        // with what was stored and not with values the first query still holds.
        f.tr.Commit();

        IBQuery r(f.tr);
        r.setSQL("select INFADFISCO, INFO_COMPLEMENTAR from PEDIDOS where COD_PEDIDOS = :K");
        r.ParamByName("K").AsInteger(key);
        r.Open();
        QCOMPARE(r.FieldByName("INFADFISCO").AsString(), text);
        QCOMPARE(r.FieldByName("INFO_COMPLEMENTAR").AsString(), text.left(5000));
    }

    // Keys come from the database, handed back by RETURNING; a NULL key is
    // filled in, and the voiding table ignores the key the statement passes.
    void keysAssignedByTheDatabase()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("INSERT INTO PEDIDOS (NATUREZA_OP) VALUES ('VENDA') RETURNING COD_PEDIDOS");
        q.ExecSQL();
        const int first = q.FieldByName("COD_PEDIDOS").AsInteger();
        // The same insert runs again without a new text. The key must be the next one, which shows
        // that the returned field belongs to the latest run.
        q.ExecSQL();
        QCOMPARE(q.FieldByName("COD_PEDIDOS").AsInteger(), first + 1);
        QCOMPARE(q.RowsAffected(), 1);

        q.setSQL("Insert into IMPORTACAO_NFE (COD_IMPORTACAO, COD_PEDIDOS, NUMERO) "
                 "values (:COD_IMPORTACAO, :COD_PEDIDOS, :NUMERO) returning COD_IMPORTACAO");
        q.ParamByName("COD_PEDIDOS").AsInteger(first);
        q.ParamByName("NUMERO").AsString("1234567890"); // COD_IMPORTACAO left unset: NULL
        q.ExecSQL();
        QVERIFY(q.FieldByName("COD_IMPORTACAO").AsInteger() > 0);

        q.setSQL("insert into INUTILIZACAO_NF (COD_INUTILIZACAO_NF, CNPJ) values (:COD_INUTILIZACAO_NF, :CNPJ) "
                 "returning COD_INUTILIZACAO_NF");
        q.ParamByName("COD_INUTILIZACAO_NF").AsInteger(1); // the issuer's code, the same for every voiding
        q.ParamByName("CNPJ").AsString("11222333000181");
        q.ExecSQL();
        const int voiding = q.FieldByName("COD_INUTILIZACAO_NF").AsInteger();
        // The second run passes the same key, 1, as the first. The result `voiding + 1` shows that
        // the key is replaced on insert; if it were used, the two rows would carry the same
        // number.
        q.ExecSQL();
        QCOMPARE(q.FieldByName("COD_INUTILIZACAO_NF").AsInteger(), voiding + 1);
    }

    void largestKeyOfAnEmptyTableReadsAsZero()
    {
        Fixture f;
        IBQuery q(f.tr);
        // MAX without GROUP BY returns one row even for an empty table, with NULL in it. ExecSQL
        // is enough to read that row, and AsInteger turns its NULL into 0.
        q.setSQL("Select MAX(COD_PEDIDOS) CODPEDIDOS FROM PEDIDOS");
        q.ExecSQL();
        QVERIFY(q.FieldByName("CODPEDIDOS").IsNull());
        QCOMPARE(q.FieldByName("CODPEDIDOS").AsInteger(), 0);
    }

    void cursor()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("select COD_UF_IBGE, DESC_UF from UF order by COD_UF_IBGE");
        q.Open();
        QVERIFY(q.Bof());
        QVERIFY(!q.Eof());
        QCOMPARE(q.FieldByName("DESC_UF").AsString(), QString("RO"));
        int n = 0;
        QString last;
        // The usual loop: test Eof, read, then Next. Eof turns true when Next finds no further
        // row, so the last row is still read inside the loop.
        while (!q.Eof()) {
            ++n;
            last = q.FieldByName("DESC_UF").AsString();
            q.Next();
        }
        QCOMPARE(n, 28);
        QCOMPARE(last, QString("EX"));
        QCOMPARE(q.FieldByName("DESC_UF").AsString(), QString("EX")); // Next at the end stays on the last row
        // Having run past the end, the query still stands on EX, the last row. Prior therefore
        // goes to DF, the row before it, and not back to EX.
        q.Prior();
        QCOMPARE(q.FieldByName("DESC_UF").AsString(), QString("DF"));
        q.First();
        QCOMPARE(q.FieldByName("COD_UF_IBGE").AsInteger(), 11);
        QCOMPARE(q.RecordCount(), 28);

        q.setSQL("select * from UF where DESC_UF = :UF");
        q.ParamByName("UF").AsString("XX");
        q.Open();
        QVERIFY(q.Eof());
        QVERIFY(q.IsEmpty());
        QCOMPARE(q.RecordCount(), 0);
        // An empty result still has its columns: FieldByName finds them and they read as NULL. An
        // error would mean that the name is wrong, not that there is no row.
        QVERIFY(q.FieldByName("DESC_UF").IsNull());

        q.ParamByName("UF").AsString("SP"); // same text: the prepared statement is reused
        q.Open();
        QCOMPARE(q.FieldByName("COD_UF_IBGE").AsInteger(), 35);
    }

    // Statements a connection prepared are kept for the next query of the same
    // text: two queries of one text still read apart, a schema change is not
    // held back by a kept statement and is seen afterwards, and a new
    // connection prepares anew.
    void preparedStatementsAreReused()
    {
        Fixture f;
        const QString sql = "select COD_UF_IBGE, DESC_UF from UF where COD_UF_IBGE >= :C order by COD_UF_IBGE";
        // The query is destroyed at the end of each pass, so from the second pass on a kept
        // statement is there to be taken over.
        for (int volta = 0; volta < 3; ++volta) {
            IBQuery q(f.tr);
            q.setSQL(sql);
            q.ParamByName("C").AsInteger(35);
            q.Open();
            QCOMPARE(q.FieldByName("DESC_UF").AsString(), QString("SP"));
        }
        // Both queries are alive and open at once, so they cannot share one statement. The
        // alternating Next calls would mix the rows if they did: `a` starts at 11 and goes on to
        // AC and AM, `b` starts at 50 and goes from MS to MT.
        IBQuery a(f.tr), b(f.tr);
        a.setSQL(sql);
        b.setSQL(sql);
        a.ParamByName("C").AsInteger(11);
        b.ParamByName("C").AsInteger(50);
        a.Open();
        b.Open();
        a.Next();
        QCOMPARE(a.FieldByName("DESC_UF").AsString(), QString("AC"));
        QCOMPARE(b.FieldByName("DESC_UF").AsString(), QString("MS"));
        b.Next();
        a.Next();
        QCOMPARE(a.FieldByName("DESC_UF").AsString(), QString("AM"));
        QCOMPARE(b.FieldByName("DESC_UF").AsString(), QString("MT"));
        a.Close();
        b.Close();
        f.tr.Commit();

        // Each look leaves the statement idle in the connection.
        const auto temColunaNova = [&f] {
            // Looks at the columns and reads no row, so it does not matter whether the table is
            // empty.
            IBQuery q(f.tr);
            q.setSQL("select * from LOGNFE");
            q.Open();
            return q.FindField("EXTRA_CACHE") != nullptr;
        };
        QVERIFY(!temColunaNova());
        // The transaction that read the table ends first, so that what remains of the reading is
        // the idle statement, the very thing that must not hold back the change.
        f.tr.Commit();
        IBScript ddl(f.db);
        ddl.setScript("alter table LOGNFE add EXTRA_CACHE integer;");
        ddl.ExecuteScript();
        // What `*` stands for is fixed when a statement is prepared. Seeing the new column under
        // an unchanged text means that the statement was prepared again.
        QVERIFY(temColunaNova());
        {
            // The drop goes through a plain query, in the same transaction that has just looked at
            // the table, and takes effect with the commit below.
            IBQuery q(f.tr);
            q.setSQL("alter table LOGNFE drop EXTRA_CACHE");
            q.ExecSQL();
        }
        f.tr.Commit();
        QVERIFY(!temColunaNova());

        // The query is created before the connection closes and used after it opens again, so the
        // object itself has to survive the change of connection.
        IBQuery q(f.tr);
        f.db.Close();
        f.db.Open();
        q.setSQL(sql);
        q.ParamByName("C").AsInteger(53);
        q.Open();
        QCOMPARE(q.FieldByName("DESC_UF").AsString(), QString("DF"));
    }

    // A statement run again (a new query of the same text takes the
    // statement the last one gave back) finds its columns by name, in any
    // letter case, and by number as the first run did, and reads every row
    // right: after other statements ran in between, after a schema change
    // made it prepare anew (a column added or dropped is seen), after a new
    // connection and after CommitRetaining. The columns of a row are read in
    // any order, before and after the rows around it were fetched, and
    // TakeRows hands over a row whose columns were only partly read.
    void aStatementRunAgainReadsItsFields_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<int>("columnsAdded"); // by the time of the second run
        QTest::newRow("nothing") << "" << 0;
        QTest::newRow("other statements") << "statements" << 0;
        QTest::newRow("commit retaining") << "retaining" << 0;
        QTest::newRow("column added") << "add" << 1;
        QTest::newRow("column dropped") << "drop" << -1;
        QTest::newRow("new connection") << "connection" << 0;
    }

    void aStatementRunAgainReadsItsFields()
    {
        QFETCH(QString, between);
        QFETCH(int, columnsAdded);
        Fixture f;
        // Ends the fixture's transaction first, so that it does not hold PEDIDOS while the script,
        // which works on the database and not on `f.tr`, alters it.
        const auto schema = [&f](const char *statement) {
            if (f.tr.InTransaction())
                f.tr.Commit();
            IBScript ddl(f.db);
            ddl.setScript(statement);
            ddl.ExecuteScript();
        };
        // For "drop" the extra column must exist before the first run, so it is seen in the first
        // run and gone in the second; "add" is the other way round.
        if (between == "drop")
            schema("alter table PEDIDOS add EXTRA_TESTE integer;");
        const QDateTime first(QDate(2026, 3, 1), QTime(8, 15, 30));
        const QDateTime second(QDate(2026, 12, 31), QTime(23, 59, 59));
        int key = 0;
        {
            IBQuery q(f.tr);
            q.setSQL("INSERT INTO PEDIDOS (NUM_NF, TRANSP_NOME, DATAHORA_EMISSAO, VALOR_TOTALNF, INFADFISCO) "
                     "VALUES (:N, :T, :D, :V, :I) RETURNING COD_PEDIDOS, DATAHORA_EMISSAO, transp_nome");
            for (int i = 0; i < 2; ++i) {
                q.ParamByName("N").AsInteger(101 + i);
                q.ParamByName("T").AsString(i == 0 ? QString("primeira") : QString::fromUtf8("segunda ação"));
                q.ParamByName("D").AsDateTime(i == 0 ? first : second);
                q.ParamByName("V").AsDecimal(*Decimal::parse(i == 0 ? "10.5" : "20.25"));
                q.ParamByName("I").AsString(QStringLiteral("fisco %1").arg(i));
                q.ExecSQL();
                // The values returned read lazily too, in any order.
                QCOMPARE(q.FieldByName("TRANSP_NOME").AsString(),
                         i == 0 ? QString("primeira") : QString::fromUtf8("segunda ação"));
                QCOMPARE(q.FieldByName("datahora_emissao").AsDateTime(), i == 0 ? first : second);
                if (i == 0)
                    key = q.Fields(0).AsInteger();
            }
            // The rows are committed because the steps between the two runs end the transaction or
            // even close the connection.
            f.tr.Commit();
        }

        // The alias is put after `p.*` so that NUMERO stays the last column whether or not a
        // column was added to the table. NUM_NF is read twice, under two names.
        const QString sql = "select p.*, p.NUM_NF as Numero from PEDIDOS p where COD_PEDIDOS >= :K "
                            "order by COD_PEDIDOS";
        // One complete reading of the two rows, done before and after the step in between. The
        // number of columns and the presence of EXTRA_TESTE are what may differ; every other check
        // is the same for both runs.
        const auto run = [&](int expectedColumns, bool extra) {
            IBQuery q(f.tr);
            q.setSQL(sql);
            q.ParamByName("k").AsInteger(key);
            q.Open();
            QCOMPARE(q.FieldCount(), expectedColumns);
            QCOMPARE(q.FindField("EXTRA_TESTE") != nullptr, extra);
            QCOMPARE(q.FieldByName("numero").AsInteger(), 101);
            QCOMPARE(q.Fields(expectedColumns - 1).FieldName(), QString("NUMERO"));
            if (between == "retaining")
                f.tr.CommitRetaining();
            q.Next(); // the first row's other columns are read after the second is fetched
            QCOMPARE(q.FieldByName(u"DataHora_Emissao").AsDateTime(), second);
            QCOMPARE(q.FieldByName(QLatin1String("transp_nome")).AsString(), QString::fromUtf8("segunda ação"));
            q.Prior();
            QCOMPARE(q.FieldByName("DATAHORA_EMISSAO").AsDateTime(), first);
            QCOMPARE(q.FieldByName("TRANSP_NOME").AsString(), QString("primeira"));
            QCOMPARE(q.FieldByName("VALOR_TOTALNF").AsDecimal(), *Decimal::parse("10.5"));
            QCOMPARE(q.FieldByName("INFADFISCO").AsString(), QString("fisco 0"));
            // A name, a lookup and a position give the same field object, not equal copies. The
            // reference stays good after Next and then reads the new row, 102 instead of 101, so
            // callers can look a field up once before a loop.
            const IBField &number = q.FieldByName("NUM_NF");
            QCOMPARE(&number, q.FindField("num_nf"));
            QCOMPARE(&number, &q.Fields(indexOf(q, "NUM_NF")));
            q.Next();
            QCOMPARE(number.AsInteger(), 102);
            QCOMPARE(q.FieldByName("VALOR_TOTALNF").AsString(), QString("20.25"));
            q.Next();
            QVERIFY(q.Eof());
            QCOMPARE(q.FieldByName("INFADFISCO").AsString(), QString("fisco 1"));
            QVERIFY(q.FindField(QString::fromUtf8("NUM_NF\xC3\xA7")) == nullptr);
            QCOMPARE(errorOf([&] { q.FieldByName("NUM_NF_"); }).kind(), DbError::Kind::Usage);

            // Rows handed over whole, the first one only partly read.
            q.Open();
            QCOMPARE(q.FieldByName("NUM_NF").AsInteger(), 101);
            const std::vector<std::vector<SqlValue>> rows = q.TakeRows();
            QCOMPARE(rows.size(), size_t(2));
            const int date = indexOf(q, "DATAHORA_EMISSAO");
            const int name = indexOf(q, "TRANSP_NOME");
            QCOMPARE(SqlText::toDateTime(rows[0][size_t(date)]), std::optional<QDateTime>(first));
            QCOMPARE(SqlText::toText(rows[1][size_t(name)]), QString::fromUtf8("segunda ação"));

            // Rows kept as fetched read every column as TakeRows made it, the
            // first one partly read before, also after the transaction ended
            // (the blob was read when the rows were taken); a value set, NULL
            // too, is what the column reads afterwards.
            q.Open();
            QCOMPARE(q.FieldByName("TRANSP_NOME").AsString(), QString("primeira"));
            const int fisco = indexOf(q, "INFADFISCO");
            std::vector<IBStoredRow> kept = q.TakeStoredRows();
            QVERIFY(q.Eof());
            QVERIFY(q.TakeStoredRows().empty());
            q.Close();
            f.tr.Commit();
            QCOMPARE(kept.size(), rows.size());
            // The kind of value is compared as well as its text, because text alone could not tell
            // a NULL from an empty text or a number from the same digits.
            for (size_t r = 0; r < kept.size(); ++r) {
                QCOMPARE(kept[r].FieldCount(), int(rows[r].size()));
                for (int c = 0; c < kept[r].FieldCount(); ++c) {
                    const SqlValue &valor = kept[r].Value(c);
                    QCOMPARE(valor.index(), rows[r][size_t(c)].index());
                    QCOMPARE(SqlText::toText(valor), SqlText::toText(rows[r][size_t(c)]));
                }
            }
            QCOMPARE(SqlText::toText(kept[1].Value(fisco)), QString("fisco 1"));
            // A copied row is independent: the two changes below must not reach `kept[1]`. The
            // text put into the date column stays a text, so SetValue does not convert to the type
            // of the column.
            IBStoredRow copia = kept[1];
            copia.SetValue(name, std::monostate());
            copia.SetValue(date, QString("trocada"));
            QVERIFY(std::holds_alternative<std::monostate>(copia.Value(name)));
            QCOMPARE(SqlText::toText(copia.Value(date)), QString("trocada"));
            QCOMPARE(SqlText::toText(kept[1].Value(name)), QString::fromUtf8("segunda ação"));
            // Valid positions run from 0 to FieldCount() - 1. One past the end and -1 are both
            // refused as wrong usage, for reading and for writing.
            QCOMPARE(errorOf([&] { kept[0].Value(kept[0].FieldCount()); }).kind(), DbError::Kind::Usage);
            QCOMPARE(errorOf([&] { copia.SetValue(-1, qint64(1)); }).kind(), DbError::Kind::Usage);
        };

        IBQuery count(f.tr);
        count.setSQL("select * from PEDIDOS");
        // Prepare alone makes the columns known, without running the statement. The one added is
        // the NUMERO alias in the query of `run`.
        count.Prepare();
        const int columns = count.FieldCount() + 1;
        count.Close();
        // This query lives until the end of the test, while the transaction is committed and the
        // connection may be closed in between, so it is detached from both here.
        count.setTransaction(nullptr);
        run(columns, between == "drop");

        if (between == "statements") {
            IBQuery other(f.tr);
            other.setSQL("select DESC_UF, u.* from UF u where COD_UF_IBGE = :C");
            other.ParamByName("C").AsInteger(35);
            other.Open();
            QCOMPARE(other.FieldByName("desc_uf").AsString(), QString("SP"));
            QCOMPARE(other.FieldCount(), 3);
            other.setSQL("INSERT INTO PEDIDOS (NUM_NF) VALUES (1) RETURNING COD_PEDIDOS");
            other.ExecSQL();
            const int added = other.Fields(0).AsInteger();
            // The added row has a higher key than the two test rows and would match the `>= :K` of
            // the second run, so it is removed again.
            other.setSQL("delete from PEDIDOS where COD_PEDIDOS = :K");
            other.ParamByName("K").AsInteger(added);
            other.ExecSQL();
        } else if (between == "add") {
            schema("alter table PEDIDOS add EXTRA_TESTE integer;");
        } else if (between == "drop") {
            schema("alter table PEDIDOS drop EXTRA_TESTE;");
        } else if (between == "connection") {
            f.db.Close();
            f.db.Open();
        }
        run(columns + columnsAdded, between == "add");
    }

    // TakeRows hands over the current row and the rest, and leaves the query at its end.
    void takeRows()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("select COD_UF_IBGE, DESC_UF from UF order by COD_UF_IBGE");
        q.Open();
        q.Next();
        const std::vector<std::vector<SqlValue>> rows = q.TakeRows();
        // Of the 28 rows one was passed with Next. TakeRows starts at the current row, so 27
        // remain, from AC on.
        QCOMPARE(rows.size(), size_t(27));
        QCOMPARE(SqlText::toText(rows.front()[1]), QString("AC"));
        QCOMPARE(SqlText::toText(rows.back()[1]), QString("EX"));
        QVERIFY(q.Eof());
        // At the end, or on an empty result, TakeRows gives an empty list and no error.
        QVERIFY(q.TakeRows().empty());

        q.setSQL("select * from UF where DESC_UF = 'XX'");
        q.Open();
        QVERIFY(q.TakeRows().empty());
    }

    // A row read in place (ReadRows) reads every column as the fields of the
    // same row read it: integers, texts in UTF-8 of one to four bytes a
    // character, trailing blanks, CHAR padding, NULL, empty texts, a byte
    // order mark, and the other types through their values. Bytes gives the
    // UTF-8 of a text and the record's key as stored.
    void rowsReadInPlaceReadAsTheFields_data()
    {
        QTest::addColumn<QVariant>("texto"); // a null QVariant stores NULL
        QTest::addColumn<QVariant>("numero");
        QTest::newRow("ascii") << QVariant("Maria Silva") << QVariant(qint64(42));
        QTest::newRow("accents") << QVariant("João Antônio") << QVariant(qint64(-7));
        // This character lies outside the basic plane: two UTF-16 units in a QString, four bytes
        // in UTF-8. The number beside it does not fit 32 bits and so exercises the bigint column.
        QTest::newRow("four-byte characters")
            << QVariant(QString::fromUtf8("\xF0\x9D\x84\x9E ç\xF0\x9D\x84\x9E")) << QVariant(qint64(9000000000));
        QTest::newRow("trailing blanks") << QVariant("ab   ") << QVariant(qint64(0));
        QTest::newRow("empty") << QVariant("") << QVariant(qint64(1));
        // The mark is part of the stored text. A decoder that drops a leading byte order mark
        // would lose a character here.
        QTest::newRow("byte order mark") << QVariant(QChar(0xFEFF) + QString("x")) << QVariant(qint64(2));
        QTest::newRow("nulls") << QVariant() << QVariant();
    }

    void rowsReadInPlaceReadAsTheFields()
    {
        QFETCH(QVariant, texto);
        QFETCH(QVariant, numero);
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("create table LIDAS (K integer not null, S smallint, I integer, B bigint, V varchar(20), "
                 "C char(12), N numeric(10, 2), D date, O varchar(8) character set octets)");
        q.ExecSQL();
        // The table can be used by statements prepared after the transaction that created it has
        // committed, so this commit has to come before the insert.
        f.tr.Commit();
        q.setSQL("insert into LIDAS values (1, :S, :I, :B, :V, :C, :N, :D, :O)");
        if (numero.isValid()) {
            const qint64 n = numero.toLongLong();
            // The remainders keep the number within each column's range: 9000000000 becomes 0 for
            // the smallint and 1000000000 for the integer, and is kept whole in the bigint. Small
            // numbers pass unchanged, -7 included.
            q.ParamByName("S").AsInteger(n % 30000);
            q.ParamByName("I").AsInteger(n % 2000000000);
            q.ParamByName("B").AsInteger(n);
            q.ParamByName("N").AsDecimal(Decimal(n % 100000, 0));
            q.ParamByName("D").AsDate(QDate(2024, 2, 29));
            q.ParamByName("O").setValue(QByteArray("\x01\x02z\x7f"));
        }
        if (texto.isValid()) {
            q.ParamByName("V").AsString(texto.toString());
            q.ParamByName("C").AsString(texto.toString());
        }
        q.ExecSQL();
        // The columns a register's names are loaded with, and the other types.
        q.setSQL("select K, S, I, B, V, C, UPPER(V), '', 0, N, D, O, RDB$DB_KEY from LIDAS");

        // Each column as text, integer (or the error) and value.
        const auto descrever = [](bool nulo, const std::function<QString()> &comoTexto,
                                  const std::function<qint64()> &inteiro, const SqlValue &valor) {
            // A text such as "Maria Silva" may have no integer reading. The kind of error then
            // becomes part of the description, so both ways of reading must fail alike as well as
            // succeed alike.
            QString n;
            try {
                n = QString::number(inteiro());
            } catch (const DbError &e) {
                n = QStringLiteral("error %1").arg(int(e.kind()));
            }
            return QStringLiteral("null %1 | text \"%2\" | integer %3 | value %4 \"%5\"")
                .arg(int(nulo))
                .arg(comoTexto(), n)
                .arg(valor.index())
                .arg(SqlText::toText(valor));
        };
        QStringList esperado;
        q.Open();
        for (int c = 0; c < q.FieldCount(); ++c) {
            const IBField &campo = q.Fields(c);
            esperado << descrever(
                campo.IsNull(), [&] { return campo.AsString(); }, [&] { return campo.AsLargeInt(); }, campo.Value());
        }
        // Positions in the select list above: 4 is V, 5 is C, 9 is N, 11 is O and 12 is the record
        // key.
        const QString textoC = q.Fields(5).AsString();
        const QString textoN = q.Fields(9).AsString();
        const SqlValue dbKey = q.Fields(12).Value();
        q.Close();

        QStringList lido;
        QByteArray bytesV, bytesC, bytesO, bytesKey;
        QString anexado = QStringLiteral("antes|");
        // A QCOMPARE that fails in here leaves the visitor and not the test, so what was gathered
        // is checked again after the visit. The bytes are copied out for the same use.
        const qsizetype linhas = q.ReadRows([&](const IBRow &l) {
            QCOMPARE(l.FieldCount(), 13);
            for (int c = 0; c < l.FieldCount(); ++c)
                lido << descrever(
                    l.IsNull(c), [&] { return l.AsString(c); }, [&] { return l.AsLargeInt(c); }, l.Value(c));
            bytesV = l.Bytes(4).toByteArray();
            bytesC = l.Bytes(5).toByteArray();
            bytesO = l.Bytes(11).toByteArray();
            bytesKey = l.Bytes(12).toByteArray();
            // AppendString adds to what the string already holds: "antes|" must still stand in
            // front of the two texts at the end.
            l.AppendString(5, anexado);
            l.AppendString(9, anexado);
            // Bytes is for texts and binary values: column 0 is an integer and is refused.
            // Position 13 is one past the last column.
            QCOMPARE(errorOf([&] { l.Bytes(0); }).kind(), DbError::Kind::Usage);
            QCOMPARE(errorOf([&] { l.AsString(13); }).kind(), DbError::Kind::Usage);
        });
        QCOMPARE(linhas, qsizetype(1));
        QCOMPARE(lido, esperado);
        QVERIFY(!q.Active());

        // A text's bytes as stored; a CHAR's up to its width in characters,
        // read as its field reads it.
        const QByteArray utf8 = texto.toString().toUtf8();
        QCOMPARE(bytesV, utf8);
        // The CHAR column may come with blanks after the text. Their number is left open here, but
        // whatever follows the text must be blanks and nothing else.
        QVERIFY(bytesC.startsWith(utf8));
        QCOMPARE(bytesC.mid(utf8.size()).count(' '), bytesC.size() - utf8.size());
        QCOMPARE(QString::fromUtf8(bytesC), textoC);
        // NULL gives no bytes, just as an empty text does, so IsNull has to be asked to tell them
        // apart.
        QCOMPARE(bytesO, numero.isValid() ? QByteArray("\x01\x02z\x7f") : QByteArray());
        QCOMPARE(bytesKey, std::get<QByteArray>(dbKey));
        QCOMPARE(bytesKey.size(), 8);
        QCOMPARE(anexado, "antes|" + textoC + textoN);
    }

    // ReadRows visits the rows in order with the statement's parameters and
    // closes the query however the visit ends: after the last row, when the
    // visitor throws (the exception goes on) and when the visitor closes the
    // query (no row is read after). The query opens again afterwards.
    void readRowsVisitsInOrderAndAlwaysCloses()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("select COD_UF_IBGE, DESC_UF from UF where COD_UF_IBGE >= :C order by COD_UF_IBGE");
        q.ParamByName("C").AsInteger(50);
        QStringList ufs;
        // The result is the number of rows visited: from code 50 on there are five.
        QCOMPARE(q.ReadRows([&](const IBRow &l) { ufs << l.AsString(1) + QString::number(l.AsLargeInt(0)); }),
                 qsizetype(5));
        QCOMPARE(ufs, QStringList({"MS50", "MT51", "GO52", "DF53", "EX99"}));
        QVERIFY(!q.Active());

        int vistas = 0;
        try {
            q.ReadRows([&](const IBRow &) {
                if (++vistas == 2)
                    throw std::runtime_error("visitor failed");
            });
            QFAIL("the visitor's exception was lost");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(vistas, 2);
        QVERIFY(!q.Active());

        vistas = 0;
        // The row during which the visitor closes the query still counts, so the result is 3 and
        // not 2.
        QCOMPARE(q.ReadRows([&](const IBRow &) {
            if (++vistas == 3)
                q.Close();
        }),
                 qsizetype(3));
        QVERIFY(!q.Active());

        // The parameter was bound once, at the top, and still holds 50 after three visits that
        // ended in different ways.
        q.Open();
        QCOMPARE(q.FieldByName("DESC_UF").AsString(), QString("MS"));
        q.setSQL("update UF set DESC_UF = DESC_UF where 1 = 0");
        // An update has no rows to visit, so ReadRows refuses it as wrong usage. The condition `1
        // = 0` keeps the table unchanged in any case.
        QCOMPARE(errorOf([&] { q.ReadRows([](const IBRow &) {}); }).kind(), DbError::Kind::Usage);
    }

    void commandRollsBackOnFailure()
    {
        Fixture f;
        IBTransaction command(&f.db);
        try {
            // The guard starts the transaction and, when it is destroyed without Commit, rolls it
            // back. Here the exception from the third price destroys it, so the two rows already
            // inserted must vanish as well.
            TransactionGuard guard(command);
            IBQuery q(command);
            q.setSQL("INSERT INTO PRODUTOS (NOME, PRC_VENDA) VALUES (:NOME, :PRC_VENDA)");
            for (const char *price : {"10,00", "20,00", "trinta"}) {
                q.ParamByName("NOME").AsString(QString("produto ") + price);
                q.ParamByName("PRC_VENDA").AsString(price);
                q.ExecSQL();
            }
            guard.Commit();
            QFAIL("the third price should have failed");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Conversion);
        }
        QVERIFY(!command.InTransaction());
        QCOMPARE(f.count("select count(*) from PRODUTOS"), 0);

        {
            // The rolled-back transaction object can be used again: a new guard starts it afresh
            // and Commit keeps the row.
            TransactionGuard guard(command);
            IBQuery q(command);
            q.setSQL("INSERT INTO PRODUTOS (NOME) VALUES ('um')");
            q.ExecSQL();
            guard.Commit();
        }
        QCOMPARE(f.count("select count(*) from PRODUTOS"), 1);
    }

    // On a long-lived transaction, a command's writes go without Commit and
    // stay with it; the transaction stays open either way.
    void retainingGuardKeepsTheTransactionOpen()
    {
        Fixture f;
        f.tr.StartTransaction();
        const auto inserir = [&](const char *nome, bool confirmar) {
            // Destroyed without Commit, this guard undoes what was written since it was made and
            // leaves `f.tr` running. The transaction must already be running, which is why the
            // test starts it first.
            RetainingGuard comando(f.tr);
            IBQuery q(f.tr);
            q.setSQL("INSERT INTO PRODUTOS (NOME) VALUES (:NOME)");
            q.ParamByName("NOME").AsString(QString::fromLatin1(nome));
            q.ExecSQL();
            if (confirmar)
                comando.Commit();
        };
        inserir("desfeito", false);
        QVERIFY(f.tr.InTransaction());
        QCOMPARE(f.count("select count(*) from PRODUTOS"), 0);
        inserir("guardado", true);
        QVERIFY(f.tr.InTransaction());
        QCOMPARE(f.count("select count(*) from PRODUTOS where NOME = 'guardado'"), 1);
        // This total is the real proof that the first insert was undone. A row that was merely
        // pending would also be missing from the earlier count, but the second command's Commit
        // would have stored it and made the total 2.
        QCOMPARE(f.count("select count(*) from PRODUTOS"), 1);
    }

    void guardRefusesATransactionAlreadyRunning()
    {
        Fixture f;
        f.tr.StartTransaction();
        // The constructor throws, so the guard never exists and its destructor does not run. The
        // transaction it refused must go on untouched.
        QCOMPARE(errorOf([&] { TransactionGuard guard(f.tr); }).kind(), DbError::Kind::Usage);
        QVERIFY(f.tr.InTransaction());
    }

    void commitClosesQueriesAndCommitRetainingKeepsThem()
    {
        Fixture f;
        IBQuery list(f.tr);
        list.setSQL("select COD_MUN_IBGE from MUNICIPIO order by COD_MUN_IBGE");
        list.Open();
        list.Next();
        f.tr.CommitRetaining();
        QVERIFY(list.Active());
        // The position survives CommitRetaining: the first Next went to the second row, and this
        // one goes to the third without starting over.
        list.Next();
        QCOMPARE(list.FieldByName("COD_MUN_IBGE").AsInteger(), 1100031);
        f.tr.Commit();
        QVERIFY(!list.Active());
        QVERIFY(list.Eof());
        list.Open(); // starts the transaction again
        QCOMPARE(list.FieldByName("COD_MUN_IBGE").AsInteger(), 1100015);
    }

    void statementErrorsSayWhatFailed()
    {
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("select * from TABELA_QUE_NAO_EXISTE");
        DbError e = errorOf([&] { q.Open(); });
        QCOMPARE(e.kind(), DbError::Kind::Statement);
        // Firebird names the table on the detail line; the statement itself is not shown.
        QVERIFY2(e.detail().contains("TABELA_QUE_NAO_EXISTE") && !e.message().contains("select *"),
                 qPrintable(e.message()));

        q.setSQL("select * from UF where COD_UF_IBGE = :COD");
        // An unknown parameter name fails in ParamByName itself, before anything is run.
        e = errorOf([&] { q.ParamByName("CODIGO"); });
        QCOMPARE(e.kind(), DbError::Kind::Usage);
        QVERIFY(e.message().contains("CODIGO"));

        // Code 35 is already in the table, so the primary key is violated; the message must name
        // the constraint.
        q.setSQL("INSERT INTO UF (COD_UF_IBGE, DESC_UF) VALUES (35, 'SP')");
        e = errorOf([&] { q.ExecSQL(); });
        QCOMPARE(e.kind(), DbError::Kind::Statement);
        QVERIFY2(e.message().contains("PK_UF"), qPrintable(e.message()));
    }

    // The failures users meet most get a sentence of their own, in
    // Portuguese, before Firebird's own text on the lines below.
    void commonFailuresSayWhatToDo_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("missing table") << "select * from TABELA_QUE_NAO_EXISTE"
                                       << "não tem uma tabela ou coluna";
        QTest::newRow("missing column") << "select COLUNA_QUE_NAO_EXISTE from UF"
                                        << "não tem uma tabela ou coluna";
        QTest::newRow("unique key") << "insert into UF (COD_UF_IBGE, DESC_UF) values (35, 'SP')"
                                    << "já existe um registro com a mesma chave";
        QTest::newRow("value too large") << "update UF set COD_UF_IBGE = 99999999999 where COD_UF_IBGE = 35"
                                         << "grande demais";
        QTest::newRow("row held by another transaction") << "update UF set DESC_UF = 'SP' where COD_UF_IBGE = 35"
                                                         << "outra";
    }
    void commonFailuresSayWhatToDo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, sentence);
        Fixture f;
        IBTransaction outra(&f.db);
        // A short limit makes the row held by the other transaction end in an error soon, instead
        // of after the default wait.
        outra.setLockTimeout(1);
        IBQuery segura(outra);
        // This case alone needs a second transaction at work: `f.tr` runs the same update and does
        // not commit, so the row is still held when `segura` tries to change it.
        if (QByteArray(QTest::currentDataTag()) == "row held by another transaction") {
            IBQuery q(f.tr);
            q.setSQL(sql);
            q.ExecSQL(); // the first transaction holds the row
        }
        segura.setSQL(sql);
        const DbError e = errorOf([&] { segura.ExecSQL(); });
        const QStringList linhas = e.message().split(QLatin1Char('\n'));
        // The message has exactly two lines: a sentence that begins with "Erro " and a detail line
        // that repeats e.detail().
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[0].startsWith(QStringLiteral("Erro ")) && linhas[0].contains(sentence),
                 qPrintable(e.message()));
        // Firebird's text on the detail line alone, and never the statement.
        QVERIFY2(linhas.last().startsWith(QStringLiteral("Detalhe: ")), qPrintable(e.message()));
        QCOMPARE(linhas.last(), QStringLiteral("Detalhe: ") + e.detail());
        // The first two words of the statement, such as "update UF", must not appear in the
        // message in any letter case.
        QVERIFY2(!e.message().contains(sql.section(QLatin1Char(' '), 0, 1), Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }

    // A transaction that must never wait (a rehearsal on the window's
    // connection) fails at once on a row another transaction holds, with a
    // lock conflict the callers recognise, and changes the row once it is free.
    // The creation stamp is the database's: the same from another
    // connection, another for a database made anew, none without a connection.
    void creationStampTellsDatabasesApart()
    {
        Fixture f;
        const QString daCopia = f.db.CreationStamp();
        QVERIFY(!daCopia.isEmpty());
        IBDatabase outra;
        openEmbedded(outra, f.file.path());
        QCOMPARE(outra.CreationStamp(), daCopia);

        // The folder is declared before the connection, so the connection is closed before the
        // folder and the database file in it are removed.
        QTemporaryDir pasta;
        IBDatabase nova;
        nova.setDatabaseName(pasta.filePath("nova.fdb"));
        nova.Params() << "user_name=SYSDBA";
        nova.CreateDatabase();
        QVERIFY(!nova.CreationStamp().isEmpty());
        QVERIFY(nova.CreationStamp() != daCopia);

        outra.Close();
        // A closed connection gives an empty stamp, not the one it had while open.
        QVERIFY(outra.CreationStamp().isEmpty());
    }

    void noWaitFailsAtOnceOnAHeldRow()
    {
        Fixture f;
        IBQuery segura(f.tr);
        // Setting the column to its own value changes nothing visible but still writes the record,
        // so the row is held until `f.tr` ends.
        segura.setSQL("update UF set DESC_UF = DESC_UF where COD_UF_IBGE = 35");
        segura.ExecSQL();

        IBTransaction semEspera(&f.db);
        semEspera.setNoWait(true);
        IBQuery q(semEspera);
        q.setSQL("update UF set DESC_UF = 'SP' where COD_UF_IBGE = 35");
        const DbError e = errorOf([&] { q.ExecSQL(); });
        // Firebird words it as the end of a wait (the default wait is 10 s).
        QCOMPARE(e.lockConflict(), DbError::LockConflict::Concurrent);

        // The rollback frees the row. The same query then runs again in the transaction that met
        // the conflict, which shows that the failure did not make it unusable.
        f.tr.Rollback();
        q.ExecSQL();
        QCOMPARE(q.RowsAffected(), 1);
        semEspera.Rollback();
    }

    void scriptStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("terminators inside literals and comments")
            << "/* header; */\nINSERT INTO T VALUES ('a;b'); -- trailing; comment\n\nUPDATE T SET \"X;\" = 1;"
            << QStringList{"INSERT INTO T VALUES ('a;b')", "UPDATE T SET \"X;\" = 1"} << QList<int>{2, 4};
        QTest::newRow("set term for a trigger body")
            << "SET TERM ^ ;\nCREATE TRIGGER X FOR T BEFORE INSERT AS\nBEGIN\n  NEW.A = 1;\nEND^\nSET TERM ; ^\nCOMMIT;"
            << QStringList{"CREATE TRIGGER X FOR T BEFORE INSERT AS\nBEGIN\n  NEW.A = 1;\nEND", "COMMIT"}
            << QList<int>{2, 7};
        QTest::newRow("last statement without terminator")
            << "SELECT 1 FROM RDB$DATABASE;\nSELECT 2 FROM RDB$DATABASE\n"
            << QStringList{"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"} << QList<int>{1, 2};
    }
    void scriptStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QFETCH(QList<int>, lines);
        const auto split = IBScript::split(script);
        QStringList texts;
        QList<int> starts;
        for (const auto &s : split) {
            texts << s.text;
            starts << s.line;
        }
        QCOMPARE(texts, statements);
        QCOMPARE(starts, lines);
    }

    // An update script: schema statements are committed as they run, so the
    // rows that follow can use them; a failure names its line.
    void updateScript()
    {
        Fixture f;
        IBScript script(f.db);
        // The two SET lines are settings of the script and not SQL for the server; the script has
        // to get past them to the statements below.
        script.setScript("SET SQL DIALECT 3;\nSET NAMES UTF8;\n"
                         "ALTER TABLE PRODUTOS ADD UNIDADE_EXTRA VARCHAR(10);\n"
                         "CREATE TABLE NOVA (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20));\n"
                         "INSERT INTO NOVA VALUES (1, 'um');\n"
                         "UPDATE PRODUTOS SET UNIDADE_EXTRA = 'UN';\n");
        script.ExecuteScript();
        QCOMPARE(f.count("select count(*) from NOVA"), 1);

        script.setScript("INSERT INTO NOVA VALUES (2, 'dois');\n\nINSERT INTO NOVA VALUES (2, 'de novo');\n");
        const DbError e = errorOf([&] { script.ExecuteScript(); });
        QVERIFY2(e.message().contains("linha 3"), qPrintable(e.message()));
        QCOMPARE(f.count("select count(*) from NOVA"), 1); // the script's uncommitted row went with it

        // With this set, a failing statement is recorded in errors() and the script goes on. Run
        // again, the first insert succeeds, since its earlier row was rolled back, and the second
        // fails, which makes one error and two rows in all.
        script.setContinueOnError(true);
        script.ExecuteScript();
        QCOMPARE(script.errors().size(), 1);
        QCOMPARE(f.count("select count(*) from NOVA"), 2);
    }
};

// Generates a main with a QCoreApplication, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDbLayer)
#include "tst_dblayer.moc"
