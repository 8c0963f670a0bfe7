#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

// Documents that come from outside (invoices to import, replies, files to
// sign) are read through here: only a regular file is opened (a FIFO would
// block the reader, a device such as /dev/zero would never end) and only up to
// a size cap, so a hostile path can neither hang the window nor exhaust memory.

// The largest document read: far above the largest real NF-e (990 items are
// about 2 MB) and far below what would strain memory.
constexpr qint64 TamanhoMaximoDocumento = 64 * 1024 * 1024;

// What identifies the file at a path at one moment: the same file (device and
// inode) with the same size and modification time.
struct IdentidadeArquivo {
    quint64 dispositivo = 0;
    quint64 inode = 0;
    qint64 tamanho = 0;
    qint64 modificadoNs = 0;
    bool operator==(const IdentidadeArquivo &) const = default;
};

struct ArquivoLido {
    QByteArray conteudo;
    IdentidadeArquivo identidade; // of the file as it was read
};

// The whole content of the regular file at `path`, at most `limite` bytes.
// nullopt, with the reason in `erro` (Portuguese, naming the path), for a
// missing or unreadable file, anything that is not a regular file, or a file
// larger than the cap. Never blocks on a FIFO.
std::optional<ArquivoLido> lerArquivoRegular(const QString &path, qint64 limite = TamanhoMaximoDocumento,
                                             QString *erro = nullptr);

// The identity of the file at `path` now; nullopt when there is none.
std::optional<IdentidadeArquivo> identidadeArquivo(const QString &path);

// Whether a later write to the file is sure to change its identity: its
// modification time is older than a few ticks of the coarse clock the kernel
// stamps writes with. Two writes of the same size within one tick keep the
// same identity, so what was read from a file changed just now is not kept
// for re-use; it is read again the next time.
bool identidadeEstavel(const IdentidadeArquivo &identidade);

// Whether what was read from `path` since it had identity `antes` may be kept
// for re-use: that identity was stable and the file still has it (nothing
// wrote to it during the read).
bool podeGuardarLeitura(const QString &path, const std::optional<IdentidadeArquivo> &antes);
