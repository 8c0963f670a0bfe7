#include "core/log/GravarLog.h"

#include "core/helpers/DataHora.h"
#include "core/settings/Configuracoes.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/Clock.h"
#include "platform/system/TextFile.h"

#include <QFileInfo>

namespace {

const char *const CabecalhoLog[] = {
    ".LOG",
    "QMS Software",
    "TeleFax: (11) 0000-0000",
    "E-Mail : suporte@qms.example",
    "Site   : www.qms.example",
    "Arquivo de LOG - Auditoria",
    " ",
};

} // namespace

QString motivoGravacao(const QString &arquivo, const QString &erro)
{
    // The system's reason, and what it means where it is the folder.
    const QFileInfo info(arquivo);
    const QFileInfo pasta(info.absolutePath());
    if (!pasta.exists())
        return QStringLiteral("A pasta %1 não existe.").arg(pasta.absoluteFilePath());
    if (!pasta.isWritable()) {
        const QString detalhe = separarDetalhe(erro).second;
        return juntarDetalhe(
            QStringLiteral("A pasta %1 não pode ser gravada: sem permissão de escrita.").arg(pasta.absoluteFilePath()),
            detalhe);
    }
    return erro;
}

void avisarErroUmaVez(const QString &texto)
{
    mostrarErroUmaVez(texto, QStringLiteral("Atenção!"));
}

QString arquivoLogAtual()
{
    // The short date from its third character on, without "/": "mmyyyy".
    QString parte = agora().date().toString(QStringLiteral("dd/MM/yyyy")).mid(3);
    parte.remove(QLatin1Char('/'));
    return CaminhoAplicacao() + QStringLiteral("QMSLog") + parte + QStringLiteral(".log");
}

void GravarLog(const QString &texto, bool comHora)
{
    BusyCursor busy;
    const QString arquivo = arquivoLogAtual();
    const QByteArray eol("\r\n");
    QByteArray bytes;
    if (!QFileInfo::exists(arquivo))
        for (const char *linha : CabecalhoLog)
            bytes += QByteArray(linha) + eol;
    const QString linha = comHora ? textoDataHora(agora()) + QStringLiteral(" - ") + texto
                                  : QString(18, QLatin1Char(' ')) + QStringLiteral("- ") + texto;
    bytes += linha.toUtf8() + eol;
    QString erro;
    if (!appendToFile(arquivo, bytes, &erro)) {
        // The file's name on a line of its own, the reason on the next, the
        // system's text last.
        const auto [causa, detalhe] = separarDetalhe(motivoGravacao(arquivo, erro));
        QString aviso = QStringLiteral("Erro ao tentar gravar registro de LOG no arquivo: \r") + arquivo +
                        QStringLiteral("\rCausa: ") + causa;
        if (!detalhe.isEmpty())
            aviso += QStringLiteral("\rDetalhe: ") + detalhe;
        avisarErroUmaVez(aviso);
    }
}
