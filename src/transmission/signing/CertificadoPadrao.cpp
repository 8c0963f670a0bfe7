#include "transmission/signing/CertificadoPadrao.h"

#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"

#include <QFile>
#include <QRegularExpression>

QString arquivoCertificadoPadrao()
{
    return programFolder() + QStringLiteral("/DefCertificado.res");
}

CertificadoPadrao lerCertificadoPadrao()
{
    CertificadoPadrao out;
    QFile file(arquivoCertificadoPadrao());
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
    const int posicao = primeira.toInt(&ok);
    if (!ok) {
        out.estado = CertificadoPadrao::Estado::Invalido;
        out.erro = QStringLiteral("DefCertificado.res: '%1' não é um número inteiro válido.").arg(primeira);
        return out;
    }
    out.estado = CertificadoPadrao::Estado::Lido;
    out.posicao = posicao;
    out.sha256 = linhas.value(1).trimmed().toUpper();
    return out;
}

bool gravarCertificadoPadrao(int posicao, const QString &sha256, QString *erro)
{
    QByteArray bytes = QByteArray::number(posicao) + "\r\n";
    if (!sha256.isEmpty())
        bytes += sha256.toLatin1().toUpper() + "\r\n";
    return writeFileAtomically(arquivoCertificadoPadrao(), bytes, erro);
}
