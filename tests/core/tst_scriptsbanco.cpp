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
#include <QSet>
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
        return QDir().mkpath(pasta.file(QStringLiteral("Scripts"))) &&
               QFile::copy(pastaAtualizacoes() + QLatin1Char('/') + nome, destino);
    }
};

// Type, length and nullability of a column, as the catalogue describes it.
const QString TipoDaColuna = QStringLiteral(
    "select f.RDB$FIELD_TYPE || '/' || coalesce(f.RDB$CHARACTER_LENGTH, 0) || '/' || coalesce(r.RDB$NULL_FLAG, 0) "
    "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
    "where r.RDB$RELATION_NAME = '%1' and r.RDB$FIELD_NAME = '%2'");

// The decimals of a column, empty when the table has no such column.
const QString EscalaDaColuna =
    QStringLiteral("select 0 - f.RDB$FIELD_SCALE "
                   "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                   "where r.RDB$RELATION_NAME = '%1' and r.RDB$FIELD_NAME = '%2'");
// A table's columns in their order.
QStringList ordemDasColunas(IBDatabase &db, const QString &tabela)
{
    IBTransaction leitura(&db);
    IBQuery q(leitura);
    q.setSQL(QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T "
                            "order by RDB$FIELD_POSITION"));
    q.ParamByName("T").AsString(tabela);
    QStringList nomes;
    for (q.Open(); !q.Eof(); q.Next())
        nomes << q.Fields(0).AsString().trimmed();
    return nomes;
}

// The unit-value columns that carry up to 10 decimals.
const std::pair<const char *, const char *> ColunasValorUnitario[] = {
    {"PRODUTOS", "PRC_VENDA"},
    {"PEDIDOS_ITENS", "PRC_VENDA"},
    {"PEDIDOS_ITENS", "VALOR_UNIT_COM"},
    {"PEDIDOS_ITENS", "VALOR_UNTRIB"},
};

// The indexes of the XML import's document lookups, and the expression each holds.
const char *const IndicesDocumento[] = {"IX_CADASTRO_DOCUMENTO", "IX_SINTEGRA_INFO_DOCUMENTO"};
const QString DescricaoIndice =
    QStringLiteral("select trim(RDB$RELATION_NAME) || ' ' || coalesce(RDB$INDEX_INACTIVE, 0) from RDB$INDICES "
                   "where RDB$INDEX_NAME = '%1'");
const QString ExpressaoIndice =
    QStringLiteral("select RDB$EXPRESSION_SOURCE from RDB$INDICES where RDB$INDEX_NAME = '%1'");

// How far an earlier run of the unit-value script got before it stopped.
enum class Interrupcao { Nenhuma, DepoisDeCopiar, DepoisDeApagar };

} // namespace

Q_DECLARE_METATYPE(Interrupcao)

class TestScriptsBanco : public QObject {
    Q_OBJECT
private slots:
    // Every script runs on a database made from today's schema and changes nothing.
    void cadaScriptNumBancoNovo()
    {
        const QStringList scripts =
            QDir(pastaAtualizacoes()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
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
        for (const auto &[tabela, coluna] : ColunasValorUnitario)
            QCOMPARE(p.valor(EscalaDaColuna.arg(QLatin1String(tabela), QLatin1String(coluna))), QStringLiteral("10"));
    }

    // A database made before the document indexes gets them, each with the
    // expression a new database has, whichever of them it lacked; the rows
    // it holds are found through them; a second run changes nothing.
    void indicesDosDocumentos_data()
    {
        QTest::addColumn<QStringList>("ausentes");
        QTest::newRow("banco antigo") << QStringList{QStringLiteral("IX_CADASTRO_DOCUMENTO"),
                                                     QStringLiteral("IX_SINTEGRA_INFO_DOCUMENTO")};
        QTest::newRow("só o do emitente faltando") << QStringList{QStringLiteral("IX_SINTEGRA_INFO_DOCUMENTO")};
    }
    void indicesDosDocumentos()
    {
        QFETCH(QStringList, ausentes);
        Programa novo;
        QStringList descricoes, expressoes;
        for (const char *indice : IndicesDocumento) {
            descricoes << novo.valor(DescricaoIndice.arg(QLatin1String(indice)));
            expressoes << novo.valor(ExpressaoIndice.arg(QLatin1String(indice)));
        }
        QCOMPARE(descricoes, (QStringList{QStringLiteral("CADASTRO 0"), QStringLiteral("SINTEGRA_INFO 0")}));
        QVERIFY(expressoes[0].contains(QStringLiteral("CGCCPF")) && expressoes[1].contains(QStringLiteral("CGC")));

        Programa p;
        for (const QString &indice : ausentes)
            p.executar(QStringLiteral("drop index %1").arg(indice));
        p.executar(QStringLiteral("insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF) values "
                                  "(5, 'C', 'Cliente Antigo', '99.888.777/0001-66')"));
        for (const QString &indice : ausentes)
            QCOMPARE(p.valor(DescricaoIndice.arg(indice)), QString());

        for (int vez = 1; vez <= 2; ++vez) {
            QVERIFY(p.colocar(QStringLiteral("202612130011.sql")));
            Atualizacao::Atualizador a;
            const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
            QVERIFY2(r.ok(), qPrintable(QStringLiteral("run %1: %2").arg(vez).arg(r.descricaoFalhas())));
            QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612130011.sql")});
            for (int k = 0; k < 2; ++k) {
                const QLatin1String indice(IndicesDocumento[k]);
                QCOMPARE(
                    p.valor(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = '%1'").arg(indice)),
                    QStringLiteral("1"));
                QCOMPARE(p.valor(DescricaoIndice.arg(indice)), descricoes[k]);
                QCOMPARE(p.valor(ExpressaoIndice.arg(indice)), expressoes[k]);
            }
        }
        QCOMPARE(
            p.valor(QStringLiteral("select CODCLI from CADASTRO where replace(replace(replace(replace("
                                   "coalesce(CGCCPF, ''), '.', ''), '-', ''), '/', ''), ' ', '') = '99888777000166'")),
            QStringLiteral("5"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }

    // A database made before the index of the installments' due date (the
    // window lists them in that order at every start) gets the index a new
    // database has, its rows kept; a second run changes nothing.
    void indiceDoVencimento()
    {
        const QString indice = QStringLiteral("IX_COBRANCA_NFE_VENCIMENTO");
        const QString descricao = QStringLiteral(
            "select trim(i.RDB$RELATION_NAME) || ' ' || coalesce(i.RDB$INDEX_TYPE, 0) || ' ' || "
            "coalesce(i.RDB$INDEX_INACTIVE, 0) || ' ' || trim(s.RDB$FIELD_NAME) from RDB$INDICES i "
            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$INDEX_NAME = '%1'");
        Programa novo;
        const QString esperado = novo.valor(descricao.arg(indice));
        QCOMPARE(esperado, QStringLiteral("COBRANCA_NFE 0 0 DATA_VENC"));

        Programa p;
        p.executar(QStringLiteral("drop index %1").arg(indice));
        QCOMPARE(p.valor(descricao.arg(indice)), QString());
        p.executar(QStringLiteral("insert into COBRANCA_NFE (COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, VALOR) "
                                  "values (1, '001', '2026-12-20', 10)"));
        p.executar(QStringLiteral("insert into COBRANCA_NFE (COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, VALOR) "
                                  "values (1, '002', '2026-11-20', 10)"));
        for (int vez = 1; vez <= 2; ++vez) {
            QVERIFY(p.colocar(QStringLiteral("202612150100.sql")));
            Atualizacao::Atualizador a;
            const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
            QVERIFY2(r.ok(), qPrintable(QStringLiteral("run %1: %2").arg(vez).arg(r.descricaoFalhas())));
            QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612150100.sql")});
            QCOMPARE(p.valor(descricao.arg(indice)), esperado);
        }
        QCOMPARE(p.valor(QStringLiteral("select first 1 NUM_DUPLICATA from COBRANCA_NFE order by DATA_VENC")),
                 QStringLiteral("002"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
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

    // The volumes' number of a database whose column was an integer becomes
    // the text column a new database has; a stored number reads as its
    // digits, a null stays null, and "1 a 12" can be stored afterwards.
    void numeroDosVolumesViraTexto()
    {
        Programa novo;
        const QString tipoNovo = novo.valor(TipoDaColuna.arg(QStringLiteral("PEDIDOS"), QStringLiteral("TRANSP_NRO")));

        Programa p;
        const QStringList colunas = ordemDasColunas(p.db, QStringLiteral("PEDIDOS"));
        p.executar(QStringLiteral("alter table PEDIDOS drop TRANSP_NRO"));
        p.executar(QStringLiteral("alter table PEDIDOS add TRANSP_NRO INTEGER"));
        p.executar(QStringLiteral("alter table PEDIDOS alter TRANSP_NRO position %1")
                       .arg(colunas.indexOf(QStringLiteral("TRANSP_NRO")) + 1));
        p.executar(QStringLiteral("insert into PEDIDOS (COD_PEDIDOS, TRANSP_NRO) values (1, 12)"));
        p.executar(QStringLiteral("insert into PEDIDOS (COD_PEDIDOS) values (2)"));
        QVERIFY(p.valor(TipoDaColuna.arg(QStringLiteral("PEDIDOS"), QStringLiteral("TRANSP_NRO"))) != tipoNovo);
        QVERIFY_THROWS_EXCEPTION(DbError, p.executar(QStringLiteral("update PEDIDOS set TRANSP_NRO = '1 a 12'")));

        QVERIFY(p.colocar(QStringLiteral("202612150020.sql")));
        Atualizacao::Atualizador a;
        const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));
        QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612150020.sql")});
        QCOMPARE(p.valor(TipoDaColuna.arg(QStringLiteral("PEDIDOS"), QStringLiteral("TRANSP_NRO"))), tipoNovo);
        QCOMPARE(ordemDasColunas(p.db, QStringLiteral("PEDIDOS")), colunas);
        QCOMPARE(p.valor(QStringLiteral("select TRANSP_NRO from PEDIDOS where COD_PEDIDOS = 1")), QStringLiteral("12"));
        QCOMPARE(p.valor(QStringLiteral("select coalesce(TRANSP_NRO, 'nulo') from PEDIDOS where COD_PEDIDOS = 2")),
                 QStringLiteral("nulo"));
        p.executar(QStringLiteral("update PEDIDOS set TRANSP_NRO = '1 a 12' where COD_PEDIDOS = 1"));
        QCOMPARE(p.valor(QStringLiteral("select TRANSP_NRO from PEDIDOS where COD_PEDIDOS = 1")),
                 QStringLiteral("1 a 12"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }

    // The unit values of a database whose columns kept 4 decimals get the 10
    // a new database has, at their old place and with every stored value; a
    // run that stopped half-way (the copy made, or the old column already
    // dropped) is finished by the next one.
    void valoresUnitariosGanhamDezCasas_data()
    {
        QTest::addColumn<Interrupcao>("interrupcao");
        QTest::newRow("banco antigo") << Interrupcao::Nenhuma;
        QTest::newRow("parou depois de copiar") << Interrupcao::DepoisDeCopiar;
        QTest::newRow("parou depois de apagar") << Interrupcao::DepoisDeApagar;
    }
    void valoresUnitariosGanhamDezCasas()
    {
        QFETCH(Interrupcao, interrupcao);
        Programa p;
        for (const auto &[tabela, coluna] : ColunasValorUnitario) {
            const QString t = QLatin1String(tabela), c = QLatin1String(coluna);
            QCOMPARE(p.valor(EscalaDaColuna.arg(t, c)), QStringLiteral("10"));
            p.executar(QStringLiteral("alter table %1 drop %2").arg(t, c));
            p.executar(QStringLiteral("alter table %1 add %2 NUMERIC(18,4)").arg(t, c));
        }
        const QStringList ordemProdutos = ordemDasColunas(p.db, QStringLiteral("PRODUTOS"));
        const QStringList ordemItens = ordemDasColunas(p.db, QStringLiteral("PEDIDOS_ITENS"));
        p.executar(
            QStringLiteral("insert into PRODUTOS (COD_PRODUTOS, NOME, PRC_VENDA) values (7, 'Parafuso', 12345.6789)"));
        p.executar(
            QStringLiteral("insert into PEDIDOS_ITENS (COD_PEDIDOS_ITENS, PRC_VENDA, VALOR_UNIT_COM, VALOR_UNTRIB) "
                           "values (9, 0.1250, 0.1111, 99999999.9999)"));
        p.executar(
            QStringLiteral("insert into PEDIDOS_ITENS (COD_PEDIDOS_ITENS, PRC_VENDA, VALOR_UNIT_COM, VALOR_UNTRIB) "
                           "values (10, null, 1, 2)"));
        if (interrupcao != Interrupcao::Nenhuma) {
            // The first column as an earlier run left it.
            p.executar(QStringLiteral("alter table PRODUTOS add PRC_VENDA_10 NUMERIC(18,10)"));
            p.executar(QStringLiteral("update PRODUTOS set PRC_VENDA_10 = PRC_VENDA"));
            if (interrupcao == Interrupcao::DepoisDeApagar)
                p.executar(QStringLiteral("alter table PRODUTOS drop PRC_VENDA"));
        }

        QVERIFY(p.colocar(QStringLiteral("202612130002.sql")));
        Atualizacao::Atualizador a;
        const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));

        for (const auto &[tabela, coluna] : ColunasValorUnitario)
            QCOMPARE(p.valor(EscalaDaColuna.arg(QLatin1String(tabela), QLatin1String(coluna))), QStringLiteral("10"));
        QCOMPARE(ordemDasColunas(p.db, QStringLiteral("PRODUTOS")), ordemProdutos);
        QCOMPARE(ordemDasColunas(p.db, QStringLiteral("PEDIDOS_ITENS")), ordemItens);
        QCOMPARE(p.valor(QStringLiteral("select PRC_VENDA from PRODUTOS where COD_PRODUTOS = 7")),
                 QStringLiteral("12345.6789"));
        QCOMPARE(p.valor(QStringLiteral("select PRC_VENDA || '/' || VALOR_UNIT_COM || '/' || VALOR_UNTRIB "
                                        "from PEDIDOS_ITENS where COD_PEDIDOS_ITENS = 9")),
                 QStringLiteral("0.1250000000/0.1111000000/99999999.9999000000"));
        QCOMPARE(p.valor(QStringLiteral("select coalesce(PRC_VENDA, -1) || '/' || VALOR_UNIT_COM "
                                        "from PEDIDOS_ITENS where COD_PEDIDOS_ITENS = 10")),
                 QStringLiteral("-1.0000000000/1.0000000000"));
        p.executar(QStringLiteral("update PRODUTOS set PRC_VENDA = 0.1234567891 where COD_PRODUTOS = 7"));
        QCOMPARE(p.valor(QStringLiteral("select PRC_VENDA from PRODUTOS where COD_PRODUTOS = 7")),
                 QStringLiteral("0.1234567891"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }

    // A database made before invoices kept their contingency entry gets the
    // two columns a new database has (same type and width), whichever it
    // lacked; the invoices it holds keep their values, and a second run
    // changes nothing.
    void entradaEmContingencia_data()
    {
        QTest::addColumn<QStringList>("ausentes");
        QTest::newRow("banco antigo") << QStringList{QStringLiteral("DHCONT"), QStringLiteral("XJUST")};
        QTest::newRow("só a justificativa faltando") << QStringList{QStringLiteral("XJUST")};
    }
    void entradaEmContingencia()
    {
        QFETCH(QStringList, ausentes);
        const QStringList colunas{QStringLiteral("DHCONT"), QStringLiteral("XJUST")};
        Programa novo;
        QStringList tiposNovos;
        for (const QString &c : colunas)
            tiposNovos << novo.valor(TipoDaColuna.arg(QStringLiteral("PEDIDOS"), c));
        QVERIFY(!tiposNovos[0].isEmpty() && tiposNovos[1].startsWith(QStringLiteral("37/256/")));

        Programa p;
        for (const QString &c : ausentes)
            p.executar(QStringLiteral("alter table PEDIDOS drop %1").arg(c));
        p.executar(QStringLiteral("insert into PEDIDOS (COD_PEDIDOS, NUM_NF, TIPO_EMIS_NFE) values (7, '123', 2)"));
        for (const QString &c : ausentes)
            QCOMPARE(p.valor(TipoDaColuna.arg(QStringLiteral("PEDIDOS"), c)), QString());

        for (int vez = 1; vez <= 2; ++vez) {
            QVERIFY(p.colocar(QStringLiteral("202612140002.sql")));
            Atualizacao::Atualizador a;
            const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
            QVERIFY2(r.ok(), qPrintable(QStringLiteral("run %1: %2").arg(vez).arg(r.descricaoFalhas())));
            QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612140002.sql")});
            for (int k = 0; k < colunas.size(); ++k)
                QCOMPARE(p.valor(TipoDaColuna.arg(QStringLiteral("PEDIDOS"), colunas[k])), tiposNovos[k]);
        }
        QCOMPARE(p.valor(QStringLiteral("select NUM_NF || '/' || TIPO_EMIS_NFE || '/' || coalesce(XJUST, '<null>') "
                                        "from PEDIDOS where COD_PEDIDOS = 7")),
                 QStringLiteral("123/2/<null>"));
        const QString justificativa = QString(256, QLatin1Char('j'));
        p.executar(QStringLiteral("update PEDIDOS set DHCONT = '2026-12-13 09:30:00', XJUST = '%1' "
                                  "where COD_PEDIDOS = 7")
                       .arg(justificativa));
        QCOMPARE(p.valor(QStringLiteral("select XJUST from PEDIDOS where COD_PEDIDOS = 7")), justificativa);
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }

    // A database made when one counter of the settings file numbered every
    // issuer in homologation gets a counter per issuer and series, each
    // starting after the largest homologation number that issuer and series
    // used (on an invoice or in a voiding); other environments, numbers that
    // are not numbers and counters already further on do not count. A
    // second run changes nothing.
    void numeracaoHomologacaoPorEmitente()
    {
        Programa p;
        p.executar(QStringLiteral("drop table NUMERACAO_HOMOLOGACAO"));
        const char *linhas[] = {
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (1, '11.222.333/0001-81', '1', 2, '7')",
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (2, '11222333000181', '001', 2, '000000009')",
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (3, '11222333000181', '2', 2, '8')",
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (4, '12.345.678/0001-95', '1', 2, '10')",
            // Production, no number, a number that is not one: nothing.
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (5, '12.345.678/0001-95', '1', 1, '500')",
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (6, '12.345.678/0001-95', '1', 2, null)",
            "insert into PEDIDOS (COD_PEDIDOS, CNPJ_EMITENTE, SERIE_NF, TP_AMB, NUM_NF) "
            "values (7, '12.345.678/0001-95', '1', 2, '11A')",
            // A range voided in homologation counts up to its end.
            "insert into INUTILIZACAO_NF (CNPJ, SERIE_NF, TP_AMB, NUM_INI, NUM_FIN) "
            "values ('12345678000195', '1', 2, '11', '14')",
            "insert into INUTILIZACAO_NF (CNPJ, SERIE_NF, TP_AMB, NUM_INI, NUM_FIN) "
            "values ('12345678000195', '1', 1, '600', '700')",
        };
        for (const char *l : linhas)
            p.executar(QString::fromLatin1(l));
        const QString contadores =
            QStringLiteral("select list(CNPJ || '/' || SERIE || '=' || PROX_NF, ' ') from "
                           "(select CNPJ, SERIE, PROX_NF from NUMERACAO_HOMOLOGACAO order by CNPJ, SERIE)");
        for (int vez = 1; vez <= 2; ++vez) {
            QVERIFY(p.colocar(QStringLiteral("202612150040.sql")));
            Atualizacao::Atualizador a;
            const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
            QVERIFY2(r.ok(), qPrintable(QStringLiteral("run %1: %2").arg(vez).arg(r.descricaoFalhas())));
            QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612150040.sql")});
            const QStringList obtidos = p.valor(contadores).split(QLatin1Char(' '));
            QCOMPARE(QSet<QString>(obtidos.cbegin(), obtidos.cend()),
                     (QSet<QString>{QStringLiteral("11222333000181/1=10"), QStringLiteral("11222333000181/2=9"),
                                    QStringLiteral("12345678000195/1=15")}));
        }
        // A counter further on than the invoices is left as it is.
        p.executar(QStringLiteral("update NUMERACAO_HOMOLOGACAO set PROX_NF = 40 where SERIE = 2"));
        QVERIFY(p.colocar(QStringLiteral("202612150040.sql")));
        Atualizacao::Atualizador a;
        QVERIFY(a.ExecutarScripts(p.db, nullptr).ok());
        QCOMPARE(p.valor(QStringLiteral("select PROX_NF from NUMERACAO_HOMOLOGACAO where SERIE = 2")),
                 QStringLiteral("40"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }

    // A database made while the register searches kept a row-by-row change
    // log (the scripts that made it run first, on a database without it)
    // loses its triggers, tables and sequence and gets one change counter per
    // register, the stored rows kept; run twice, the scripts change nothing
    // more. A register written afterwards writes no change rows anywhere.
    // A log table still held by a connection (the statements of a workstation
    // running the version that read it) is emptied instead of dropped.
    void buscasContamMudancasPorCadastro_data()
    {
        QTest::addColumn<bool>("emUso");
        QTest::newRow("log free") << false;
        QTest::newRow("log held by a statement") << true;
    }

    void buscasContamMudancasPorCadastro()
    {
        QFETCH(bool, emUso);
        Programa p;
        for (const char *c : {"drop sequence GEN_BUSCAS_SINTEGRA_INFO", "drop sequence GEN_BUSCAS_CADASTRO",
                              "drop sequence GEN_BUSCAS_PRODUTOS"})
            p.executar(QString::fromLatin1(c));
        for (const char *c : {"insert into CADASTRO (CODCLI, TIPO, NOME) values (1000, 'C', 'Cliente Antigo')",
                              "insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA) values (1000, 'Régua', 'R1')",
                              "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE) values (1000, 'Nome')"})
            p.executar(QString::fromUtf8(c));
        const QStringList antigos = {QStringLiteral("202612130014.sql"), QStringLiteral("202612130015.sql")};
        for (const QString &s : antigos)
            QVERIFY(p.colocar(s));
        {
            Atualizacao::Atualizador a;
            const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
            QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));
        }
        // The log as it stood: rows written by its triggers.
        p.executar(QStringLiteral("update CADASTRO set NOME = 'Cliente Renomeado' where CODCLI = 1000"));
        // Read on this connection, the table is held by it from then on (its
        // statement kept); read on a connection of its own, it is not.
        const QString chaves = QStringLiteral("select count(*) from BUSCAS_CHAVE");
        if (emUso) {
            QCOMPARE(p.valor(chaves), QStringLiteral("1"));
        } else {
            IBDatabase outra;
            openEmbedded(outra, p.arquivo.path());
            QCOMPARE(firstValue(outra, chaves), QStringLiteral("1"));
        }

        const QString objetos = QStringLiteral(
            "select (select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in "
            "('SINTEGRA_INFO_BUSCAS', 'CADASTRO_BUSCAS', 'PRODUTOS_BUSCAS')) || '/' || "
            "(select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in ('BUSCAS_MUDANCA', 'BUSCAS_CHAVE')) || "
            "'/' || (select list(trim(RDB$GENERATOR_NAME), ',') from (select RDB$GENERATOR_NAME from RDB$GENERATORS "
            "where RDB$GENERATOR_NAME starting with 'GEN_BUSCAS' order by RDB$GENERATOR_NAME)) from RDB$DATABASE");
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(p.colocar(QStringLiteral("202612150120.sql")));
            Atualizacao::Atualizador a;
            const Atualizacao::ResultadoScripts r = a.ExecutarScripts(p.db, nullptr);
            QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));
            QCOMPARE(r.aplicados, QStringList{QStringLiteral("202612150120.sql")});
            QCOMPARE(p.valor(objetos),
                     emUso ? QStringLiteral("0/1/GEN_BUSCAS_CADASTRO,GEN_BUSCAS_PRODUTOS,GEN_BUSCAS_SINTEGRA_INFO")
                           : QStringLiteral("0/0/GEN_BUSCAS_CADASTRO,GEN_BUSCAS_PRODUTOS,GEN_BUSCAS_SINTEGRA_INFO"));
        }
        if (emUso)
            QCOMPARE(p.valor(QStringLiteral("select count(*) from BUSCAS_CHAVE")), QStringLiteral("0"));
        QCOMPARE(p.valor(QStringLiteral("select NOME from CADASTRO where CODCLI = 1000")),
                 QStringLiteral("Cliente Renomeado"));
        for (const char *c : {"update CADASTRO set NOME = 'Outro Nome' where CODCLI = 1000",
                              "delete from PRODUTOS where COD_PRODUTOS = 1000",
                              "update SINTEGRA_INFO set NOME_CONTRIBUINTE = 'Nova' where COD_SINTEGRA_INFO = 1000"})
            p.executar(QString::fromUtf8(c));
        QCOMPARE(p.valor(QStringLiteral("select gen_id(GEN_BUSCAS_CADASTRO, 0) from RDB$DATABASE")),
                 QStringLiteral("0"));
        // A new database has the counters and none of the log.
        Programa nova;
        QCOMPARE(nova.valor(objetos),
                 QStringLiteral("0/0/GEN_BUSCAS_CADASTRO,GEN_BUSCAS_PRODUTOS,GEN_BUSCAS_SINTEGRA_INFO"));
        QVERIFY(p.sd.d.unexpected().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScriptsBanco)
#include "tst_scriptsbanco.moc"
