#include "platform/system/TextFile.h"
#include "platform/system/Descritor.h"

#include "platform/system/ArquivoRegular.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString motivoErrno(int numero)
{
    return QString::fromLocal8Bit(std::strerror(numero));
}

// A new file, when nothing stands at `path`: the bytes go to an unnamed file
// in the target's folder, reach the disk (fdatasync), and only then is the
// file given its name, so the name never shows a partial file. This is what
// QSaveFile does on Linux, without its looks at the target and the folder
// first. nullopt when this way does not apply (a file, link or anything else
// at `path`, a file system without unnamed files, no folder): the caller
// takes the general way, which keeps an existing file's permissions and
// writes through a link.
std::optional<bool> gravarArquivoNovo(const QString &path, const QByteArray &bytes, QString *error)
{
#ifdef O_TMPFILE
    const QByteArray nome = QFile::encodeName(path);
    const qsizetype barra = nome.lastIndexOf('/');
    const QByteArray pasta = barra < 0    ? QByteArrayLiteral(".")
                             : barra == 0 ? QByteArrayLiteral("/")
                                          : nome.left(barra);
    Descritor arquivo(::open(pasta.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (arquivo.fd() < 0)
        return std::nullopt;
    const auto falha = [&](int numero) {
        if (error)
            *error = motivoErrno(numero);
        return false;
    };
    for (qsizetype feito = 0; feito < bytes.size();) {
        const ssize_t n = ::write(arquivo.fd(), bytes.constData() + feito, size_t(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return falha(n < 0 ? errno : ENOSPC);
        feito += n;
    }
    if (::fdatasync(arquivo.fd()) != 0)
        return falha(errno);
    char proprio[64];
    std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", arquivo.fd());
    if (::linkat(AT_FDCWD, proprio, AT_FDCWD, nome.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return std::nullopt;
#else
    Q_UNUSED(path);
    Q_UNUSED(bytes);
    Q_UNUSED(error);
    return std::nullopt;
#endif
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    if (const std::optional<bool> novo = gravarArquivoNovo(path, bytes, error))
        return *novo;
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

bool sincronizarNoDisco(QFileDevice &arquivo, QString *error)
{
    if (!arquivo.flush() || arquivo.handle() < 0 || ::fsync(arquivo.handle()) != 0) {
        if (error)
            *error = arquivo.handle() < 0 ? arquivo.errorString() : motivoErrno(errno);
        return false;
    }
    return sincronizarPasta(QFileInfo(arquivo.fileName()).absolutePath(), error);
}

bool sincronizarPasta(const QString &pasta, QString *error)
{
    Descritor d(::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd() < 0 || ::fsync(d.fd()) != 0) {
        if (error)
            *error = motivoErrno(errno);
        return false;
    }
    return true;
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
