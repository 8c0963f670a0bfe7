#include "transmission/lote/LoteNFe.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/TextFile.h"
#include "transmission/comum/PassosComuns.h"
#include "transmission/lote/TamanhoLote.h"
#include "transmission/soap/ServicosNFe.h"
#include "transmission/webservices/SelecionarWebServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// The name part of a file name that may carry a Windows or a POSIX folder.
QString parteNome(const QString &nome)
{
    const qsizetype barra = std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\')));
    return nome.mid(barra + 1);
}

// A piece of a file name taken from data: it must not reach another folder.
bool nomeSeguro(const QString &parte)
{
    return !parte.isEmpty() && !parte.contains(QLatin1Char('/')) && !parte.contains(QLatin1Char('\\')) &&
           parte != QLatin1String("..") && parte != QLatin1String(".");
}

QString caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

QString versaoXml()
{
    const IniFile ini(CreateIniFile());
    return Config::lerTexto(ini, Config::NFe, "VersaoXML");
}

} // namespace

void GerarArquivoLote(const QString &numeroNota, int numeroLote, const QString &pastaAssinada, const QString &pastaLote,
                      const QString &arquivoAssinado, QString &resultado)
{
    resultado.clear();
    const QString versao = versaoXml();
    // A batch folder that is not there is the caller's failure, whatever the
    // signed file holds: it is told before the signed file is looked at.
    if (!QFileInfo(pastaLote).isDir())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o lote: a pasta %1 não existe").arg(pastaLote).toStdString());

    QByteArray assinado;
    const qsizetype inicio = [&]() -> qsizetype {
        if (!nomeSeguro(numeroNota))
            return -1;
        const auto lido = lerTextoUtf8(caminho(pastaAssinada, parteNome(arquivoAssinado)));
        if (!lido)
            return -1;
        assinado = *lido;
        return assinado.indexOf("<NFe");
    }();
    const qsizetype fim = inicio < 0 ? -1 : assinado.indexOf("</NFe>", inicio);
    if (fim < 0) {
        dialogs().showMessage(QStringLiteral("Erro na geração do lote da NFE!"));
        return;
    }

    // Refused before it is written, so that its number stays unused.
    const QByteArray nfe = assinado.mid(inicio, fim - inicio);
    const MedidaNFe medida = medirNFe(assinado);
    const QString recusa =
        recusaTamanhoMensagem(tamanhoMensagemAutorizacao(medida.bytesNFe, versao), medida.bytesItens, medida.itens);
    if (!recusa.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Erro na geração do lote da NFE!\n") + recusa);
        return;
    }
    const QByteArray lote = montarLoteNFe(versao, numeroLote, nfe);

    // Named after the NF-e it carries.
    const QString nome = NomeArquivoLote(numeroLote, numeroNota, agora().date(), identidadeDoDocumento(assinado));
    QString erro;
    const QString destino = caminho(pastaLote, nome);
    if (!writeFileAtomically(destino, lote, &erro))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o lote %1: %2").arg(destino, erro).toStdString());
    resultado = nome;
}

void TransmitirLote(const QString &arquivoLote, const QString &pastaEntrada, const QString &pastaSaida,
                    const QString &numeroNota, const QString &versao, int uf, int ambiente, int modoTransmissao,
                    bool detalhado, bool ignorarCertificadoInvalido, QString &resultado)
{
    resultado.clear();
    const QString entrada = caminho(pastaEntrada, parteNome(arquivoLote));
    if (!QFileInfo::exists(entrada)) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    // Named after the NF-e of the batch.
    const std::optional<QByteArray> lote = lerTextoUtf8(entrada);
    const QString nomeRetorno =
        NomeRetornoNFe(numeroNota, agora().date(), lote ? identidadeDoDocumento(*lote) : IdentidadeDocumento{});
    if (!nomeSeguro(numeroNota)) {
        dialogs().showMessage(QStringLiteral("Erro na transmissão da NFE!"));
        return;
    }
    BusyCursor ampulheta;
    CausaFalha causa;
    const int codigo = fncNFeAutorizacaoPath(entrada, caminho(pastaSaida, nomeRetorno), uf, ambiente, versao,
                                             modoTransmissao, detalhado, ignorarCertificadoInvalido, &causa);
    if (codigo == ArquivoRespostaGravado)
        resultado = nomeRetorno;
    else
        mensagemCodigoServico(codigo, causa);
}

void ConsultarRecibo(const QString &arquivoConsulta, const QString &pastaEntrada, const QString &pastaSaida,
                     const QString &numeroNota, const IdentidadeDocumento &identidade, const QString &versao, int uf,
                     int ambiente, int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                     QString &resultado)
{
    resultado.clear();
    QDir().mkpath(pastaSaida);
    const QString nomeRetorno = NomeRetornoConsultaRecibo(numeroNota, agora().date(), identidade);
    const QString entrada = caminho(pastaEntrada, parteNome(arquivoConsulta));
    if (!QFileInfo::exists(entrada)) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    if (!nomeSeguro(numeroNota)) {
        dialogs().showMessage(QStringLiteral("Erro na consulta da NFE!"));
        return;
    }
    BusyCursor ampulheta;
    CausaFalha causa;
    switch (fncNfeRetAutorizacaoPath(entrada, caminho(pastaSaida, nomeRetorno), uf, ambiente, versao, modoTransmissao,
                                     detalhado, ignorarCertificadoInvalido, &causa)) {
    case ExcecaoNaGravacao:
        dialogs().showMessage(textoComCausa(
            QStringLiteral("Exceção dispara durante a transmissao. Verifique permissão no diretorio de arquivo de "
                           "retorno."),
            causa));
        break;
    case ErroNaTransmissao:
        dialogs().showMessage(textoComCausa(QStringLiteral("Erro durante a transmissao"), causa,
                                            QStringLiteral("Verifique e tente novamente...")));
        break;
    case ArquivoEntradaInexistente:
        dialogs().showMessage(textoComCausa(QStringLiteral("Arquivo xml inexistente"), causa));
        break;
    case ArquivoRespostaGravado:
        resultado = nomeRetorno;
        break;
    default:
        break;
    }
}
