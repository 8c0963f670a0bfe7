#include "LeitorPdf.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

QByteArray rodar(const QString &programa, const QStringList &argumentos, int *codigo = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

} // namespace

QStringList ferramentasPdfAusentes()
{
    QStringList ausentes;
    for (const char *f : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(f)).isEmpty())
            ausentes.append(QString::fromLatin1(f));
    return ausentes;
}

int paginasPdf(const QString &pdf)
{
    int codigo = 0;
    const QByteArray saida = rodar("pdfinfo", {pdf}, &codigo);
    if (codigo != 0)
        return -1;
    for (const QByteArray &linha : saida.split('\n'))
        if (linha.startsWith("Pages:"))
            return linha.mid(6).trimmed().toInt();
    return -1;
}

QString textoPdf(const QString &pdf, int pagina)
{
    QStringList args;
    if (pagina > 0)
        args << "-f" << QString::number(pagina) << "-l" << QString::number(pagina);
    args << "-enc"
         << "UTF-8" << pdf << "-";
    return QString::fromUtf8(rodar("pdftotext", args));
}

QStringList codigosDeBarras(const QString &pdf, int pagina)
{
    QTemporaryDir dir;
    const QString prefixo = dir.filePath("pagina");
    rodar("pdftoppm", {"-r", "150", "-f", QString::number(pagina), "-l", QString::number(pagina), "-png", "-singlefile",
                       pdf, prefixo});
    const QByteArray saida = rodar("zbarimg", {"--raw", "-q", prefixo + ".png"});
    QStringList codigos;
    for (const QByteArray &linha : saida.split('\n'))
        if (!linha.trimmed().isEmpty())
            codigos.append(QString::fromUtf8(linha.trimmed()));
    return codigos;
}

QList<PalavraPdf> palavrasPdf(const QString &pdf)
{
    QList<PalavraPdf> palavras;
    QXmlStreamReader xml(rodar("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, "-"}));
    constexpr double mmPorPonto = 25.4 / 72.0;
    int pagina = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++pagina;
        } else if (xml.name() == u"word") {
            const auto a = xml.attributes();
            const double x0 = a.value("xMin").toDouble(), y0 = a.value("yMin").toDouble();
            const double x1 = a.value("xMax").toDouble(), y1 = a.value("yMax").toDouble();
            palavras.append(
                {pagina, QRectF(QPointF(x0, y0) * mmPorPonto, QPointF(x1, y1) * mmPorPonto), xml.readElementText()});
        }
    }
    return palavras;
}

QStringList palavrasAbaixoDoMinimo(const QString &pdf, const QSet<QString> &palavrasDe5)
{
    constexpr double emPorAltura = 1.0 / 1.164;
    constexpr double pontosPorMm = 72.0 / 25.4;
    QStringList pequenas;
    for (const PalavraPdf &p : palavrasPdf(pdf)) {
        const double tamanho = p.mm.height() * pontosPorMm * emPorAltura;
        const double minimo = palavrasDe5.contains(p.texto) ? 5.0 : 6.0;
        if (tamanho < minimo - 0.05)
            pequenas.append(QString("folha %1: \"%2\" em %3 pt").arg(p.pagina).arg(p.texto).arg(tamanho, 0, 'f', 2));
    }
    return pequenas;
}

QString textoNaRegiao(const QList<PalavraPdf> &palavras, int pagina, const QRectF &regiao)
{
    QList<const PalavraPdf *> dentro;
    for (const PalavraPdf &p : palavras)
        if (p.pagina == pagina && regiao.contains(p.mm.center()))
            dentro.append(&p);
    std::stable_sort(dentro.begin(), dentro.end(), [](auto *a, auto *b) { return a->mm.top() < b->mm.top(); });
    // Lines: words whose tops lie within a millimetre of the line's first word.
    QList<QList<const PalavraPdf *>> linhas;
    for (const PalavraPdf *p : dentro) {
        if (linhas.isEmpty() || p->mm.top() > linhas.last().first()->mm.top() + 1.0)
            linhas.append(QList<const PalavraPdf *>());
        linhas.last().append(p);
    }
    QString texto;
    for (auto &linha : linhas) {
        std::stable_sort(linha.begin(), linha.end(), [](auto *a, auto *b) { return a->mm.left() < b->mm.left(); });
        for (const PalavraPdf *p : linha)
            texto += p->texto;
    }
    return texto;
}
