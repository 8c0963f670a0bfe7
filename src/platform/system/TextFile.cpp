#include "platform/system/TextFile.h"

#include "platform/system/ArquivoRegular.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // The explicit flush matters: QSaveFile::commit() does not notice a failure of
    // its own final flush (full disk, size limit) and would install a cut file.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

bool appendToFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QByteArray comoLinhasCrLf(const QByteArray &texto, bool quebraFinal)
{
    QByteArray r;
    r.reserve(texto.size() + texto.size() / 40 + 2);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char ch = texto.at(i);
        if (ch == '\r') {
            if (i + 1 < texto.size() && texto.at(i + 1) == '\n')
                ++i;
            r += "\r\n";
        } else if (ch == '\n') {
            r += "\r\n";
        } else {
            r += ch;
        }
    }
    if (quebraFinal && !r.isEmpty() && !r.endsWith("\r\n"))
        r += "\r\n";
    return r;
}

std::optional<QByteArray> lerTextoUtf8(const QString &path)
{
    // Only a regular file of a document's size: a FIFO or a device given as
    // a document must neither hang the window nor exhaust memory.
    std::optional<ArquivoLido> lido = lerArquivoRegular(path);
    if (!lido)
        return std::nullopt;
    QByteArray bytes = std::move(lido->conteudo);
    if (bytes.startsWith(utf8Bom()))
        return bytes.mid(utf8Bom().size());
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString texto = decoder(bytes.mid(2));
        return texto.toUtf8();
    }
    return bytes;
}
