// The report preview shows every page of the document it is given.
#include "platform/report/ReportDocument.h"
#include "ui/report/PreviewRelatorio.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestPreviewRelatorio : public QObject {
    Q_OBJECT
private slots:
    void mostraTodasAsPaginas();
};

void TestPreviewRelatorio::mostraTodasAsPaginas()
{
    QString error;
    auto layout = ReportLayout::parse("<layout format=\"vo-duv-report\" version=\"1\" title=\"Prévia\" width=\"100\" "
                                      "height=\"140\"><font id=\"f\" size=\"8\"/><report name=\"A\"><field x=\"1\" "
                                      "y=\"1\" w=\"50\" h=\"5\" font=\"f\" param=\"t\"/></report></layout>",
                                      "P.rav", &error);
    QVERIFY2(layout, qPrintable(error));
    ReportParameters p;
    p.SetParam("t", "texto");
    const ReportDocument doc(*layout, p, {{"A", 1}, {"A", 2}, {"A", 3}});
    // Stays -1 when the timer finds no dialog, while 0 means the dialog opened without a single
    // page image.
    int paginas = -1;
    QString titulo;
    // Has to be queued before show(), which blocks in the dialog's own event loop; the timer fires
    // inside that loop, while the captured locals are still alive.
    QTimer::singleShot(0, [&] {
        auto *janela = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!janela)
            return;
        titulo = janela->windowTitle();
        paginas = 0;
        // A page is counted as a label holding an image; labels with only text have a null pixmap
        // and are skipped, so the three entries of doc give 3.
        for (QLabel *l : janela->findChildren<QLabel *>())
            if (!l->pixmap().isNull())
                ++paginas;
        // Ends the modal loop, so that show() returns and the checks run.
        janela->reject();
    });
    PreviewRelatorio().show(doc);
    QCOMPARE(titulo, QString("Prévia"));
    QCOMPARE(paginas, 3);
}

QTEST_MAIN(TestPreviewRelatorio)
#include "tst_previewrelatorio.moc"
