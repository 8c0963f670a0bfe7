#include "platform/system/ArquivoRegular.h"
#include "platform/system/Descritor.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

IdentidadeArquivo identidadeDe(const struct stat &st)
{
    IdentidadeArquivo id;
    id.dispositivo = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.tamanho = qint64(st.st_size);
    id.modificadoNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return id;
}

std::optional<ArquivoLido> falha(QString *erro, const QString &texto)
{
    if (erro)
        *erro = texto;
    return std::nullopt;
}

QString razao(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// Opened for reading non-blocking, so that opening a FIFO returns at once
// instead of waiting for a writer (-1 when it cannot be opened).
int abrirSemBloquear(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Whether what was opened is a regular file (checked on the descriptor, not
// the path), with its status in `st`; the reason in `erro` when it is not.
bool regular(const Descritor &arquivo, const QString &path, struct stat &st, QString *erro)
{
    if (arquivo.fd() < 0) {
        falha(erro, QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, razao(errno)));
        return false;
    }
    if (::fstat(arquivo.fd(), &st) != 0) {
        falha(erro, QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, razao(errno)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        falha(erro, QStringLiteral("%1 não é um arquivo comum (é uma pasta, um dispositivo ou um canal) e "
                                   "não foi lido.")
                        .arg(path));
        return false;
    }
    return true;
}

} // namespace

std::optional<ArquivoLido> lerArquivoRegular(const QString &path, qint64 limite, QString *erro)
{
    Descritor arquivo(abrirSemBloquear(path));
    struct stat st {};
    if (!regular(arquivo, path, st, erro))
        return std::nullopt;
    if (st.st_size > limite)
        return falha(erro, QStringLiteral("O arquivo %1 tem %2 bytes, mais que o limite de %3 bytes de um "
                                          "documento, e não foi lido.")
                               .arg(path)
                               .arg(qint64(st.st_size))
                               .arg(limite));
    ArquivoLido lido;
    lido.identidade = identidadeDe(st);
    lido.conteudo.reserve(qsizetype(st.st_size));
    // The file may grow while it is read: the cap holds for what is read.
    char bloco[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(arquivo.fd(), bloco, sizeof bloco);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return falha(erro, QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, razao(errno)));
        }
        if (n == 0)
            break;
        if (lido.conteudo.size() + n > limite)
            return falha(erro, QStringLiteral("O arquivo %1 passou do limite de %2 bytes de um documento enquanto "
                                              "era lido.")
                                   .arg(path)
                                   .arg(limite));
        lido.conteudo.append(bloco, qsizetype(n));
    }
    return lido;
}

std::optional<IdentidadeArquivo> identidadeArquivo(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identidadeDe(st);
}

bool identidadeEstavel(const IdentidadeArquivo &identidade)
{
    // A tick is at most 10 ms (HZ 100); ten of them leave room for a writer
    // whose clock lags this one slightly.
    constexpr qint64 MargemNs = 100 * 1000 * 1000;
    timespec agora{};
    ::clock_gettime(CLOCK_REALTIME, &agora);
    const qint64 agoraNs = qint64(agora.tv_sec) * 1000000000 + agora.tv_nsec;
    // A time in the future (another machine's clock) is not stable either.
    return agoraNs - identidade.modificadoNs >= MargemNs;
}

bool podeGuardarLeitura(const QString &path, const std::optional<IdentidadeArquivo> &antes)
{
    return antes && identidadeEstavel(*antes) && identidadeArquivo(path) == antes;
}
