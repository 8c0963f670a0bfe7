#include "platform/system/TextFile.h"
#include "platform/system/Descritor.h"

#include "platform/system/ArquivoRegular.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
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

// Writes all of `bytes` to `fd`, through short writes and interruptions:
// 0, or the system's error number (ENOSPC when the disk took nothing more).
int escreverTudo(int fd, const QByteArray &bytes)
{
    for (qsizetype feito = 0; feito < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + feito, size_t(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        feito += n;
    }
    return 0;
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
            *error = causaGravacao(path, numero);
        return false;
    };
    if (const int numero = escreverTudo(arquivo.fd(), bytes))
        return falha(numero);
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

// The folder a file at `path` goes into, as the user knows it.
QString pastaDe(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

// Little enough free space to be the reason a write failed.
bool discoCheio(const QString &path)
{
    const QStorageInfo disco(QFileInfo(path).absolutePath());
    return disco.isValid() && disco.bytesAvailable() < 64 * 1024;
}

} // namespace

QString causaGravacao(const QString &path, int numero, const QString &textoSistema)
{
    const QString pasta = pastaDe(path);
    QString causa;
    if (numero == ENOSPC || numero == EDQUOT || (numero == 0 && discoCheio(path)))
        causa = QStringLiteral("o disco da pasta %1 está cheio: libere espaço nele e tente de novo.").arg(pasta);
    else if (numero == EACCES || numero == EPERM)
        causa = QStringLiteral("a pasta %1 não pode ser gravada: sem permissão de escrita. Peça ao responsável pelo "
                               "computador a permissão, ou escolha outra pasta.")
                    .arg(pasta);
    else if (numero == EROFS)
        causa = QStringLiteral("a pasta %1 está num disco só de leitura: escolha outra pasta.").arg(pasta);
    else if (numero == ENOENT || numero == ENOTDIR)
        causa = QStringLiteral("a pasta %1 não existe: confira a pasta nas configurações.").arg(pasta);
    else if (numero == EFBIG)
        causa = QStringLiteral("o arquivo ficaria grande demais para a pasta %1.").arg(pasta);
    else if (numero == EIO)
        causa = QStringLiteral("o disco da pasta %1 falhou ao gravar: confira o disco (ou a rede, se a pasta for "
                               "compartilhada) e tente de novo.")
                    .arg(pasta);
    else
        causa = QStringLiteral("não foi possível gravar na pasta %1: confira a pasta e tente de novo.").arg(pasta);
    QString detalhe = textoSistema;
    if (detalhe.isEmpty() && numero != 0)
        detalhe = motivoErrno(numero);
    return juntarDetalhe(causa, detalhe);
}

QString juntarDetalhe(const QString &causa, const QString &detalhe)
{
    return detalhe.isEmpty() ? causa : causa + QStringLiteral("\nDetalhe: ") + detalhe;
}

std::pair<QString, QString> separarDetalhe(const QString &texto)
{
    static const QString marca = QStringLiteral("Detalhe: ");
    if (texto.startsWith(marca))
        return {QString(), texto.mid(marca.size())};
    qsizetype i = -1;
    for (const QChar quebra : {QLatin1Char('\n'), QLatin1Char('\r')}) {
        const qsizetype j = texto.indexOf(quebra + marca);
        if (j >= 0 && (i < 0 || j < i))
            i = j;
    }
    if (i < 0)
        return {texto, QString()};
    return {texto.left(i), texto.mid(i + 1 + marca.size())};
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    if (const std::optional<bool> novo = gravarArquivoNovo(path, bytes, error))
        return *novo;
    QSaveFile file(path);
    // The explicit flush matters: QSaveFile::commit() does not notice a failure of
    // its own final flush (full disk, size limit) and would install a cut file.
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    const int numero = errno;
    if (error)
        *error = causaGravacao(path, numero, file.errorString());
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
    // Written with the system's calls, so that the reason of a failure is the
    // system's error number (a full disk, a folder without permission).
    const auto falha = [&](int numero) {
        if (error)
            *error = causaGravacao(path, numero);
        return false;
    };
    Descritor arquivo(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (arquivo.fd() < 0)
        return falha(errno);
    if (const int numero = escreverTudo(arquivo.fd(), bytes))
        return falha(numero);
    return true;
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
