#include "platform/crypto/CertStore.h"

#include "platform/crypto/Pkcs12File.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/ArquivoRegular.h"
#include "platform/system/RunMemory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace {

// Passwords that opened a file during this run, by the SHA-256 of the file's
// bytes (a replaced file is asked again; a renamed one is not).
RunMemory<QByteArray, QByteArray> &passwordMemory()
{
    static RunMemory<QByteArray, QByteArray> memory;
    return memory;
}

// The certificates read during this run, by file path, used as long as the
// file is still the one read (same device, inode, size and modification
// time): a store made for the next signature takes them from here, without
// reading and decrypting the file (nor asking its password) again.
struct ReadCertificate {
    IdentidadeArquivo identity;
    CertInfo info;
    CertMaterial material;
};

RunMemory<QString, ReadCertificate> &readCertificates()
{
    static RunMemory<QString, ReadCertificate> certificates;
    return certificates;
}

// The certificate names of each folder listed during this run, used as long as
// the folder is still the one listed (same identity: adding, removing or
// renaming a file changes its modification time); a folder changed just
// before it was listed is listed again next time.
struct FolderListing {
    IdentidadeArquivo identity;
    QStringList files;
};

RunMemory<QString, FolderListing> &folderListings()
{
    static RunMemory<QString, FolderListing> listings;
    return listings;
}

bool isPkcs12Name(const QString &name)
{
    return name.endsWith(QLatin1String(".pfx"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive);
}

} // namespace

struct CertStore::Impl {
    struct Entry {
        bool loaded = false;
        CertInfo info;
        CertMaterial material;
    };

    QString folder;
    QStringList files;
    std::vector<Entry> entries;
    bool askPassword = true;

    void load(int position);
};

QString CertStore::defaultFolder()
{
    const QString fromEnv = qEnvironmentVariable("VO_CERT_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vo-DUv/certificados");
}

CertStore::CertStore(const QString &folder) : d(std::make_unique<Impl>())
{
    d->folder = QDir::cleanPath(folder);
    const std::optional<IdentidadeArquivo> identity = identidadeArquivo(d->folder);
    std::optional<FolderListing> known = identity ? folderListings().find(d->folder) : std::nullopt;
    if (known && known->identity == *identity) {
        d->files = std::move(known->files);
    } else {
        const QDir dir(d->folder);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Unsorted))
            if (isPkcs12Name(name))
                d->files << name;
        std::sort(d->files.begin(), d->files.end(),
                  [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        // An empty listing is not kept: a folder that could not be read lists
        // empty, and making it readable does not change its identity.
        if (!d->files.isEmpty() && podeGuardarLeitura(d->folder, identity))
            folderListings().keep(d->folder, {*identity, d->files});
    }
    d->entries.resize(static_cast<size_t>(d->files.size()));
}

CertStore::~CertStore() = default;

QString CertStore::folder() const
{
    return d->folder;
}

int CertStore::count() const
{
    return static_cast<int>(d->files.size());
}

QString CertStore::filePath(int position) const
{
    if (position < 0 || position >= count())
        return {};
    return d->folder + QLatin1Char('/') + d->files.at(position);
}

void CertStore::Impl::load(int position)
{
    Entry &e = entries[static_cast<size_t>(position)];
    e.loaded = true;
    const QString name = files.at(position);
    e.info.fileName = name;

    const QString path = folder + QLatin1Char('/') + name;
    const std::optional<IdentidadeArquivo> identity = identidadeArquivo(path);
    if (identity) {
        std::optional<ReadCertificate> known = readCertificates().find(path);
        if (known && known->identity == *identity) {
            e.info = std::move(known->info);
            e.info.fileName = name;
            e.material = std::move(known->material);
            return;
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        e.info.error =
            QStringLiteral("Não foi possível ler o arquivo de certificado \"%1\": %2").arg(name, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    const QByteArray fileHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);

    crypto_detail::Pkcs12Contents contents;
    QString why;
    auto fail = [&](const QString &text) { e.info.error = text; };
    auto invalid = [&] {
        fail(QStringLiteral("O arquivo \"%1\" não é um certificado PKCS#12 válido: %2").arg(name, why));
    };
    auto accept = [&] {
        e.info = contents.info;
        e.info.fileName = name;
        e.material = std::move(contents.material);
        // Kept for the run only when the file did not change while it was read.
        if (identity && identidadeArquivo(path) == identity)
            readCertificates().keep(path, {*identity, e.info, e.material});
    };

    // A remembered password first, else the empty one.
    const QByteArray first = passwordMemory().find(fileHash).value_or(QByteArray());
    switch (crypto_detail::readPkcs12(bytes, first, contents, &why)) {
    case crypto_detail::Pkcs12Status::Ok:
        accept();
        return;
    case crypto_detail::Pkcs12Status::Invalid:
        invalid();
        return;
    case crypto_detail::Pkcs12Status::WrongPassword:
        break;
    }

    if (!askPassword) {
        fail(QStringLiteral("O certificado \"%1\" pede senha.").arg(name));
        return;
    }
    const std::optional<QString> typed = dialogs().askPassword(
        QStringLiteral("Senha do Certificado"), QStringLiteral("Informe a senha do certificado \"%1\":").arg(name));
    if (!typed) {
        fail(QStringLiteral("Senha não informada para o certificado \"%1\".").arg(name));
        return;
    }
    const QByteArray password = typed->toUtf8();
    switch (crypto_detail::readPkcs12(bytes, password, contents, &why)) {
    case crypto_detail::Pkcs12Status::Ok:
        passwordMemory().keep(fileHash, password);
        accept();
        return;
    case crypto_detail::Pkcs12Status::Invalid:
        invalid();
        return;
    case crypto_detail::Pkcs12Status::WrongPassword:
        fail(QStringLiteral("Senha incorreta para o certificado \"%1\".").arg(name));
        return;
    }
}

const CertInfo &CertStore::info(int position)
{
    if (position < 0 || position >= count()) {
        static const CertInfo none = [] {
            CertInfo i;
            i.error = QStringLiteral("Nenhum certificado nesta posição.");
            return i;
        }();
        return none;
    }
    if (!d->entries[static_cast<size_t>(position)].loaded)
        d->load(position);
    return d->entries[static_cast<size_t>(position)].info;
}

QList<CertInfo> CertStore::list()
{
    QList<CertInfo> out;
    for (int i = 0; i < count(); ++i)
        out << info(i);
    return out;
}

std::optional<CertMaterial> CertStore::material(int position, QString *error)
{
    const CertInfo &i = info(position);
    if (!i.readable) {
        if (error)
            *error = i.error;
        return std::nullopt;
    }
    if (!i.hasPrivateKey) {
        if (error)
            *error = QStringLiteral("O certificado \"%1\" não contém a chave privada.").arg(i.fileName);
        return std::nullopt;
    }
    return d->entries[static_cast<size_t>(position)].material;
}

void CertStore::setAskPassword(bool ask)
{
    d->askPassword = ask;
}

void CertStore::forgetPasswords()
{
    passwordMemory().clear();
    readCertificates().clear();
}
