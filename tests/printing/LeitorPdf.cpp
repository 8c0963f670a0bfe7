#include "LeitorPdf.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    for (const char *f : { "pdfinfo", "pdftotext", "pdftoppm", "zbarimg" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(f)).isEmpty())
            ausentes.append(QString::fromLatin1(f));
    return ausentes;
}

int paginasPdf(const QString &pdf)
{
    int codigo = 0;
    const QByteArray saida = rodar("pdfinfo", { pdf }, &codigo);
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
    args << "-enc" << "UTF-8" << pdf << "-";
    return QString::fromUtf8(rodar("pdftotext", args));
}

QStringList codigosDeBarras(const QString &pdf, int pagina)
{
    QTemporaryDir dir;
    const QString prefixo = dir.filePath("pagina");
    rodar("pdftoppm", { "-r", "150", "-f", QString::number(pagina), "-l", QString::number(pagina), "-png",
                          "-singlefile", pdf, prefixo });
    const QByteArray saida = rodar("zbarimg", { "--raw", "-q", prefixo + ".png" });
    QStringList codigos;
    for (const QByteArray &linha : saida.split('\n'))
        if (!linha.trimmed().isEmpty())
            codigos.append(QString::fromUtf8(linha.trimmed()));
    return codigos;
}
