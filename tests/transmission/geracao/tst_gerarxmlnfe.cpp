// The NF-e documents of the fixture invoices: element order and values
// against a golden file per invoice, the access key against ide, the key data
// stored in PEDIDOS, and validity against the official schemas once signed
// with a test certificate (alone and wrapped into enviNFe).

#include "CaminhoNFe.h"
#include "CenarioGeracao.h"
#include "nfe/NFe.h"
#include "platform/db/IBQuery.h"
#include "support/certs/TestCerts.h"
#include "support/xml/ElementTree.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/geracao/ChaveAcesso.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/GerarXmlNFe.h"
#include "transmission/geracao/Registro.h"
#include "transmission/geracao/Tratamentos.h"
#include "transmission/lote/LoteNFe.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const QString nfeNs = "http://www.portalfiscal.inf.br/nfe";

QString textoDe(const ElementTree &pai, const QString &nome)
{
    for (const ElementTree &filho : pai.children) {
        if (filho.name == nome)
            return filho.text;
    }
    return "<ausente>";
}

QString atributo(const ElementTree &e, const QString &nome)
{
    for (const auto &a : e.attributes) {
        if (a.first == nome)
            return a.second;
    }
    return {};
}

// The key rebuilt from the document's own ide and emit values.
QString chaveDoIde(const ElementTree &raiz)
{
    const ElementTree *ide = raiz.find("ide", nfeNs);
    const ElementTree *emitente = raiz.find("emit", nfeNs);
    if (!ide || !emitente)
        return {};
    QString documento = textoDe(*emitente, "CNPJ");
    if (documento == "<ausente>")
        documento = textoDe(*emitente, "CPF");
    const QString dhEmi = textoDe(*ide, "dhEmi");
    const QString semDigito =
        textoDe(*ide, "cUF") + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) + documento.rightJustified(14, '0') +
        textoDe(*ide, "mod") + textoDe(*ide, "serie").rightJustified(3, '0') +
        textoDe(*ide, "nNF").rightJustified(9, '0') + textoDe(*ide, "tpEmis") + textoDe(*ide, "cNF");
    return semDigito + textoDe(*ide, "cDV");
}

// Signs the file with a test certificate and checks it against the official
// schema: empty when both hold, else what failed.
QString assinadoForaDoEsquema(const QString &arquivo)
{
    TestCertStore loja({"empresa-a.pfx"});
    QString erro;
    if (!signWithFirstCertificate(arquivo, &erro))
        return erro;
    return schemaErrors(readAll(arquivo), sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd")).join('\n');
}

} // namespace

class TestGerarXmlNFe : public QObject {
    Q_OBJECT
private slots:
    void notasFixture_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("codPedidos");
        QTest::addColumn<QString>("numero");
        QTest::newRow("simple national, homologation") << "simples-homologacao" << 101 << "15";
        QTest::newRow("simple national, ST, billing, card") << "simples-st-cobranca" << 102 << "77";
        QTest::newRow("import, foreign recipient") << "importacao-estrangeiro" << 103 << "5000";
        QTest::newRow("normal regime, production numbering") << "normal-producao" << 104 << "2041";
    }
    void notasFixture()
    {
        QFETCH(QString, caso);
        QFETCH(int, codPedidos);
        QFETCH(QString, numero);
        CenarioGeracao cenario(caso);
        const QString nome = cenario.gerar(codPedidos);
        QVERIFY2(cenario.mensagens().isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        QCOMPARE(cenario.numeroNotaAtual, numero);
        const QString arquivo = cenario.arquivoGerado(nome);
        keepArtifact(arquivo, "tst_gerarxmlnfe/" + caso);
        const QByteArray gerado = readAll(arquivo);
        QVERIFY(gerado.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY2(!gerado.contains('\n') || gerado.indexOf('\n') == gerado.indexOf("?>") + 2,
                 "the document is written without indentation");

        // Golden file: element order and values.
        const QString esperado = arquivoFixture(caso + "/esperado.xml");
        if (qEnvironmentVariableIsSet("VO_ATUALIZAR_ESPERADOS"))
            QFile::copy(arquivo, esperado);
        const ElementTree arvore = parseElementTree(gerado);
        const QString diferenca = treeDifference(parseElementTree(readAll(esperado)), arvore);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));

        // The key agrees with ide, and PEDIDOS holds number, key, code and digit.
        const ElementTree *infNFe = arvore.find("infNFe", nfeNs);
        QVERIFY(infNFe);
        const QString chave = atributo(*infNFe, "Id").mid(3);
        QCOMPARE(chave.size(), 44);
        QCOMPARE(chave, chaveDoIde(arvore));
        QCOMPARE(CalcularDigitoChave(chave.left(43)), chave.right(1));
        // The file is named after number, day, key and environment.
        const ElementTree *ide = arvore.find("ide", nfeNs);
        QVERIFY(ide);
        const QString marca = "_" + chave + (textoDe(*ide, "tpAmb") == "2" ? "_homologacao" : "");
        QCOMPARE(nome, "NFe_" + numero + "_10042026" + marca + ".xml");
        auto coluna = [&](const char *c) {
            return cenario.banco.valor(QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(c).arg(codPedidos));
        };
        QCOMPARE(coluna("NUM_NF"), numero);
        QCOMPARE(coluna("CHAVE_NFE"), chave);
        QCOMPARE(coluna("COD_NF"), QString::number(cenario.fonte.valor));
        QCOMPARE(coluna("COD_DV"), chave.right(1));

        // Signed with a test certificate, the document and its batch are valid.
        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        TestCertStore loja({"empresa-a.pfx"});
        QString erro;
        QVERIFY2(signWithFirstCertificate(arquivo, &erro), qPrintable(erro));
        keepArtifact(arquivo, "tst_gerarxmlnfe/" + caso + "/assinados");
        const QStringList errosNFe =
            schemaErrors(readAll(arquivo), sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd"));
        QVERIFY2(errosNFe.isEmpty(), qPrintable(errosNFe.join('\n')));

        const QString pastaLote = cenario.pastaMes() + "/2.1 Lote";
        QDir().mkpath(pastaLote);
        QString lote;
        const IdentidadeDocumento identidade{chave, textoDe(*ide, "tpAmb") == "2" ? 2 : 1};
        GerarArquivoLote(numero, identidade, 7, cenario.pastaMes() + "/1. Assinar", pastaLote, nome, lote);
        QVERIFY2(!lote.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        QCOMPARE(lote, "NFeLote_7_NF_" + numero + "_10042026" + marca + ".xml");
        keepArtifact(pastaLote + "/" + lote, "tst_gerarxmlnfe/" + caso + "/lote");
        const QStringList errosLote = schemaErrors(readAll(pastaLote + "/" + lote),
                                                   sharedPath("schemas/PL_009p_NT2024_003_v1.03/enviNFe_v4.00.xsd"));
        QVERIFY2(errosLote.isEmpty(), qPrintable(errosLote.join('\n')));
    }

    // The emission forms: a contingency form the program issues carries its
    // entry time and justification in ide (after verProc, before NFref) and
    // in its key; a normal one never does, even with both kept on the
    // invoice; EPEC, the NFC-e's off-line form, the old SCAN and a
    // contingency form without its justification are refused before the
    // invoice takes a number.
    void formasDeEmissao_data()
    {
        QTest::addColumn<int>("tpEmis");
        QTest::addColumn<QString>("justificativa"); // XJUST as kept; empty for NULL
        QTest::addColumn<bool>("emitida");
        QTest::addColumn<QString>("motivo"); // a refusal's reason, when not emitida
        const QString kept = "Falha de comunicação com a SEFAZ autorizadora";
        QTest::newRow("1 normal, entry kept from before") << 1 << kept << true << "";
        QTest::newRow("2 FS-IA") << 2 << kept << true << "";
        QTest::newRow("5 FS-DA") << 5 << kept << true << "";
        QTest::newRow("6 SVC-AN") << 6 << kept << true << "";
        QTest::newRow("7 SVC-RS") << 7 << kept << true << "";
        QTest::newRow("4 EPEC") << 4 << kept << false
                                << "Forma de Emissão: o programa não emite em contingência EPEC (forma 4)";
        QTest::newRow("9 NFC-e off-line")
            << 9 << kept << false << "Forma de Emissão: a forma 9 (contingência off-line) é da NFC-e";
        QTest::newRow("3 SCAN") << 3 << kept << false << "Forma de Emissão: a forma 3 (SCAN) não é mais aceita";
        QTest::newRow("2 FS-IA without justification")
            << 2 << "" << false << "Falta a justificativa da contingência (de 15 a 256 caracteres).";
        QTest::newRow("6 SVC-AN, justification too short")
            << 6 << "Sem internet" << false << "A justificativa da contingência tem 12 caracteres";
    }
    void formasDeEmissao()
    {
        QFETCH(int, tpEmis);
        QFETCH(QString, justificativa);
        QFETCH(bool, emitida);
        QFETCH(QString, motivo);
        CenarioGeracao cenario("simples-homologacao");
        const QDateTime entrada(QDate(2026, 4, 9), QTime(8, 30, 15));
        {
            IBQuery q(cenario.banco.tr);
            q.setSQL("update PEDIDOS set TIPO_EMIS_NFE = :T, DHCONT = :D, XJUST = :J where COD_PEDIDOS = 101");
            q.ParamByName("T").AsInteger(tpEmis);
            q.ParamByName("D").AsDateTime(entrada);
            if (justificativa.isEmpty())
                q.ParamByName("J").Clear();
            else
                q.ParamByName("J").AsString(justificativa);
            q.ExecSQL();
            cenario.banco.tr.CommitRetaining();
        }
        const QString identidade = "select coalesce(NUM_NF, '') || '/' || coalesce(CHAVE_NFE, '') from PEDIDOS "
                                   "where COD_PEDIDOS = 101";
        const QString antes = cenario.banco.valor(identidade);
        const QString contadores = "select list(NUM_PROX_NF) from SINTEGRA_INFO";
        const QString contadoresAntes = cenario.banco.valor(contadores);
        const QString nome = cenario.gerar(101);
        if (!emitida) {
            QCOMPARE(nome, "");
            QCOMPARE(cenario.mensagens().size(), 1);
            const QString mensagem = cenario.mensagens().first();
            QVERIFY2(mensagem.contains("A nota do pedido 101") && mensagem.contains("não foi numerada") &&
                         mensagem.contains("\n" + motivo),
                     qPrintable(mensagem));
            QCOMPARE(cenario.banco.valor(identidade), antes);
            QCOMPARE(cenario.banco.valor(contadores), contadoresAntes);
            QCOMPARE(cenario.numeroNotaAtual, "");
            QVERIFY(QDir(cenario.pastaMes() + "/1. Assinar").entryList(QDir::Files).isEmpty());
            return;
        }
        QVERIFY2(cenario.mensagens().isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const QString arquivo = cenario.arquivoGerado(nome);
        const ElementTree arvore = parseElementTree(readAll(arquivo));
        const ElementTree *ide = arvore.find("ide", nfeNs);
        QVERIFY(ide);
        QCOMPARE(textoDe(*ide, "tpEmis"), QString::number(tpEmis));
        QCOMPARE(chaveDoIde(arvore).mid(34, 1), QString::number(tpEmis));
        QStringList ordem;
        for (const ElementTree &filho : ide->children)
            ordem << filho.name;
        const qsizetype depoisDeVerProc = ordem.indexOf("verProc") + 1;
        if (tpEmis == 1) {
            QVERIFY(!ordem.contains("dhCont") && !ordem.contains("xJust"));
        } else {
            QCOMPARE(ordem.mid(depoisDeVerProc, 3), (QStringList{"dhCont", "xJust", "NFref"}));
            QCOMPARE(textoDe(*ide, "dhCont"), Tratamento::dataHora(entrada));
            QVERIFY(textoDe(*ide, "dhCont").startsWith("2026-04-09T08:30:15"));
            QCOMPARE(textoDe(*ide, "xJust"), QString("Falha de comunicacao com a SEFAZ autorizadora"));
        }

        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        const QString falha = assinadoForaDoEsquema(arquivo);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
    }

    // The rows the generation reads find their columns by name whatever
    // statement they came from: the same literal names asked of rows of
    // statements with other column orders, alternately; names in another
    // letter case, from a text of their own and not in ASCII; a column one row
    // was given (definir) and the other rows do not have.
    void registrosPorNome()
    {
        BancoGeracao banco;
        const auto ler = [&](const char *sql) {
            IBQuery q(banco.tr);
            q.setSQL(QString::fromLatin1(sql));
            q.Open();
            return Registro::daConsulta(q);
        };
        std::vector<Registro> porCodigo = ler("select COD_UF_IBGE, DESC_UF from UF order by COD_UF_IBGE");
        std::vector<Registro> porSigla = ler("select DESC_UF, COD_UF_IBGE, DESC_UF as SIGLA, COD_UF_IBGE as "
                                             "NUMERO_ from UF order by COD_UF_IBGE");
        QVERIFY(porCodigo.size() > 2);
        QCOMPARE(porSigla.size(), porCodigo.size());
        const QString sigla0 = std::get<QString>(porCodigo[0].valor(QLatin1StringView("DESC_UF")));
        const QString sigla1 = std::get<QString>(porCodigo[1].valor(QLatin1StringView("DESC_UF")));
        QCOMPARE(sigla0.size(), 2);
        QVERIFY(sigla0 != sigla1);
        for (int volta = 0; volta < 2; ++volta) {
            for (size_t i = 0; i < porCodigo.size(); ++i) {
                const Registro &a = porCodigo[i];
                const Registro &b = porSigla[i];
                QCOMPARE(b.texto(QLatin1StringView("DESC_UF")), a.texto(QLatin1StringView("DESC_UF")));
                QCOMPARE(b.inteiro(QLatin1StringView("COD_UF_IBGE")), a.inteiro(QLatin1StringView("COD_UF_IBGE")));
                QCOMPARE(b.texto(u"desc_uf"), a.texto(QString("Desc_Uf")));
                QCOMPARE(b.texto(QLatin1StringView("SIGLA")), a.texto(QLatin1StringView("DESC_UF")));
                QVERIFY(!a.temColuna(QLatin1StringView("SIGLA")));
                QVERIFY(!a.temColuna(QString::fromUtf8("DESC_UFÇ")));
            }
        }
        // A name kept in one buffer that changes between the reads, to
        // another name of the same length.
        char nome[] = "DESC_UF";
        QCOMPARE(porCodigo.front().texto(QLatin1StringView(nome)), sigla0);
        QCOMPARE(porSigla.front().texto(QLatin1StringView(nome)), sigla0);
        std::memcpy(nome, "NUMERO_", 7);
        QVERIFY(!porCodigo.front().temColuna(QLatin1StringView(nome)));
        QCOMPARE(porSigla.front().inteiro(QLatin1StringView(nome)),
                 porCodigo.front().inteiro(QLatin1StringView("COD_UF_IBGE")));
        std::memcpy(nome, "numero_", 7);
        QCOMPARE(porSigla.front().texto(QLatin1StringView(nome)),
                 porSigla.front().texto(QLatin1StringView("COD_UF_IBGE")));

        Registro &primeiro = porCodigo.front();
        primeiro.definir(QLatin1StringView("EXTRA"), qint64(7));
        primeiro.definir(QLatin1StringView("desc_uf"), QString("XX"));
        QCOMPARE(primeiro.inteiro(QLatin1StringView("EXTRA")), 7);
        QCOMPARE(primeiro.texto(QLatin1StringView("DESC_UF")), QString("XX"));
        QCOMPARE(porCodigo[1].texto(QLatin1StringView("DESC_UF")), sigla1);
        QVERIFY(!porCodigo[1].temColuna(QLatin1StringView("EXTRA")));
        QVERIFY_THROWS_EXCEPTION(ErroGeracao, porCodigo[1].valor(QLatin1StringView("EXTRA")));
    }

    // What the authority asks beyond the schema, on variations of one
    // invoice: indIntermed with a sale not made in person, "SEM GTIN" for a
    // product without one, the whole bill (fat) with the installments in
    // due-date order, the state of a carrier typed with its registration.
    // Each document is checked against the official schema once signed; the
    // bytes kept for the signer are the tree's, with the invoice's final
    // number in nNF and in a bill numbered after it.
    void regrasDaAutoridade_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("esperados"); // "path=text" (CaminhoNFe.h)
        const QString upd = "update PEDIDOS set %1 where COD_PEDIDOS = 101;";
        const QString item = "update PEDIDOS_ITENS set %1 where COD_PEDIDOS_ITENS = %2;";
        for (const auto &[presenca, intermediador] :
             {std::pair{"1", "<ausente>"}, std::pair{"2", "0"}, std::pair{"3", "0"}, std::pair{"4", "0"},
              std::pair{"5", "<ausente>"}, std::pair{"9", "0"}}) {
            QTest::addRow("presence %s", presenca)
                << upd.arg(QString("INDPRESS = '%1'").arg(presenca))
                << QStringList{QString("ide/indPres=") + presenca, QString("ide/indIntermed=") + intermediador};
        }
        QTest::newRow("no GTIN: SEM GTIN in both")
            << item.arg("CEAN = null, CEANTRIB = ''").arg(1011)
            << QStringList{"det[1]/prod/cEAN=SEM GTIN", "det[1]/prod/cEANTrib=SEM GTIN", "det[2]/prod/cEAN=SEM GTIN",
                           "det[2]/prod/cEANTrib=SEM GTIN"};
        // Entered out of order; the bill numbered after the invoice (15, once numbered).
        const QString parcelas = "insert into COBRANCA_NFE (COD_COBRANCA_NFE, COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, "
                                 "VALOR, NUM_ITEM) values (%1, 101, '%2', '%3', %4, %1);";
        QTest::newRow("installments out of order")
            << parcelas.arg("901", "C", "2026-06-20", "50.33") + parcelas.arg("902", "A", "2026-04-20", "50.33") +
                   parcelas.arg("903", "B", "2026-05-20", "50.34")
            << QStringList{"cobr/fat/nFat=15",     "cobr/fat/vOrig=151.00",        "cobr/fat/vDesc=<ausente>",
                           "cobr/fat/vLiq=151.00", "cobr/dup[1]/nDup=001",         "cobr/dup[1]/dVenc=2026-04-20",
                           "cobr/dup[2]/nDup=002", "cobr/dup[2]/dVenc=2026-05-20", "cobr/dup[2]/vDup=50.34",
                           "cobr/dup[3]/nDup=003", "cobr/dup[3]/dVenc=2026-06-20", "cobr/dup[4]=<ausente>"};
        QTest::newRow("typed bill number and discount")
            << upd.arg("NUMERO_FATURA = ' FAT-9 ', VALOR_DESCONTO_FATURA = 1") +
                   parcelas.arg("901", "A", "2026-05-01", "150")
            << QStringList{"cobr/fat/nFat=FAT-9", "cobr/fat/vOrig=151.00", "cobr/fat/vDesc=1.00",
                           "cobr/fat/vLiq=150.00", "cobr/dup/vDup=150.00"};
        QTest::newRow("typed original: the net value is the original less the discount")
            << upd.arg("VALOR_ORIGINAL_FATURA = 200, VALOR_DESCONTO_FATURA = 49, VALOR_LIQUIDO_FATURA = 3")
            << QStringList{"cobr/fat/nFat=15", "cobr/fat/vOrig=200.00", "cobr/fat/vLiq=151.00", "cobr/dup=<ausente>"};
        // The whole invoice given as a discount: a total of 0.
        QTest::newRow("bill of an invoice of 0")
            << item.arg("VALOR_DESCONTO = SUBTOTAL, VALOR_OUTROS = 0").arg(1011) +
                   item.arg("VALOR_DESCONTO = SUBTOTAL, VALOR_OUTROS = 0").arg(1012) +
                   upd.arg("DESCONTO = 150.50, VALOR_TOTAL_OUTROS = 0, NUMERO_FATURA = 'F0', VALOR_TROCO = 0") +
                   "update FORMA_PAGAMENTO set VALOR_PAGTO = 0 where COD_PEDIDOS = 101;"
            << QStringList{"total/ICMSTot/vNF=0.00", "cobr/fat/nFat=F0", "cobr/fat/vOrig=0.00",
                           "cobr/fat/vDesc=<ausente>", "cobr/fat/vLiq=0.00"};
        QTest::newRow("carrier typed with its registration and state")
            << upd.arg("TRANSP_FRETE_CONTA = '0', TRANSP_NOME = 'Carreteiro', TRANSP_CNPJ_CPF = null, "
                       "TRANSP_IE = '110.042.490.114', TRANSP_UF = 'SP', TRANSP_ENDER = null")
            << QStringList{"transp/transporta/IE=110042490114", "transp/transporta/xEnder=<ausente>",
                           "transp/transporta/UF=SP"};
    }
    void regrasDaAutoridade()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, esperados);
        CenarioGeracao cenario("simples-homologacao");
        cenario.banco.executar(sql);
        const NFeGerada gerada = GerarNFe(cenario.banco.tr, 101, "4.00", cenario.pastaMes(), cenario.numeroNotaAtual);
        QVERIFY2(!gerada.nome.isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        QCOMPARE(cenario.numeroNotaAtual, "15");
        // The bytes the signer takes are the tree as it now stands.
        QCOMPARE(QString::fromUtf8(gerada.bytes), QString::fromUtf8(gerada.nfe->OwnerDocument()->SaveToXML()));
        const ElementTree arvore = parseElementTree(gerada.bytes);
        QCOMPARE(em(arvore, "ide/nNF"), "15");
        for (const QString &esperado : esperados) {
            const QString caminho = esperado.section('=', 0, 0);
            QVERIFY2(em(arvore, caminho) == esperado.section('=', 1), qPrintable(caminho + ": " + em(arvore, caminho)));
        }

        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        QVERIFY(GravarNFeGerada(gerada, &gerada.bytes));
        const QString arquivo = cenario.arquivoGerado(gerada.nome);
        const QString falha = assinadoForaDoEsquema(arquivo);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
    }

    // An address number that is no number ("S/N", the registers keep it as
    // typed) is written into nro as it stands, and the document stays valid.
    void numeroDoEnderecoComoDigitado()
    {
        CenarioGeracao cenario("simples-homologacao");
        cenario.banco.executar("update PEDIDOS set NRO_EMITENTE = 'S/N', NRO_DESTINATARIO = 'Km 5 S/N' "
                               "where COD_PEDIDOS = 101;"
                               "update SINTEGRA_INFO set NRO = 'S/N' where COD_SINTEGRA_INFO = 1;");
        const QString nome = cenario.gerar(101);
        QVERIFY2(cenario.mensagens().isEmpty(), qPrintable(cenario.mensagens().join('\n')));
        const QString arquivo = cenario.arquivoGerado(nome);
        const ElementTree arvore = parseElementTree(readAll(arquivo));
        const ElementTree *emitente = arvore.find("enderEmit", nfeNs);
        const ElementTree *destinatario = arvore.find("enderDest", nfeNs);
        QVERIFY(emitente && destinatario);
        QCOMPARE(textoDe(*emitente, "nro"), QString("S/N"));
        QCOMPARE(textoDe(*destinatario, "nro"), QString("Km 5 S/N"));

        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        const QString falha = assinadoForaDoEsquema(arquivo);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
    }
};

QTEST_GUILESS_MAIN(TestGerarXmlNFe)
#include "tst_gerarxmlnfe.moc"
