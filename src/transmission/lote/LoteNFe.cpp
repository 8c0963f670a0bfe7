/*
 * Turns a signed NF-e file into a batch file, posts a batch for authorisation and posts a receipt
 * query. The steps share no state: each one reports through `resultado`, emptied on entry and
 * filled with a bare file name only once the file has been written, so the caller can pass that
 * name on as the next step's `passo.arquivo`. Generation cuts the NF-e out of the signed text,
 * compares its key with the invoice's and measures the message before anything reaches the disk.
 * Expected refusals end in a dialog, while a batch that cannot be stored throws.
 */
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
    // lastIndexOf gives -1 when a separator is absent, so a plain name starts at 0 and comes back
    // whole. With both kinds present the later one wins: "C:\notas/a.xml" gives "a.xml".
    const qsizetype barra = std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\')));
    return nome.mid(barra + 1);
}

// A piece of a file name taken from data: it must not reach another folder.
bool nomeSeguro(const QString &parte)
{
    // An empty piece is refused too, so a blank invoice number stops the step instead of producing
    // a name without it.
    return !parte.isEmpty() && !parte.contains(QLatin1Char('/')) && !parte.contains(QLatin1Char('\\')) &&
           parte != QLatin1String("..") && parte != QLatin1String(".");
}

QString caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

QString versaoXml()
{
    // Read from the settings on each generation, so a changed layout version applies to the next
    // batch.
    const IniFile ini(CreateIniFile());
    return Config::lerTexto(ini, Config::NFe, "VersaoXML");
}

} // namespace

void GerarArquivoLote(const QString &numeroNota, const IdentidadeDocumento &identidade, int numeroLote,
                      const QString &pastaAssinada, const QString &pastaLote, const QString &arquivoAssinado,
                      QString &resultado)
{
    // Emptied before any check, so that every early return, and the throws too, leave the caller
    // without a file name.
    resultado.clear();
    const QString versao = versaoXml();
    // A batch folder that is not there is the caller's failure, whatever the
    // signed file holds: it is told before the signed file is looked at.
    if (!QFileInfo(pastaLote).isDir())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o lote: a pasta %1 não existe").arg(pastaLote).toStdString());

    QByteArray assinado;
    // Gives -1 for an unusable invoice number, an unreadable file and a text without "<NFe" alike,
    // so that the three share the one message below.
    const qsizetype inicio = [&]() -> qsizetype {
        if (!nomeSeguro(numeroNota))
            return -1;
        const auto lido = lerTextoUtf8(caminho(pastaAssinada, parteNome(arquivoAssinado)));
        if (!lido)
            return -1;
        assinado = *lido;
        return assinado.indexOf("<NFe");
    }();
    // The search starts at the opening tag, and `fim` is where the closing tag begins. The slice
    // taken from these two therefore lacks "</NFe>", which montarLoteNFe writes itself; including
    // it here would close the element twice.
    const qsizetype fim = inicio < 0 ? -1 : assinado.indexOf("</NFe>", inicio);
    if (fim < 0) {
        dialogs().showMessage(QStringLiteral("Erro na geração do lote da NFE!"));
        return;
    }

    // A signed file left by an earlier generation of the invoice is never
    // sent under the key the invoice has now.
    const QByteArray nfe = assinado.mid(inicio, fim - inicio);
    if (const QString chaveAssinada = identidadeDoDocumento(nfe).chave; chaveAssinada != identidade.chave) {
        dialogs().showMessage(QStringLiteral("Erro na geração do lote da NFE!\nA NF-e assinada tem a chave \"%1\", e "
                                             "a nota, a chave \"%2\".")
                                  .arg(chaveAssinada, identidade.chave));
        return;
    }

    // Refused before it is written, so that its number stays unused.
    const MedidaNFe medida = medirNFe(assinado);
    // The measure was taken on `assinado`, not on the slice, because medirNFe finds nothing in a
    // text without "</NFe>". The same `versao` must go to the size estimate and to montarLoteNFe,
    // or the size checked would not be that of the batch written.
    const QString recusa =
        recusaTamanhoMensagem(tamanhoMensagemAutorizacao(medida.bytesNFe, versao), medida.bytesItens, medida.itens);
    if (!recusa.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Erro na geração do lote da NFE!\n") + recusa);
        return;
    }
    const QByteArray lote = montarLoteNFe(versao, numeroLote, nfe);

    const QString nome = NomeArquivoLote(numeroLote, numeroNota, agora().date(), identidade);
    QString erro;
    const QString destino = caminho(pastaLote, nome);
    if (!writeFileAtomically(destino, lote, &erro))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o lote %1: %2").arg(destino, erro).toStdString());
    // Set only after the write succeeded, so a name in `resultado` means the batch file is there.
    resultado = nome;
}

void TransmitirLote(const PassoServico &passo, const QString &numeroNota, const IdentidadeDocumento &identidade,
                    QString &resultado)
{
    resultado.clear();
    const QString entrada = caminho(passo.pastaEntrada, parteNome(passo.arquivo));
    if (!QFileInfo::exists(entrada)) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    const QString nomeRetorno = NomeRetornoNFe(numeroNota, agora().date(), identidade);
    // The invoice number is part of the reply's name, so it is checked before that name is joined
    // to the output folder and before anything is sent.
    if (!nomeSeguro(numeroNota)) {
        dialogs().showMessage(QStringLiteral("Erro na transmissão da NFE!"));
        return;
    }
    BusyCursor ampulheta;
    CausaFalha causa;
    const int codigo = fncNFeAutorizacaoPath(
        {.entrada = entrada, .saida = caminho(passo.pastaSaida, nomeRetorno), .causa = &causa}, passo.envio);
    // Any other code leaves `resultado` empty and is explained to the user together with the cause
    // the service call filled in.
    if (codigo == ArquivoRespostaGravado)
        resultado = nomeRetorno;
    else
        mensagemCodigoServico(codigo, causa);
}

void ConsultarRecibo(const PassoServico &passo, const QString &numeroNota, const IdentidadeDocumento &identidade,
                     QString &resultado)
{
    resultado.clear();
    // Done before the checks, so the reply folder exists even when the request turns out to be
    // missing. TransmitirLote does not create its folder.
    QDir().mkpath(passo.pastaSaida);
    const QString nomeRetorno = NomeRetornoConsultaRecibo(numeroNota, agora().date(), identidade);
    const QString entrada = caminho(passo.pastaEntrada, parteNome(passo.arquivo));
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
    // This step words its own failures instead of using mensagemCodigoServico as TransmitirLote
    // does. Only the code for a stored reply fills `resultado`.
    switch (fncNfeRetAutorizacaoPath(
        {.entrada = entrada, .saida = caminho(passo.pastaSaida, nomeRetorno), .causa = &causa}, passo.envio)) {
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
