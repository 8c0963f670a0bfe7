#include "ui/report/PreviewRelatorio.h"

#include "platform/report/ReportDocument.h"
#include "ui/dialogs/NomesDialogos.h"
#include "ui/widgets/Tela.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

void imprimir(const ReportDocument &documento, QWidget *pai)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documento.title());
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(documento.layout().width, documento.layout().height), QPageSize::Millimeter));
    printer.setFromTo(1, documento.pageCount());
    QPrintDialog dialogo(&printer, pai);
    dialogo.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    int primeira = 1, ultima = documento.pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        primeira = std::max(1, printer.fromPage());
        ultima = std::min(documento.pageCount(), printer.toPage());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    for (int i = primeira; i <= ultima; ++i) {
        if (i > primeira)
            printer.newPage();
        documento.drawPage(i - 1, painter);
    }
    painter.end();
}

} // namespace

void PreviewRelatorio::show(const ReportDocument &document)
{
    QDialog janela;
    janela.setObjectName(QLatin1String(NomesDialogos::Previa));
    janela.setWindowTitle(document.title());
    auto *layout = new QVBoxLayout(&janela);
    auto *area = new QScrollArea(&janela);
    auto *paginas = new QWidget(area);
    auto *colunas = new QVBoxLayout(paginas);
    // The pages at the screen's own resolution: a sheet as large as it is.
    const double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96;
    for (int i = 0; i < document.pageCount(); ++i) {
        auto *pagina = new QLabel(paginas);
        pagina->setPixmap(QPixmap::fromImage(document.pageImage(i, dpi)));
        pagina->setFrameShape(QFrame::Box);
        colunas->addWidget(pagina, 0, Qt::AlignHCenter);
    }
    area->setWidget(paginas);
    area->setAlignment(Qt::AlignHCenter);
    layout->addWidget(area, 1);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Close, &janela);
    QPushButton *botaoImprimir = botoes->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::ActionRole);
    QObject::connect(botaoImprimir, &QPushButton::clicked, &janela, [&] { imprimir(document, &janela); });
    QObject::connect(botoes, &QDialogButtonBox::rejected, &janela, &QDialog::reject);
    layout->addWidget(botoes);
    // As wide as a sheet and as tall as the screen lets it be; a sheet that
    // does not fit scrolls inside the preview.
    janela.resize(
        limitarATela(QSize(int(document.layout().width * dpi / 25.4) + 60, 800), QApplication::activeWindow()));
    janela.exec();
}
