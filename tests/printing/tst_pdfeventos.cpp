// The printed correction letter and cancellation: events registered against
// the local double, rendered from their rows and replies, read back with pdftotext.
#include "../transmission/eventos/CenarioEventos.h"

#include "LeitorPdf.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "printing/eventos/GerarPdfEventos.h"
#include "support/TestEnv.h"
#include "transmission/eventos/CartaCancelamento.h"

#include <QtTest>

namespace {

const QString Carta1 = "Onde se le Rua das Flores leia-se Rua das Palmeiras.";
const QString Carta2 = "Complemento do endereco: Loja 2, fundos.";
const QString Justificativa = "Pedido cancelado pelo cliente antes da saida.";

class Gravador final : public ReportOutput {
public:
    void show(const ReportDocument &d) override { titulos << d.title(); }
    QStringList titulos;
};

void copiarLayouts(const QString &pasta)
{
    for (const char *nome : {"CartaCorrecao.rav", "Cancelamento.rav"}) {
        const QString destino = QDir(pasta).filePath(QString::fromLatin1(nome));
        QFile::remove(destino);
        QVERIFY(QFile::copy(sourceDir() + "/resources/reports/" + nome, destino));
    }
}

QString plano(const QString &s)
{
    return s.simplified();
}

} // namespace

class TestPdfEventos : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;
    Gravador m_gravador;

private slots:
    void initTestCase()
    {
        m_sefaz = std::make_unique<SefazDouble>();
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
        installReportOutput(&m_gravador);
    }
    void cleanupTestCase()
    {
        installReportOutput(nullptr);
        m_sefaz.reset();
    }

    void cartasECancelamento()
    {
        VO_SKIP_WITHOUT_PDF_TOOLS();
        CenarioEventos c(*m_sefaz);
        copiarLayouts(c.amb.programa.path());
        const ResultadoEvento r1 = CartaCorrecao(c.banco.tr, 501, Carta1, c.pastaArquivos());
        const ResultadoEvento r2 = CartaCorrecao(c.banco.tr, 501, Carta2, c.pastaArquivos());
        const ResultadoEvento r3 = Cancelamento(c.banco.tr, 501, Justificativa, c.pastaArquivos());
        QVERIFY(r1.registrado && r2.registrado && r3.registrado);
        c.sql("update PEDIDOS set NOME_EMITENTE = 'Empresa A Ltda', ENDERECO_EMITENTE = 'Rua das Flores', "
              "NRO_EMITENTE = '120', BAIRRO_EMITENTE = 'Centro', CIDADE_EMITENTE = 'Sao Paulo', UF_EMITENTE = 'SP', "
              "CEP_EMITENTE = '01001-000', UF_EMITENTE_NFE = 35 where COD_PEDIDOS = 501;");

        // The first letter printed after the second: its own sequence, text and protocol.
        QCOMPARE(GerarPdfCartaCorrecao(c.banco.tr, r1.codEventoNfe, c.pastaArquivos(), QString()), QString());
        const QString pdf1 =
            c.pastaMes("CartaCorrecao/Carta_PDF/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".pdf");
        QCOMPARE(paginasPdf(pdf1), 1);
        const QString t1 = plano(textoPdf(pdf1));
        for (const QString &esperado :
             {QString("CARTA DE CORREÇÃO ELETRÔNICA"), Carta1, QString("110110 - Carta de Correção"), r1.nProt,
              QString("2 - Homologação"), QString("135 - Evento registrado e vinculado a NF-e"),
              QString("12.345.678/0001-95"), QString("35 - "), QString("ID110110") + c.chave + "01", c.chave,
              QString("Empresa A Ltda"), QString("Rua das Flores, 120"),
              QString("A Carta de Correcao e disciplinada pelo paragrafo 1o-A")})
            QVERIFY2(t1.contains(esperado), qPrintable(esperado + " not in: " + t1));
        QVERIFY(!t1.contains(Carta2));
        QVERIFY(!t1.contains(r2.nProt));

        QCOMPARE(GerarPdfCartaCorrecao(c.banco.tr, r2.codEventoNfe, c.pastaArquivos(), QString()), QString());
        const QString t2 = plano(
            textoPdf(c.pastaMes("CartaCorrecao/Carta_PDF/CCe_NF_77_" + c.amb.hoje() + "_2" + c.marca() + ".pdf")));
        QVERIFY(t2.contains(Carta2));
        QVERIFY(t2.contains(r2.nProt));
        QVERIFY(t2.contains("136 - Evento registrado, mas nao vinculado a NF-e") || t2.contains("135 - "));

        QCOMPARE(GerarPdfCancelamento(c.banco.tr, r3.codEventoNfe, c.pastaArquivos(), QString()), QString());
        const QString pdf3 =
            c.pastaMes("Cancelamento/Cancelamento_PDF/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".pdf");
        const QString t3 = plano(textoPdf(pdf3));
        for (const QString &esperado :
             {Justificativa, QString("110111 - Cancelamento"), r3.nProt, QString("ID110111") + c.chave + "01"})
            QVERIFY2(t3.contains(esperado), qPrintable(esperado + " not in: " + t3));
        QCOMPARE(m_gravador.titulos.size(), 3);
        // No word below the 6 pt the DANFE's manual asks of labels and contents.
        for (const QString &pdf : {pdf1, pdf3}) {
            const QStringList pequenas = palavrasAbaixoDoMinimo(pdf);
            QVERIFY2(pequenas.isEmpty(), qPrintable(pdf + ":\n" + pequenas.mid(0, 10).join("\n")));
        }
        c.guardarArtefatos("tst_pdfeventos/cartasECancelamento");

        // Printed in a later month: that month's folder.
        c.amb.relogio.set(c.amb.relogio.now().addMonths(1));
        QCOMPARE(GerarPdfCancelamento(c.banco.tr, r3.codEventoNfe, c.pastaArquivos(), QString()), QString());
        QVERIFY(QFileInfo::exists(c.pastaArquivos() + "/" + c.amb.relogio.now().toString("MMyyyy") +
                                  "/Cancelamento/Cancelamento_PDF/CCe_NF_77_" +
                                  c.amb.relogio.now().addMonths(-1).toString("ddMMyyyy") + "_1" + c.marca() + ".pdf"));

        // The command: an issuer without a logo prints without a word (its
        // register page said it at the save) and the PDF is made all the same.
        c.amb.dialogos.d.clear();
        QCOMPARE(ImprimirCarta(c.banco.tr, r1.codEventoNfe, c.pastaArquivos()), QString());
        QCOMPARE(c.amb.dialogos.d.texts(), QStringList{});
        c.amb.dialogos.d.clear();
        QCOMPARE(ImprimirCancelamento(c.banco.tr, 501, c.pastaArquivos()), QString());
        QCOMPARE(c.amb.dialogos.d.texts(), QStringList{});
    }

    void falhas()
    {
        CenarioEventos c(*m_sefaz);
        copiarLayouts(c.amb.programa.path());
        const ResultadoEvento r = CartaCorrecao(c.banco.tr, 501, Carta1, c.pastaArquivos());
        QVERIFY(r.registrado);
        // A detailed reply (request envelope, then the response) prints like a short one.
        const QString retorno =
            c.pastaMes("CartaCorrecao/4. Retorno/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".xml");
        QByteArray detalhado = readAll(retorno);
        detalhado.insert(3, "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:soap12="
                            "\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><x/></soap12:Body>"
                            "</soap12:Envelope>\r\n");
        QFile f(retorno);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(detalhado);
        f.close();
        QCOMPARE(GerarPdfCartaCorrecao(c.banco.tr, r.codEventoNfe, c.pastaArquivos(), QString()), QString());

        QFile::remove(c.amb.programa.file("CartaCorrecao.rav"));
        QCOMPARE(GerarPdfCartaCorrecao(c.banco.tr, r.codEventoNfe, c.pastaArquivos(), QString()),
                 "-3 ERRO: Arquivo CartaCorrecao.rav inexistente. Verifique.");
        QFile::remove(retorno);
        QCOMPARE(GerarPdfCartaCorrecao(c.banco.tr, r.codEventoNfe, c.pastaArquivos(), QString()),
                 "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: " + retorno);
        c.amb.dialogos.d.clear();
        QCOMPARE(ImprimirCarta(c.banco.tr, r.codEventoNfe, c.pastaArquivos()),
                 "Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");
        QCOMPARE(GerarPdfCancelamento(c.banco.tr, 99999, c.pastaArquivos(), QString()).left(9), "-1 ERRO: ");
    }

    // Every font a correction letter and a cancellation embed is a
    // well-formed TrueType file, as the browsers' font checker reads it.
    void fontesAceitasPeloOts()
    {
        VO_SKIP_WITHOUT_PDF_TOOLS();
        VO_SKIP_WITHOUT_OTS();
        CenarioEventos c(*m_sefaz);
        copiarLayouts(c.amb.programa.path());
        const ResultadoEvento r1 = CartaCorrecao(c.banco.tr, 501, Carta1, c.pastaArquivos());
        const ResultadoEvento r2 = Cancelamento(c.banco.tr, 501, Justificativa, c.pastaArquivos());
        QVERIFY(r1.registrado && r2.registrado);
        QCOMPARE(GerarPdfCartaCorrecao(c.banco.tr, r1.codEventoNfe, c.pastaArquivos(), QString()), QString());
        QCOMPARE(GerarPdfCancelamento(c.banco.tr, r2.codEventoNfe, c.pastaArquivos(), QString()), QString());
        const QString pdfCarta =
            c.pastaMes("CartaCorrecao/Carta_PDF/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".pdf");
        const QString pdfCancelamento =
            c.pastaMes("Cancelamento/Cancelamento_PDF/CCe_NF_77_" + c.amb.hoje() + "_1" + c.marca() + ".pdf");
        const QString texto = plano(textoPdf(pdfCarta));
        for (const QString &trecho : {QString("CARTA DE CORREÇÃO ELETRÔNICA"), QString("ÓRGÃO DE RECEPÇÃO"), Carta1})
            QVERIFY2(texto.contains(trecho), qPrintable(trecho + " not in: " + texto));
        for (const QString &pdf : {pdfCarta, pdfCancelamento}) {
            const QStringList recusas = fontesRecusadasPeloOts(pdf);
            QVERIFY2(recusas.isEmpty(), qPrintable(pdf + ":\n" + recusas.join("\n")));
        }
        c.guardarArtefatos("tst_pdfeventos/fontesAceitasPeloOts");
    }
};

QTEST_MAIN(TestPdfEventos)
#include "tst_pdfeventos.moc"
