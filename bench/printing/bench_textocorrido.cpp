// A flowing text of 100,000 to 800,000 characters through the report engine:
// the pages it needs (paginate) and its PDF (drawing and writing), with the
// time per 100,000 characters, which stays level when the work grows with the
// text's length and climbs with it when a page measures the rest of the text
// again. Run on demand:
//   build/bench/bin/bench_textocorrido [iterations] [thousands of characters ...]
#include "platform/report/PdfReportWriter.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Medida.h"
#include "Memoria.h"

namespace {

// A first page with a box of complementary information and a page of
// continuation for the rest, as the DANFE has them.
const char *const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<layout format="vo-duv-report" version="1" title="Texto corrido" width="210" height="297">
  <font id="texto" family="DejaVu Sans Condensed" size="7" min="6"/>
  <report name="Primeira">
    <box x="5" y="257" w="130" h="35"/>
    <field x="5" y="260" w="130" h="31.9" font="texto" param="info" valign="top" wrap="1" flow="info"/>
  </report>
  <report name="Seguinte">
    <box x="5" y="130" w="130" h="162"/>
    <field x="5" y="132" w="130" h="159.6" font="texto" param="info" valign="top" wrap="1" flow="info"/>
  </report>
</layout>
)";

// Words of several lengths, accents and a few line breaks, as typed texts are.
QString texto(qsizetype tamanho)
{
    static const QStringList palavras = {
        QStringLiteral("INFORMAÇÃO"), QStringLiteral("complementar"), QStringLiteral("de"),
        QStringLiteral("pedido"),     QStringLiteral("nº"),           QStringLiteral("12345/2026;"),
        QStringLiteral("entrega"),    QStringLiteral("após"),         QStringLiteral("conferência")};
    QString s;
    s.reserve(tamanho + 16);
    for (int i = 0; s.size() < tamanho; ++i) {
        s += palavras.at(i % palavras.size());
        s += i % 97 == 96 ? u'\n' : u' ';
    }
    s.truncate(tamanho);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int vezes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> milhares;
    for (int i = 2; i < argc; ++i)
        milhares.append(std::max(1, atoi(argv[i])));
    if (milhares.isEmpty())
        milhares = {100, 200, 400, 800};
    QString erro;
    const auto layout = ReportLayout::parse(QByteArray(kLayout), QStringLiteral("bench.rav"), &erro);
    if (!layout) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(erro));
        return 1;
    }
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("texto.pdf"));
    const ReportSequence sequencia{QStringLiteral("Primeira"), QStringLiteral("Seguinte"), QStringLiteral("Seguinte"),
                                   0};
    for (int mil : std::as_const(milhares)) {
        ReportParameters p;
        p.SetParam(QStringLiteral("info"), texto(qsizetype(mil) * 1000));
        std::vector<double> paginas, documento;
        int folhas = 0;
        for (int i = 0; i < vezes; ++i) {
            QElapsedTimer t;
            t.start();
            QList<ReportPage> lista = ReportDocument::paginate(*layout, p, sequencia);
            paginas.push_back(ms(t));
            folhas = int(lista.size());
            t.restart();
            const ReportDocument doc(*layout, p, lista);
            if (!writeReportPdf(doc, pdf, &erro)) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(erro));
                return 1;
            }
            documento.push_back(ms(t));
        }
        const double total = mediana(paginas) + mediana(documento);
        std::printf("%4d mil caracteres, %4d folhas: pages %8.1f ms, drawing and PDF %8.1f ms, "
                    "%6.1f ms per 100 mil  PDF %lld KiB  peak memory %ld KiB\n",
                    mil, folhas, mediana(paginas), mediana(documento), total / mil * 100, QFile(pdf).size() / 1024,
                    picoMemoriaKb());
    }
    return 0;
}
