/*
 * Reads and writes the small text file beside the program that names the default signing
 * certificate, a general one and one per company. Reading goes through a memory keyed by the
 * file's identity, while both writers parse the file afresh, change their entries and have the
 * whole content replaced. Lines are found by their place, so the parser and the writer must agree
 * on the layout.
 */
#include "transmission/signing/CertificadoPadrao.h"

#include "platform/system/ArquivoRegular.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/RunMemory.h"
#include "platform/system/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <optional>

QString arquivoCertificadoPadrao()
{
    return programFolder() + QStringLiteral("/DefCertificado.res");
}

namespace {

CertificadoPadrao lerArquivo(const QString &caminho)
{
    CertificadoPadrao out;
    QFile file(caminho);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.estado = CertificadoPadrao::Estado::Invalido;
        out.erro = QStringLiteral("Não foi possível ler %1: %2").arg(file.fileName(), file.errorString());
        return out;
    }
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    const QStringList linhas = QString::fromLatin1(file.readAll()).split(quebra);
    const QString primeira = linhas.value(0).trimmed();
    bool ok = false;
    // An empty file ends up as Invalido too, not as Ausente: the first line is then an empty text,
    // which toInt refuses.
    const int posicao = primeira.toInt(&ok);
    if (!ok) {
        out.estado = CertificadoPadrao::Estado::Invalido;
        out.erro = QStringLiteral("DefCertificado.res: '%1' não é um número inteiro válido.").arg(primeira);
        return out;
    }
    out.estado = CertificadoPadrao::Estado::Lido;
    out.posicao = posicao;
    out.sha256 = linhas.value(1).trimmed().toUpper();
    // "CNPJ <base> <position> <SHA-256>"; a line of any other form is passed over.
    static const QRegularExpression empresa(QStringLiteral("^CNPJ\\s+([0-9]{8})\\s+([0-9]+)\\s+([0-9A-Fa-f]{64})$"));
    // Index 2 is the third line. A base listed twice keeps its last entry, since insert replaces
    // the earlier one.
    for (qsizetype i = 2; i < linhas.size(); ++i) {
        const QRegularExpressionMatch m = empresa.match(linhas[i].trimmed());
        if (m.hasMatch())
            out.porCnpj.insert(m.captured(1), {m.captured(2).toInt(), m.captured(3).toUpper()});
    }
    return out;
}

} // namespace

CertificadoPadrao lerCertificadoPadrao()
{
    // Read on every signature: while the file stays the one read (same
    // identity) what was read from it is used again, for the run only.
    static RunMemory<QString, std::pair<IdentidadeArquivo, CertificadoPadrao>> lidos;

    const QString caminho = arquivoCertificadoPadrao();
    // Taken before the file is read, so that what is kept is filed under the identity the file had
    // then, not a later one.
    const std::optional<IdentidadeArquivo> antes = identidadeArquivo(caminho);
    if (antes) {
        std::optional<std::pair<IdentidadeArquivo, CertificadoPadrao>> conhecido = lidos.find(caminho);
        if (conhecido && conhecido->first == *antes)
            return std::move(conhecido->second);
    }
    CertificadoPadrao out = lerArquivo(caminho);
    // Only a file read whole: one that could not be opened may become readable
    // without changing its identity.
    if (out.estado == CertificadoPadrao::Estado::Lido && podeGuardarLeitura(caminho, antes))
        lidos.keep(caminho, {*antes, out});
    return out;
}

namespace {

bool gravar(int posicao, const QString &sha256, const QMap<QString, CertificadoPadrao::Entrada> &empresas,
            QString *erro)
{
    QByteArray bytes = QByteArray::number(posicao) + "\r\n";
    // The second line is written, even blank, as soon as there are companies, because the parser
    // looks for them from the third line on: position 3 with no fingerprint and one company gives
    // "3", a blank line, then the "CNPJ" line.
    if (!sha256.isEmpty() || !empresas.isEmpty())
        bytes += sha256.toLatin1().toUpper() + "\r\n";
    // Entries without a fingerprint are left out: the parser demands 64 hexadecimal digits and
    // would pass over them.
    for (auto i = empresas.cbegin(); i != empresas.cend(); ++i)
        if (!i.value().sha256.isEmpty())
            bytes += "CNPJ " + i.key().toLatin1() + ' ' + QByteArray::number(i.value().posicao) + ' ' +
                     i.value().sha256.toLatin1() + "\r\n";
    return writeFileAtomically(arquivoCertificadoPadrao(), bytes, erro);
}

} // namespace

bool gravarCertificadoPadrao(int posicao, const QString &sha256, QString *erro, const QString &cnpjBase)
{
    QMap<QString, CertificadoPadrao::Entrada> empresas = lerArquivo(arquivoCertificadoPadrao()).porCnpj;
    if (!cnpjBase.isEmpty())
        empresas.insert(cnpjBase, {posicao, sha256.toUpper()});
    return gravar(posicao, sha256, empresas, erro);
}

bool gravarPadraoEmpresa(const QString &cnpjBase, int posicao, const QString &sha256, QString *erro)
{
    CertificadoPadrao atual = lerArquivo(arquivoCertificadoPadrao());
    atual.porCnpj.insert(cnpjBase, {posicao, sha256.toUpper()});
    if (atual.estado != CertificadoPadrao::Estado::Lido)
        return gravar(posicao, sha256, atual.porCnpj, erro);
    return gravar(atual.posicao, atual.sha256, atual.porCnpj, erro);
}
