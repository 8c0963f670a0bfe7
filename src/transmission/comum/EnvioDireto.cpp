#include "transmission/comum/EnvioDireto.h"

#include "core/helpers/Texto.h"
#include "platform/system/TextFile.h"
#include "transmission/comum/PassosComuns.h"
#include "transmission/comum/RespostaArquivo.h"
#include "transmission/soap/RespostaSoap.h"
#include "transmission/soap/ServicosNFe.h"

#include <stdexcept>

namespace {

const QString Declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

void gravarResposta(const QString &saida, const QString &texto)
{
    QString erro;
    if (!writeFileAtomically(saida, texto.toUtf8() + "\r\n", &erro))
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2").arg(saida, erro).toStdString());
}

// The boxes of a reply that is an error text, each with what caused it.
void mostrarFalha(const QString &resposta)
{
    bool numero = false;
    const int codigo = RemoverAcentos(resposta).left(2).toInt(&numero);
    if (!numero)
        return;
    const CausaFalha causa = causaDaResposta(resposta);
    switch (codigo) {
    case -4:
    case -3:
        // The state or the environment chosen has no service: the cause says which and what to choose.
        caixaAtencao(causa.causa, QString());
        break;
    case -1:
        // The cause as the layer wrote it, before folding took its accents;
        // the library's own text only as its detail.
        caixaFalha(QStringLiteral("-1 - Erro durante a transmissão"), causa,
                   QStringLiteral("Verifique e tente novamente..."));
        break;
    case -2:
        caixaFalha(QStringLiteral("-2 - Erro durante a transmissao"), causa,
                   QStringLiteral("Verifique e tente novamente..."));
        break;
    default:
        break;
    }
}

} // namespace

bool usaEnvioDireto(int uf)
{
    return uf == 52 || uf == 35;
}

bool enviarDireto(const std::function<QString(const QByteArray &)> &chamada, const QString &nomeResposta,
                  const QString &entrada, const QString &saida, QString *memo)
{
    const std::optional<QByteArray> pedido = lerTextoUtf8(entrada);
    if (!pedido)
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1").arg(entrada).toStdString());
    if (memo)
        *memo = QString::fromUtf8(*pedido);
    const QString resposta = chamada(*pedido);

    // An answer is read as XML first (the detailed form holds the request
    // envelope and the whole response); only its texts are folded.
    QString dobrada;
    if (!resposta.startsWith(QLatin1Char('-'))) {
        if (const std::optional<QByteArray> elemento = elementoResposta(resposta.toUtf8(), nomeResposta))
            if (const std::optional<QByteArray> dobrado = DobrarTextosXml(*elemento))
                dobrada = Declaracao + QString::fromUtf8(*dobrado);
    }
    const bool respondida = !dobrada.isEmpty();
    if (!respondida)
        dobrada = RemoverAcentos(resposta);
    if (memo)
        *memo = dobrada;
    gravarResposta(saida, dobrada);
    if (respondida)
        return true;
    if (resposta.startsWith(QLatin1Char('-')))
        mostrarFalha(resposta);
    else
        caixaFalha(QStringLiteral("-2 - Erro durante a transmissao"),
                   CausaFalha{QStringLiteral("A resposta não contém o elemento %1.").arg(nomeResposta), QString()},
                   QStringLiteral("Verifique e tente novamente..."));
    return false;
}
