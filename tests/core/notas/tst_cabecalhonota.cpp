#include "core/notas/CabecalhoNota.h"
#include "core/notas/PartesNota.h"
#include "core/notas/PesquisasNota.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "support/db/TestDatabase.h"

#include <QtTest>

namespace {

// A database with one issuer (7) and one customer (5), as the registers keep them.
struct Banco {
    TestDatabaseFile arquivo;
    IBDatabase db;
    Banco()
    {
        openEmbedded(db, arquivo.path());
        executar("insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, LOGRADOURO, NRO, "
                 "COMPLEMENTO, BAIRRO, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, CEP, PAIS, COD_PAIS, PATH_ARQUIVOS) "
                 "values (7, 'Emitente Ltda', '11222333000181', 'Rua do Emitente', 120, 'Sala 2', 'Centro', "
                 "'Salvador', 2927408, 'BA', 29, '40000000', 'Brasil', 1058, '/dados/emitente/')");
        executar("insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, ENDERECO, NRO, REFERENCIA, BAIRRO, CIDADE, "
                 "COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS) values (5, 'C', 'Cliente SA', '99888777000166', "
                 "'Av. do Cliente', '55', 'Bloco B', 'Bairro C', 'Recife', 2611606, 'PE', 26, '50000000', "
                 "'Brasil', 1058)");
    }
    void executar(const QString &sql) { executeCommitted(db, sql); }
    // One value of the invoice, read in a transaction of its own.
    SqlValue valor(int cod, const QString &coluna)
    {
        IBTransaction t(&db);
        IBQuery q(t);
        q.setSQL(QStringLiteral("select %1 from PEDIDOS where COD_PEDIDOS = :C").arg(coluna));
        q.ParamByName("C").AsInteger(cod);
        q.Open();
        return q.IsEmpty() ? SqlValue() : q.Fields(0).Value();
    }
    QString texto(int cod, const QString &coluna) { return SqlText::toText(valor(cod, coluna)); }
    int contar(const QString &sql)
    {
        IBTransaction t(&db);
        IBQuery q(t);
        q.setSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

Notas::Gravacao novaNota()
{
    Notas::Gravacao g;
    g.codigoEmitente = 7;
    g.codigoCliente = 5;
    g.ambienteDestino = 1;
    CamposNota &p = g.pagina;
    p["MODELO_NF"] = QStringLiteral("55");
    p["SERIE_NF"] = QStringLiteral("1");
    p["DATAHORA_EMISSAO"] = QStringLiteral("04/09/201814:05:09");
    p["DATAHORA_SAIDAENTRADA"] = QStringLiteral("05/09/201808:00:00");
    p["TP_NF"] = qint64(1);
    p["TIPO_EMIS_NFE"] = qint64(1);
    p["INDPRESS"] = qint64(Notas::codigoPresenca(4));
    p["INDIE_DESTINATARIO"] = qint64(Notas::codigoIndicadorIE(3));
    p["TRANSP_FRETE_CONTA"] = qint64(Notas::codigoFrete(5));
    p["NATUREZA_OP"] = QStringLiteral("Venda");
    p["UF_EMITENTE_NFE"] = qint64(29);
    p["COD_MUNFG"] = qint64(2927408);
    p["NOME_EMITENTE"] = QStringLiteral("Emitente Ltda");
    p["CNPJ_EMITENTE"] = QStringLiteral("11222333000181");
    p["NOME_DESTINATARIO"] = QStringLiteral("Cliente SA");
    p["CNPJ_DESTINATARIO"] = QStringLiteral("99888777000166");
    p["TRANSP_QNT"] = QStringLiteral("3");
    p["TRANSP_NRO"] = QStringLiteral("1 a 12");     // text, as the document's nVol
    p["VALOR_TOTALPRODUTO"] = Decimal(12345678, 4); // 1234.5678
    p["VALOR_TOTALNF"] = Decimal(12345678, 4);
    p["NUM_NF"] = QStringLiteral("77"); // a new invoice writes no number
    p["INFADFISCO"] = QStringLiteral("fisco");
    return g;
}

} // namespace

class TestCabecalhoNota : public QObject {
    Q_OBJECT
private slots:
    void novaNotaCopiaOsCadastrosPorChave()
    {
        Banco b;
        const int cod = Notas::SalvarNota(b.db, novaNota(), PartesNota());
        QVERIFY(cod > 0);
        QCOMPARE(b.texto(cod, "NUM_NF"), QString());
        QCOMPARE(b.texto(cod, "INDPRESS"), QStringLiteral("9"));
        QCOMPARE(b.texto(cod, "INDIE_DESTINATARIO"), QStringLiteral("9"));
        QCOMPARE(b.texto(cod, "TRANSP_FRETE_CONTA"), QStringLiteral("9"));
        QCOMPARE(b.texto(cod, "VALOR_TOTALPRODUTO"), QStringLiteral("1234.57"));
        QCOMPARE(b.texto(cod, "VALOR_TOTALNF"), QStringLiteral("1234.57"));
        QCOMPARE(b.texto(cod, "DATAHORA_EMISSAO"), QStringLiteral("04/09/2018 14:05:09"));
        QCOMPARE(b.texto(cod, "TP_AMB"), QStringLiteral("2"));
        QCOMPARE(b.texto(cod, "TIPO_IMP_DANFE"), QStringLiteral("1"));
        QCOMPARE(b.texto(cod, "SITNFE"), QStringLiteral("0"));
        QCOMPARE(b.texto(cod, "SITUACAO_NF"), QStringLiteral("N"));
        QCOMPARE(b.texto(cod, "COD_EMITENTE"), QStringLiteral("7"));
        QCOMPARE(b.texto(cod, "COD_CLI_DESTINATARIO"), QStringLiteral("5"));
        // Address copies from the register rows.
        QCOMPARE(b.texto(cod, "ENDERECO_EMITENTE"), QStringLiteral("Rua do Emitente"));
        QCOMPARE(b.texto(cod, "NRO_EMITENTE"), QStringLiteral("120"));
        QCOMPARE(b.texto(cod, "COD_MUN_EMITENTE"), QStringLiteral("2927408"));
        QCOMPARE(b.texto(cod, "COMPLEMENTO_DESTINATARIO"), QStringLiteral("Bloco B"));
        QCOMPARE(b.texto(cod, "COD_MUN_DESTINATARIO"), QStringLiteral("2611606"));
        // No place set apart: a new invoice copies the parties' own.
        QCOMPARE(b.texto(cod, "END_RETIRADA_DIF"), QStringLiteral("0"));
        QCOMPARE(b.texto(cod, "CPFCNPJ_RETIRADA"), QStringLiteral("11222333000181"));
        QCOMPARE(b.texto(cod, "LOGRADOURO_RETIRADA"), QStringLiteral("Rua do Emitente"));
        QCOMPARE(b.texto(cod, "NUMERO_RETIRADA"), QStringLiteral("120"));
        QCOMPARE(b.texto(cod, "COD_UF_RETIRADA"), QStringLiteral("29"));
        QCOMPARE(b.texto(cod, "END_ENTREGA_DIF"), QStringLiteral("0"));
        QCOMPARE(b.texto(cod, "CPFCNPJ_ENTREGA"), QStringLiteral("99888777000166"));
        QCOMPARE(b.texto(cod, "MUN_ENTREGA"), QStringLiteral("Recife"));
        QCOMPARE(b.texto(cod, "COMPLEMENTO_ENTREGA"), QStringLiteral("Bloco B"));
        // A second invoice gets a key of its own.
        QCOMPARE(Notas::SalvarNota(b.db, novaNota(), PartesNota()), cod + 1);
    }

    // A register number that is no number ("S/N") reaches every copy of the
    // invoice as typed: the parties' addresses and the places they give.
    void numeroDoCadastroComoDigitado()
    {
        Banco b;
        b.executar(QStringLiteral("update SINTEGRA_INFO set NRO = 'S/N' where COD_SINTEGRA_INFO = 7"));
        b.executar(QStringLiteral("update CADASTRO set NRO = 'Km 5 S/N' where CODCLI = 5"));
        const int cod = Notas::SalvarNota(b.db, novaNota(), PartesNota());
        QCOMPARE(b.texto(cod, "NRO_EMITENTE"), QStringLiteral("S/N"));
        QCOMPARE(b.texto(cod, "NUMERO_RETIRADA"), QStringLiteral("S/N"));
        QCOMPARE(b.texto(cod, "NRO_DESTINATARIO"), QStringLiteral("Km 5 S/N"));
        QCOMPARE(b.texto(cod, "NUMERO_ENTREGA"), QStringLiteral("Km 5 S/N"));
    }

    void edicaoVoltaAoInicioDoFluxo()
    {
        Banco b;
        const int cod = Notas::SalvarNota(b.db, novaNota(), PartesNota());
        b.executar(
            QStringLiteral("update PEDIDOS set SITNFE = 4, STATUS = -1, SITUACAO_NF = 'S' where COD_PEDIDOS = %1")
                .arg(cod));
        Notas::Gravacao g = novaNota();
        g.nova = false;
        g.codPedidos = cod;
        g.entregaDiferente = true;
        g.pagina["CPFCNPJ_ENTREGA"] = QStringLiteral("12345678909");
        g.pagina["LOGRADOURO_ENTREGA"] = QStringLiteral("Rua da Entrega");
        g.pagina["COD_MUN_ENTREGA"] = qint64(2611606);
        QCOMPARE(Notas::SalvarNota(b.db, g, PartesNota()), cod);
        QCOMPARE(b.texto(cod, "SITNFE"), QStringLiteral("0"));
        QCOMPARE(b.texto(cod, "SITUACAO_NF"), QStringLiteral("N"));
        QCOMPARE(b.texto(cod, "STATUS"), QStringLiteral("-1"));
        QCOMPARE(b.texto(cod, "NUM_NF"), QStringLiteral("77"));
        QCOMPARE(b.texto(cod, "VALOR_TOTALPRODUTO"), QStringLiteral("1234.568")); // unrounded (to the column)
        QCOMPARE(b.texto(cod, "TIPO_IMP_DANFE"), QStringLiteral("1"));
        // Unticked pick-up on an edit: cleared; ticked delivery: from the page.
        QCOMPARE(b.texto(cod, "CPFCNPJ_RETIRADA"), QString());
        QCOMPARE(b.texto(cod, "COD_MUN_RETIRADA"), QStringLiteral("0"));
        QCOMPARE(b.texto(cod, "END_ENTREGA_DIF"), QStringLiteral("1"));
        QCOMPARE(b.texto(cod, "LOGRADOURO_ENTREGA"), QStringLiteral("Rua da Entrega"));
        QCOMPARE(b.texto(cod, "CPFCNPJ_ENTREGA"), QStringLiteral("12345678909"));

        // The load shows the delivery place, with its own codes, in the customer's address group.
        IBTransaction t(&b.db);
        IBQuery SqlPesqPedidos(t);
        const CamposNota c = Notas::carregarCabecalho(SqlPesqPedidos, cod);
        QCOMPARE(SqlText::toText(c.value("LOGRADOURO_ENTREGA")), QStringLiteral("Rua da Entrega"));
        QCOMPARE(SqlText::toText(c.value("COD_MUN_ENTREGA")), QStringLiteral("2611606"));
        QCOMPARE(SqlText::toText(c.value("ENDERECO_DESTINATARIO")), QStringLiteral("Av. do Cliente"));
        // The pick-up group shows the issuer's own copy.
        QCOMPARE(SqlText::toText(c.value("LOGRADOURO_RETIRADA")), QStringLiteral("Rua do Emitente"));
        QCOMPARE(SqlText::toText(c.value("COD_UF_RETIRADA")), QStringLiteral("29"));
        QVERIFY(SqlPesqPedidos.Active());
        QCOMPARE(SqlPesqPedidos.FieldByName("COD_PEDIDOS").AsInteger(), cod);
        QCOMPARE(Notas::pastaArquivosDoEmitente(t, 7, QString()), QStringLiteral("/dados/emitente/"));
        QCOMPARE(Notas::pastaArquivosDoEmitente(t, 99, QStringLiteral("11222333000181")),
                 QStringLiteral("/dados/emitente/"));
        QCOMPARE(Notas::pastaArquivosDoEmitente(t, 99, QStringLiteral("0")), QString());
    }

    // Whatever statement of a save fails, nothing of the save stays.
    void falhaDesfazTudo_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("data digitada errada") << "data";
        QTest::newRow("quantidade com letras") << "quantidade";
        QTest::newRow("cliente desconhecido") << "cliente";
        QTest::newRow("parte filha recusada") << "parte";
        QTest::newRow("restrição no banco") << "gatilho";
        QTest::newRow("edição recusada") << "edicao";
    }
    void falhaDesfazTudo()
    {
        QFETCH(QString, caso);
        Banco b;
        const int existente = Notas::SalvarNota(b.db, novaNota(), PartesNota());
        Notas::Gravacao g = novaNota();
        PartesNota partes;
        int chaveVista = 0;
        partes.registrar({QStringLiteral("itens"),
                          [&](IBTransaction &t, int cod, bool) {
                              chaveVista = cod;
                              IBQuery q(t);
                              q.setSQL("insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM) values (:C, 1)");
                              q.ParamByName("C").AsInteger(cod);
                              q.ExecSQL();
                              if (caso == QLatin1String("parte"))
                                  throw DbError(DbError::Kind::Statement, QStringLiteral("parte recusada"));
                          },
                          {}});
        if (caso == QLatin1String("data"))
            g.pagina["DATAHORA_EMISSAO"] = QStringLiteral("  /  /    14:05:09");
        if (caso == QLatin1String("quantidade"))
            g.pagina["TRANSP_QNT"] = QStringLiteral("3a");
        if (caso == QLatin1String("cliente"))
            g.codigoCliente = 404;
        if (caso == QLatin1String("gatilho") || caso == QLatin1String("edicao")) {
            b.executar("create exception RECUSA 'Item recusado pelo banco'");
            b.executar("create trigger RECUSA_ITEM for PEDIDOS_ITENS before insert as begin "
                       "if (new.NUM_ITEM = 1) then exception RECUSA; end");
        }
        if (caso == QLatin1String("edicao")) {
            g.nova = false;
            g.codPedidos = existente;
            g.pagina["NATUREZA_OP"] = QStringLiteral("Outra");
        }
        const int antes = b.contar("select count(*) from PEDIDOS");
        bool falhou = false;
        try {
            Notas::SalvarNota(b.db, g, partes);
        } catch (const std::exception &e) {
            falhou = true;
            QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
        }
        QVERIFY(falhou);
        QCOMPARE(b.contar("select count(*) from PEDIDOS"), antes);
        QCOMPARE(b.contar("select count(*) from PEDIDOS_ITENS"), 0);
        QCOMPARE(b.texto(existente, "NATUREZA_OP"), QStringLiteral("Venda"));
        if (caso == QLatin1String("parte") || caso == QLatin1String("gatilho"))
            QVERIFY(chaveVista > existente); // the part got the new key
    }

    void pesquisas()
    {
        Banco b;
        const int cod = Notas::SalvarNota(b.db, novaNota(), PartesNota());
        b.executar(QStringLiteral("update PEDIDOS set NUM_NF = '112', DATAHORA_AUTORIZACAO = '04/09/2018 10:00:00' "
                                  "where COD_PEDIDOS = %1")
                       .arg(cod));
        const int outra = Notas::SalvarNota(b.db, novaNota(), PartesNota());
        b.executar(QStringLiteral("update PEDIDOS set NUM_NF = '20', DATAHORA_AUTORIZACAO = '09/04/2018 10:00:00' "
                                  "where COD_PEDIDOS = %1")
                       .arg(outra));
        IBTransaction t(&b.db);
        IBQuery q(t);
        const auto chaves = [&] {
            QList<int> r;
            for (q.First(); !q.Eof(); q.Next())
                r << q.FieldByName("COD_PEDIDOS").AsInteger();
            return r;
        };
        Notas::filtrarNotas(q, Notas::FiltroNotas::Numero, QStringLiteral("12"));
        QCOMPARE(chaves(), QList<int>{cod});
        Notas::filtrarNotas(q, Notas::FiltroNotas::Data, QString(), QDate(2018, 9, 4));
        QCOMPARE(chaves(), QList<int>{cod});
        Notas::filtrarNotas(q, Notas::FiltroNotas::Destinatario, QStringLiteral("cliente"));
        QCOMPARE(chaves().size(), 2);
        Notas::listarTodas(q);
        QCOMPARE(chaves().size(), 2);

        Notas::posicionarCliente(q, 5);
        QCOMPARE(q.FieldByName("NOME").AsString(), QStringLiteral("Cliente SA"));
        Notas::posicionarEmitente(q, 7);
        QCOMPARE(q.FieldByName("CGC").AsString(), QStringLiteral("11222333000181"));
        Notas::PesquisaClienteNFE(q, QStringLiteral("nada disso"));
        QVERIFY(q.IsEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCabecalhoNota)
#include "tst_cabecalhonota.moc"
