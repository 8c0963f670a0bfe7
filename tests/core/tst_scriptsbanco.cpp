// The database update scripts of resources/database/atualizacoes, run by the
// program's update routine from its "Scripts" folder: each brings a database
// made before it to the schema a new database gets, keeping the stored data,
// and changes nothing on a database made since.

#include "core/atualizacao/Atualizacao.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QString pastaAtualizacoes()
{
    return sourceDir() + QStringLiteral("/resources/database/atualizacoes");
}

// The program folder, its dialogs and clock, and a fresh database.
struct Programa {
    TempProgramFolder pasta;
    ScopedDialogs sd;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TestDatabaseFile arquivo;
    IBDatabase db;

    Programa()
    {
        installClock(&relogio);
        openEmbedded(db, arquivo.path());
    }
    ~Programa() { installClock(nullptr); }
    // One statement in a transaction of its own, committed.
    void executar(const QString &sql) { executeCommitted(db, sql); }
    QString valor(const QString &sql) { return firstValue(db, sql); }
    // Puts a script where the update leaves what it downloads.
    bool colocar(const QString &nome)
    {
        const QString destino = pasta.file(QStringLiteral("Scripts/") + nome);
        return QDir().mkpath(pasta.file(QStringLiteral("Scripts")))
               && QFile::copy(pastaAtualizacoes() + QLatin1Char('/') + nome, destino);
    }
};

// Type, length and nullability of a column, as the catalogue describes it.
const QString TipoDaColuna = QStringLiteral(
    "select f.RDB$FIELD_TYPE || '/' || coalesce(f.RDB$CHARACTER_LENGTH, 0) || '/' || coalesce(r.RDB$NULL_FLAG, 0) "
    "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
    "where r.RDB$RELATION_NAME = '%1' and r.RDB$FIELD_NAME = '%2'");

} // namespace

class TestScriptsBanco : public QObject {
    Q_OBJECT
private slots:
    // Every script runs on a database made from today's schema and changes nothing.
    void cadaScriptNumBancoNovo()
    {
        const QStringList scripts
            = QDir(pastaAtualizacoes()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        QVERIFY(!scripts.isEmpty());
        Programa p;
        const QString antes = p.valor(TipoDaColuna.arg(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("NRO")));
        for (const QString &s : scripts)
            QVERIFY2(p.colocar(s), qPrintable(s));
        Atualizacao::Atualizador a;
        const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));
        QCOMPARE(r.aplicados, scripts);
        QCOMPARE(p.valor(TipoDaColuna.arg(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("NRO"))), antes);
    }

    // The issuer's number of a database whose column was an integer becomes
    // the text column a new database has; stored numbers read as their digits
    // and "S/N" can be stored afterwards.
    void numeroDoEmitenteViraTexto()
    {
        Programa novo;
        const QString tipoNovo = novo.valor(TipoDaColuna.arg(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("NRO")));

        Programa p;
        p.executar(QStringLiteral("alter table SINTEGRA_INFO drop NRO"));
        p.executar(QStringLiteral("alter table SINTEGRA_INFO add NRO INTEGER"));
        p.executar(QStringLiteral("insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, NRO) values "
                                  "(1, 'Emitente Antigo', 120)"));
        QVERIFY(p.valor(TipoDaColuna.arg(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("NRO"))) != tipoNovo);
        QVERIFY_THROWS_EXCEPTION(DbError, p.executar(QStringLiteral("update SINTEGRA_INFO set NRO = 'S/N'")));

        QVERIFY(p.colocar(QStringLiteral("202612130001.sql")));
        Atualizacao::Atualizador a;
        const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));
        QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612130001.sql")});
        QCOMPARE(p.valor(TipoDaColuna.arg(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("NRO"))), tipoNovo);
        QCOMPARE(p.valor(QStringLiteral("select NRO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1")),
                 QStringLiteral("120"));
        p.executar(QStringLiteral("update SINTEGRA_INFO set NRO = 'S/N' where COD_SINTEGRA_INFO = 1"));
        QCOMPARE(p.valor(QStringLiteral("select NRO from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1")),
                 QStringLiteral("S/N"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScriptsBanco)
#include "tst_scriptsbanco.moc"
