/*
 * Reads finished PDFs back in two ways: by scanning the raw bytes for embedded font streams, and
 * by running command-line programs and parsing what they print. rodar() starts most of those
 * programs and returns their standard output, which the callers split into lines, fields or XML.
 * Words come from palavrasPdf() in millimetres and feed palavrasAbaixoDoMinimo() and, through the
 * caller, textoNaRegiao(). Fonts go from objeto() through inflar() into fontesEmbutidas(), whose
 * list fontesRecusadasPeloOts() writes to temporary files for ots-sanitize. No state is kept
 * between calls.
 */
#include "LeitorPdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

#include <zlib.h>

namespace {

// Blocks until the program ends or two minutes pass. Standard error is not returned. `codigo`,
// when given, gets -1 for a program that crashed or was killed.
QByteArray rodar(const QString &programa, const QStringList &argumentos, int *codigo = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to end, so that exitStatus() below reports the crash and
        // `p` is not destroyed while it runs.
        p.waitForFinished();
    }
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// `dados` inflated (zlib format); empty when they are not.
QByteArray inflar(const QByteArray &dados)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return QByteArray();
    QByteArray saida;
    char bloco[65536];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    int r = Z_OK;
    // Goes on while zlib answers Z_OK, at most 64 KiB a turn. Data cut short ends in Z_BUF_ERROR
    // and damaged data in Z_DATA_ERROR, so both leave the loop.
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        // avail_out is the unused rest of the block: at 60000, 5536 bytes are new.
        saida.append(bloco, qsizetype(sizeof bloco - z.avail_out));
    }
    inflateEnd(&z);
    // What was inflated before an error is dropped; only a stream that reached its end counts.
    return r == Z_STREAM_END ? saida : QByteArray();
}

// The body of object `numero` of `arquivo`: its dictionary and, for a stream,
// its data as stored.
struct ObjetoPdf {
    // Everything up to "stream", or up to "endobj" when the object has no stream, so an object
    // that is just a number has it here.
    QByteArray dicionario;
    QByteArray dados;
    // Tells a missing object from one without stream data; `dados` is empty for both.
    bool achado = false;
};

ObjetoPdf objeto(const QByteArray &arquivo, int numero)
{
    ObjetoPdf o;
    // The number must open the file or follow a line break, or a search for object 2 would also
    // match inside "12 0 obj".
    const QRegularExpression inicio(QStringLiteral("(?:^|[\\r\\n])%1 0 obj\\s*").arg(numero));
    // Latin-1 turns each byte into one character, so positions in the match are also byte offsets
    // in `arquivo`.
    const QRegularExpressionMatch m = inicio.match(QString::fromLatin1(arquivo));
    if (!m.hasMatch())
        return o;
    const qsizetype corpo = m.capturedEnd();
    const qsizetype fim = arquivo.indexOf("endobj", corpo);
    const qsizetype stream = arquivo.indexOf("stream", corpo);
    o.achado = true;
    // A "stream" beyond this object's "endobj" belongs to a later object.
    if (stream < 0 || (fim >= 0 && stream > fim)) {
        o.dicionario = arquivo.mid(corpo, fim - corpo);
        return o;
    }
    o.dicionario = arquivo.mid(corpo, stream - corpo);
    // Skips the six letters of "stream" and the one line break after it, which are not part of the
    // data.
    qsizetype dados = stream + 6;
    if (arquivo.mid(dados, 2) == "\r\n")
        dados += 2;
    else if (arquivo.at(dados) == '\n' || arquivo.at(dados) == '\r')
        dados += 1;
    // The length, given directly or as an object of its own.
    const QRegularExpressionMatch l =
        QRegularExpression(QStringLiteral("/Length\\s+(\\d+)(\\s+0\\s+R)?")).match(QString::fromLatin1(o.dicionario));
    if (!l.hasMatch())
        return o;
    // "/Length 345" gives the size itself, while "/Length 12 0 R" gives object number 12, whose
    // body is then read as the size. The blank required after "/Length" keeps keys such as
    // /Length1 from matching.
    qsizetype tamanho = l.captured(1).toLongLong();
    if (l.capturedLength(2) > 0)
        tamanho = objeto(arquivo, int(tamanho)).dicionario.trimmed().toLongLong();
    o.dados = arquivo.mid(dados, tamanho);
    return o;
}

} // namespace

QList<QByteArray> fontesEmbutidas(const QString &pdf, QString *erro)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) {
        *erro = pdf + ": " + f.errorString();
        return {};
    }
    const QByteArray arquivo = f.readAll();
    QList<QByteArray> fontes;
    // Searches the whole file as text, so only references written uncompressed are found. A
    // program named by two descriptors is read twice.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("/FontFile[23]?\\s+(\\d+)\\s+0\\s+R"))
                                             .globalMatch(QString::fromLatin1(arquivo));
    while (it.hasNext()) {
        const int numero = it.next().captured(1).toInt();
        const ObjetoPdf o = objeto(arquivo, numero);
        if (!o.achado || o.dados.isEmpty()) {
            *erro = QStringLiteral("o objeto %1 (um programa de fonte) não foi lido").arg(numero);
            return {};
        }
        const QByteArray fonte = o.dicionario.contains("/FlateDecode") ? inflar(o.dados) : o.dados;
        if (fonte.isEmpty()) {
            *erro = QStringLiteral("o objeto %1 (um programa de fonte) não se descomprime").arg(numero);
            return {};
        }
        fontes.append(fonte);
    }
    // pdffonts: "name type encoding emb sub uni object ID", after two heading lines.
    qsizetype listadas = 0;
    for (const QByteArray &linha : rodar("pdffonts", {pdf}).split('\n').mid(2)) {
        // Counted from the right, because font types such as "CID TrueType" contain blanks: "emb"
        // is followed by sub, uni and the two numbers of the object ID. A line of nine fields has
        // it at index 4.
        const QList<QByteArray> campos = linha.simplified().split(' ');
        if (campos.size() >= 5 && campos.at(campos.size() - 5) == "yes")
            ++listadas;
    }
    // Catches fonts the text search missed, which would otherwise go unchecked without notice.
    if (listadas != fontes.size()) {
        *erro = QStringLiteral("pdffonts lista %1 fontes embutidas, foram lidas %2").arg(listadas).arg(fontes.size());
        return {};
    }
    return fontes;
}

QString programaOts()
{
    return QStandardPaths::findExecutable(QStringLiteral("ots-sanitize"));
}

QStringList fontesRecusadasPeloOts(const QString &pdf)
{
    QString erro;
    const QList<QByteArray> fontes = fontesEmbutidas(pdf, &erro);
    if (!erro.isEmpty())
        return {erro};
    // A PDF without fonts is reported as a refusal, since an empty list means that everything
    // passed.
    if (fontes.isEmpty())
        return {pdf + QStringLiteral(": nenhuma fonte embutida")};
    QTemporaryDir pasta;
    QStringList recusas;
    for (qsizetype i = 0; i < fontes.size(); ++i) {
        const QString arquivo = pasta.filePath(QStringLiteral("fonte%1.ttf").arg(i));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(fontes.at(i)) != fontes.at(i).size()) {
            recusas.append(arquivo + ": " + f.errorString());
            continue;
        }
        // Flushes the buffered bytes to disk before the other process opens the file.
        f.close();
        QProcess p;
        // Complaints on standard error land in readAll() too, and so in the refusal text.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programaOts(), {arquivo, pasta.filePath(QStringLiteral("limpa%1.ttf").arg(i))});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        // A checker killed after the timeout counts as a refusal as well.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            recusas.append(QStringLiteral("fonte %1: %2").arg(i).arg(QString::fromUtf8(p.readAll()).trimmed()));
    }
    return recusas;
}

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
    // Output without a "Pages:" line is a failure too, not zero pages.
    return -1;
}

QString textoPdf(const QString &pdf, int pagina)
{
    QStringList args;
    // The same number as first and last page limits the output to that page; without the options
    // pdftotext reads the whole document.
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
    // -singlefile leaves the page number out of the file name, so the picture is exactly `prefixo`
    // plus ".png", the name zbarimg is given. A failed rendering shows up as an empty list.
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
    // PDF points are 1/72 inch: an xMin of 72 becomes 25.4 mm.
    constexpr double mmPorPonto = 25.4 / 72.0;
    int pagina = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++pagina;
        } else if (xml.name() == u"word") {
            // Taken before readElementText(), which moves the reader on to the end of the word.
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
        // Box height back to points, then to font size: 2.40 mm is 6.80 pt, and divided by 1.164
        // gives 5.84 pt, too small for the 6 pt limit but enough for 5 pt.
        const double tamanho = p.mm.height() * pontosPorMm * emPorAltura;
        // Matched by text alone, so a listed word gets the 5 pt limit wherever it is printed.
        const double minimo = palavrasDe5.contains(p.texto) ? 5.0 : 6.0;
        // The 0.05 pt allowance absorbs rounding in the box coordinates.
        if (tamanho < minimo - 0.05)
            pequenas.append(QString("folha %1: \"%2\" em %3 pt").arg(p.pagina).arg(p.texto).arg(tamanho, 0, 'f', 2));
    }
    return pequenas;
}

QString textoNaRegiao(const QList<PalavraPdf> &palavras, int pagina, const QRectF &regiao)
{
    // Pointers into `palavras`, which stays unchanged during the call.
    QList<const PalavraPdf *> dentro;
    for (const PalavraPdf &p : palavras)
        if (p.pagina == pagina && regiao.contains(p.mm.center()))
            dentro.append(&p);
    std::stable_sort(dentro.begin(), dentro.end(), [](auto *a, auto *b) { return a->mm.top() < b->mm.top(); });
    // Lines: words whose tops lie within a millimetre of the line's first word.
    QList<QList<const PalavraPdf *>> linhas;
    for (const PalavraPdf *p : dentro) {
        // Measured from the line's first word, the highest after the sort, so small steps cannot
        // chain two lines together: tops at 10.0, 10.6 and 11.2 give two lines, as 11.2 is beyond
        // 11.0.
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
