/*
 * Reads the proxy file whole, evens out its line ends and hands over the first three lines
 * untrimmed.
 */
#include "platform/net/ProxyConfig.h"

#include "platform/system/ProgramFolder.h"

#include <QFile>
#include <QStringList>

bool LerConfiguracaoProxy(QString &endereco, QString &usuario, QString &senha)
{
    endereco.clear();
    usuario.clear();
    senha.clear();
    QFile f(programFolder() + QLatin1Char('/') + QLatin1String(NomeArquivoProxy));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Lines end in CR LF, LF or CR, as any editor may have saved them.
    QString texto = QString::fromUtf8(bytes);
    // CR LF goes first; otherwise each would become two breaks.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // A final line break leaves an empty last piece: "a\nb\n" splits into three but counts as two
    // lines, so it is refused.
    if (texto.endsWith(QLatin1Char('\n')))
        linhas.removeLast();
    if (linhas.size() < 3)
        return false;
    endereco = linhas.at(0);
    usuario = linhas.at(1);
    senha = linhas.at(2);
    return !endereco.trimmed().isEmpty();
}
