#include "transmission/comum/EnvioDireto.h"

#include "core/helpers/Texto.h"
#include "platform/system/TextFile.h"
#include "transmission/comum/PassosComuns.h"

#include <stdexcept>

bool usaEnvioDireto(int uf)
{
    return uf == 52 || uf == 35;
}

bool enviarDireto(const std::function<QString(const QByteArray &)> &chamada, const QString &entrada,
                  const QString &saida, QString *memo)
{
    const std::optional<QByteArray> pedido = lerTextoUtf8(entrada);
    if (!pedido)
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1").arg(entrada).toStdString());
    if (memo)
        *memo = QString::fromUtf8(*pedido);
    const QString resposta = chamada(*pedido);
    const QString dobrada = RemoverAcentos(resposta);
    if (memo)
        *memo = dobrada;
    QString erro;
    if (!writeFileAtomically(saida, dobrada.toUtf8() + "\r\n", &erro))
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2").arg(saida, erro).toStdString());

    bool numero = false;
    const int codigo = dobrada.left(2).toInt(&numero);
    if (!numero)
        return dobrada.startsWith(QLatin1Char('<'));
    switch (codigo) {
    case -4:
        caixaAtencao(QStringLiteral("Valor do parâmetro iUF desconhecido"), QString());
        break;
    case -3:
        caixaAtencao(QStringLiteral("Valor do parâmetro iTipo desconhecido"), QString());
        break;
    case -1: {
        // The cause as the layer wrote it, before folding took its accents.
        const QString marca = QStringLiteral("Mensagem: ");
        const qsizetype i = resposta.indexOf(marca);
        caixaAtencao(QStringLiteral("Exception disparada durante transmissão. Mensagem: ")
                         + (i >= 0 ? resposta.mid(i + marca.size()) : resposta),
                     QString());
        break;
    }
    case -2:
        caixaAtencao(QStringLiteral("-2 - Erro durante a transmissao"), QStringLiteral("Verifique e tente novamente..."));
        break;
    default:
        break;
    }
    return false;
}
