// The readers that take an NF-e file from outside, without a database: the
// import's reading (LerImportacaoNFe) and the DANFE's reading of the document
// (MontarParametrosDanfe), over every public sample and over hostile files.
// Small and quick on purpose, so that the sanitizer run of CI takes it: each
// file either reads with the key it carries or is refused with the reader's
// own error, never anything else.

#include "importacao/ImportacaoNFe.h"
#include "nfe/NFe.h"
#include "platform/xml/XmlNode.h"
#include "printing/danfe/FormatosDanfe.h"
#include "printing/danfe/ParametrosDanfe.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The 44 digits of the infNFe Id in the file's text, empty when there is none.
QString chaveDoTexto(const QByteArray &xml)
{
    static const QRegularExpression id(QStringLiteral("<infNFe[^>]*\\bId=\"NFe(\\d{44})\""));
    return id.match(QString::fromUtf8(xml)).captured(1);
}

// The name of the file's root element.
QString raizDoTexto(const QByteArray &xml)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    return QString();
}

QByteArray aninhado(int niveis)
{
    QByteArray xml = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\">";
    xml.reserve(xml.size() + niveis * 8 + 64);
    for (int i = 0; i < niveis; ++i)
        xml += "<a>";
    for (int i = 0; i < niveis; ++i)
        xml += "</a>";
    return xml + "</infNFe></NFe>";
}

} // namespace

class TestLeituraAmostras : public QObject {
    Q_OBJECT

private slots:
    void amostras_data()
    {
        QTest::addColumn<QString>("arquivo");
        const QString pasta = sharedPath(QStringLiteral("samples/nfe"));
        if (pasta.isEmpty())
            return;
        const QStringList nomes = QDir(pasta).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        for (const QString &nome : nomes)
            QTest::newRow(qPrintable(nome)) << QDir(pasta).filePath(nome);
    }
    void amostras()
    {
        VO_SKIP_WITHOUT_SHARED("samples/nfe");
        QFETCH(QString, arquivo);
        const QByteArray texto = readAll(arquivo);
        const QString chave = chaveDoTexto(texto);
        // What the model and the DANFE open: an NF-e, bare or in its distribution file.
        const QString raiz = raizDoTexto(texto);
        const bool documentoNFe = raiz == QLatin1String("NFe") || raiz == QLatin1String("nfeProc");

        try {
            const ImportacaoNFe lida = LerImportacaoNFe(arquivo);
            QCOMPARE(lida.chave, chave);
            QVERIFY(!lida.itens.empty() || !lida.recusados.isEmpty());
        } catch (const ErroImportacao &e) {
            QVERIFY2(!e.mensagem().isEmpty(), "a refusal without a reason");
        }

        std::shared_ptr<IXMLTNFe> nfe;
        try {
            nfe = AbrirDocumentoNFe(arquivo);
            QVERIFY(documentoNFe);
        } catch (const XmlError &e) {
            QVERIFY2(!documentoNFe, qPrintable(QStringLiteral("an NF-e refused by the model: ") + e.what()));
            return;
        }
        try {
            const ParametrosDanfe danfe = MontarParametrosDanfe(nfe, QString(), QStringLiteral("PROT"));
            QCOMPARE(danfe.parametros.value(QStringLiteral("barra_chave_acesso")), chave);
            QVERIFY(danfe.itens > 0);
        } catch (const ErroDanfe &e) {
            QVERIFY2(!QString::fromUtf8(e.what()).isEmpty(), "a refusal without a reason");
        }
    }

    // Files no NF-e program writes: each refused by both readers with their
    // own error, whatever it says.
    void arquivosHostis_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        const QByteArray nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                               "Id=\"NFe35260412345678000195550010000000011000000015\"><ide><cUF>35</cUF>"
                               "</ide></infNFe></NFe>";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << nfe.left(nfe.size() / 2);
        QTest::newRow("NUL byte") << QByteArray(nfe).insert(40, '\0');
        QTest::newRow("invalid UTF-8") << QByteArray(nfe).replace("<cUF>", "<cUF>\xff\xfe");
        QTest::newRow("DOCTYPE with entities")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;\">]>") +
                   nfe;
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>") +
                   QByteArray(nfe).replace("<cUF>35", "<cUF>&x;");
        QTest::newRow("100,000 levels deep") << aninhado(100000);
        QTest::newRow("wrong root") << QByteArray("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>");
        QTest::newRow("nfeProc with two NFe")
            << "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe + nfe + "</nfeProc>";
    }
    void arquivosHostis()
    {
        QFETCH(QByteArray, conteudo);
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("hostil.xml"));
        QVERIFY(writeAll(arquivo, conteudo));

        try {
            LerImportacaoNFe(arquivo);
            QFAIL("the import read the file");
        } catch (const ErroImportacao &e) {
            QVERIFY2(!e.mensagem().isEmpty(), "a refusal without a reason");
        }

        std::shared_ptr<IXMLTNFe> nfe;
        try {
            nfe = AbrirDocumentoNFe(arquivo);
        } catch (const XmlError &) {
            return;
        }
        // What the model opens (a wrong tree under a right root) the DANFE
        // refuses or shows without a key; it never reads past the document.
        try {
            const ParametrosDanfe danfe = MontarParametrosDanfe(nfe, QString(), QString());
            QVERIFY(danfe.itens == 0);
        } catch (const ErroDanfe &) {
        }
    }
};

QTEST_GUILESS_MAIN(TestLeituraAmostras)
#include "tst_leituraamostras.moc"
