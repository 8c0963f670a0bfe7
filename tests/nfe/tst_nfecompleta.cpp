// Complete NF-e documents built through the bindings, every row filled in
// table order: each validates against the official schema except for its
// missing signature, validates fully once signed, and reads back through the
// bindings with the values written. Together the cases fill every row of
// every class of the model.

#include "PreenchimentoGenerico.h"

#include "nfe/NFe.h"
#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/xml/BindingWalk.h"
#include "support/xml/ElementTree.h"
#include "support/xml/XmlSchemaCheck.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString esquema = QStringLiteral("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");

// The case's document; a row the filler has no value for fails the test by name.
std::shared_ptr<IXMLTNFe> construir(const CasoNFe &caso, CoberturaLinhas *cobertura = nullptr)
{
    try {
        return construirNFe(caso, cobertura);
    } catch (const std::exception &error) {
        QTest::qFail(error.what(), __FILE__, __LINE__);
        return nullptr;
    }
}

bool soFaltaAssinatura(const QStringList &errors)
{
    return errors.size() == 1 && errors.first().contains("Missing child element") &&
           errors.first().contains("{http://www.w3.org/2000/09/xmldsig#}Signature");
}

} // namespace

class TestNFeCompleta : public QObject {
    Q_OBJECT

private slots:
    void casos_data();
    void casos();
    void casosPreenchemTodasAsLinhas();
};

void TestNFeCompleta::casos_data()
{
    QTest::addColumn<int>("indice");
    const QList<CasoNFe> casos = casosNFe();
    for (int i = 0; i < casos.size(); ++i)
        QTest::newRow(qPrintable(casos.at(i).nome)) << i;
}

void TestNFeCompleta::casos()
{
    QFETCH(int, indice);
    VO_SKIP_WITHOUT_SHARED(esquema);
    const QString xsd = sharedPath(esquema);

    auto nfe = construir(casosNFe().at(indice));
    if (!nfe)
        return;
    QTemporaryDir dir;
    const QString file = dir.filePath("nfe.xml");
    nfe->OwnerDocument()->SaveToFile(file);
    keepArtifact(file, QStringLiteral("tst_nfecompleta/%1").arg(indice));
    const QByteArray written = readAll(file);

    const QStringList errors = schemaErrors(written, xsd);
    QVERIFY2(soFaltaAssinatura(errors), qPrintable(errors.join('\n')));

    // Read back through the bindings: every element reachable, every value the one written.
    const ElementTree tree = parseElementTree(written);
    auto reopened = AbrirDocumentoNFe(file);
    const QStringList faults = walkThroughBindings(tree, reopened);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    const ElementTree afterReading = parseElementTree(reopened->OwnerDocument()->SaveToXML());
    QCOMPARE(treeDifference(tree, afterReading), QString());

    // Signed, the same document validates fully.
    TestCertStore store({"empresa-a.pfx"});
    CertStore certs;
    QString error;
    const auto key = certs.material(0, &error);
    QVERIFY2(key, qPrintable(error));
    XmlSigner signer;
    QVERIFY2(signer.load(file) && signer.selectElement(signedDocumentKinds()) && signer.sign(*key) && signer.save(file),
             qPrintable(signer.error()));
    const QStringList signedErrors = schemaErrors(readAll(file), xsd);
    QVERIFY2(signedErrors.isEmpty(), qPrintable(signedErrors.join('\n')));
    QVERIFY(AbrirDocumentoNFe(file)->Get_Signature()->Get_SignatureValue()->Text().size() > 0);
}

void TestNFeCompleta::casosPreenchemTodasAsLinhas()
{
    CoberturaLinhas cobertura;
    for (const CasoNFe &caso : casosNFe()) {
        if (!construir(caso, &cobertura))
            return;
    }
    QSet<QString> vazias = cobertura.encontradas - cobertura.preenchidas;
    // The signer writes the signature; the model only carries it.
    vazias.remove("TXMLTNFe/Signature");
    QStringList lista(vazias.begin(), vazias.end());
    lista.sort();
    QVERIFY2(lista.isEmpty(), qPrintable("rows no case fills: " + lista.join(", ")));
    // Every class of the document is met (a sample of the deepest ones).
    for (const char *row : {"TXMLAdi/nDraw", "TXMLLacres/nLacre", "TXMLEncerrante/vEncFin", "TXMLCard/cAut",
                            "TXMLIPI/vIPIDevol", "TXMLICMSSN900/vCredICMSSN", "TXMLForDia/dia", "TXMLExportInd/qExport",
                            "TXMLRefECF/nCOO", "TXMLInfNFeSupl/urlChave"})
        QVERIFY2(cobertura.preenchidas.contains(QString::fromLatin1(row)), row);
}

QTEST_GUILESS_MAIN(TestNFeCompleta)
#include "tst_nfecompleta.moc"
