/*
 * Takes an invoice event from values to reply in three steps: the event document is saved, its
 * signed form is wrapped in a batch, and the batch is sent. The steps share no state beyond file
 * names: each clears `resultado` first and fills it only on success, so an empty name tells the
 * caller not to go on. Signing is not done here; the batch step expects a signed file in its input
 * folder. Letter and cancellation differ in their detail fields and file names and share the
 * helpers for header, saving and batch.
 */
#include "transmission/eventos/EventosNFe.h"

#include "core/helpers/DataHora.h"
#include "core/helpers/Texto.h"
#include "messages/Mensagens.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/Clock.h"
#include "platform/system/TextFile.h"
#include "transmission/comum/NomesArquivos.h"
#include "transmission/comum/PassosComuns.h"
#include "transmission/geracao/Tratamentos.h"
#include "transmission/soap/ServicosNFe.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

// The issuer's document as the event carries it: digits only, in CPF when it
// has eleven of them.
template <class InfEvento> void definirDocumento(InfEvento &inf, const QString &documento)
{
    const QString digitos = documentoLimpo(documento.trimmed());
    // Only the length decides: 11 digits go to CPF, every other length takes the CNPJ branch.
    if (digitos.size() == 11)
        inf.Set_CPF(digitos);
    else
        inf.Set_CNPJ(digitos);
}

// A template, so that both document kinds are filled through setters of the same names. Id is
// built from the same type, key and sequence that go into tpEvento, chNFe and nSeqEvento; change
// them together or the Id contradicts its own fields. The sequence has two digits in the Id ("01")
// and none added in nSeqEvento ("1").
template <class InfEvento>
void preencherCabecalho(InfEvento &inf, const NotaEvento &nota, const QDateTime &momento, const QString &tipoEvento,
                        int sequencia, const QString &versao)
{
    inf.Set_Id(IdEvento(tipoEvento, nota.chaveNFe, sequencia));
    inf.Set_cOrgao(QString::number(nota.codUfEmitente));
    inf.Set_tpAmb(QString::number(nota.tpAmb));
    definirDocumento(inf, nota.cnpjEmitente);
    inf.Set_chNFe(nota.chaveNFe);
    inf.Set_dhEvento(Tratamento::dataHora(momento));
    inf.Set_tpEvento(tipoEvento);
    inf.Set_nSeqEvento(QString::number(sequencia));
    inf.Set_verEvento(versao);
}

// Turns a failed save into a message and false, so the caller leaves `resultado` empty instead of
// passing an exception on.
bool salvar(IXMLDocument &documento, const QString &destino, const QString &falha)
{
    try {
        documento.SaveToFile(destino);
        return true;
    } catch (const std::exception &e) {
        dialogs().showMessage(textoComCausa(textoDataHora(agora()) + falha, causaDoErro(e)));
        return false;
    }
}

// Fails in two ways: without a usable signed event it shows a message and returns, while a missing
// folder or a failed write throws. `resultado` is empty in both cases.
void gerarLote(const char *prefixo, const LoteEvento &pedido, QString &resultado)
{
    // The names bind by position, not by name: reordering the QString members of LoteEvento would
    // still compile and silently swap values here.
    const auto &[lote, versao, pastaAssinada, pastaLote, arquivoAssinado, numeroNota, identidade] = pedido;
    resultado.clear();
    if (!QFileInfo(pastaLote).isDir())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o lote do evento: a pasta %1 não existe")
                                     .arg(pastaLote)
                                     .toStdString());

    QByteArray evento;
    // Both values become part of the batch's file name. An unsuitable one skips the reading and
    // ends in the same message as a missing signed file.
    if (parteNomeSegura(numeroNota) && parteNomeSegura(lote)) {
        if (const auto lido = lerTextoUtf8(caminho(pastaAssinada, parteNomeArquivo(arquivoAssinado)))) {
            const qsizetype inicio = lido->indexOf("<evento");
            const qsizetype fim = lido->lastIndexOf("</evento>");
            // `fim` is where the closing tag starts and 9 is the length of "</evento>": with
            // inicio 40 and fim 500, 469 bytes are taken, up to position 509. An XML declaration
            // before the event stays out, since it cannot stand inside envEvento.
            if (inicio >= 0 && fim > inicio)
                evento = lido->mid(inicio, fim + 9 - inicio);
        }
    }
    if (evento.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Erro na geração do lote da evento!"));
        return;
    }

    QByteArray texto;
    texto.reserve(evento.size() + 200);
    // Joined as bytes, not through an XML document, because writing the event out anew could alter
    // what its signature covers.
    texto += "<envEvento versao=\"" + versao.toUtf8() + "\" xmlns=\"" + QByteArray(NFeNamespace) + "\" >";
    texto += "<idLote>" + PreencherZerosEsquerda(lote, 15).toUtf8() + "</idLote>";
    texto += evento;
    texto += "</envEvento>";

    // Dated today, while the event document's name takes the day of its `momento`; past midnight
    // the two can differ, so pass on the returned name rather than rebuilding it.
    const QString nome = NomeLoteEvento(prefixo, lote, numeroNota, agora().date(), identidade);
    QString erro;
    const QString destino = caminho(pastaLote, nome);
    if (!writeFileAtomically(destino, texto, &erro))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o lote do evento %1: %2").arg(destino, erro).toStdString());
    resultado = nome;
}

} // namespace

QString IdEvento(const QString &tipoEvento, const QString &chave, int sequencia)
{
    // Two digits are a minimum width: 3 gives "03", but 100 would give three digits.
    // LimiteCartasCorrecao, at 20, stays below that.
    return QStringLiteral("ID") + tipoEvento + chave + QStringLiteral("%1").arg(sequencia, 2, 10, QLatin1Char('0'));
}

void GerarXmlCartaCorrecao(const EventoNota &dados, int sequencia, const TextoCartaCorrecao &carta,
                           const QString &pasta, QString &resultado)
{
    resultado.clear();
    const NotaEvento &nota = dados.nota;
    const QDateTime &momento = dados.momento;
    const std::shared_ptr<IXMLTEvento> evento = CriarDocumentoEventoCCe();
    evento->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    evento->Set_versao(dados.versao);
    const auto inf = evento->Get_infEvento();
    preencherCabecalho(*inf, nota, momento, dados.tipoEvento, sequencia, dados.versao);
    const auto det = inf->Get_detEvento();
    det->Set_versao(dados.versao);
    det->Set_descEvento(dados.descricao);
    det->Set_xCorrecao(carta.correcao);
    det->Set_xCondUso(QStringList(carta.condicoes.begin(), carta.condicoes.end()).join(QLatin1Char(' ')));

    // Checked before the number enters a path. The refusal shows the message of a failed save,
    // without a cause.
    if (!parteNomeSegura(nota.numeroNota)) {
        dialogs().showMessage(textoDataHora(agora()) + QStringLiteral(" - Erro ao Salvar Carta de Correção!"));
        return;
    }
    // The same `momento` dates the document and its file name, so both state one day.
    const QString nome =
        NomeArquivoCartaCorrecao(nota.numeroNota, momento.date(), sequencia, {nota.chaveNFe, nota.tpAmb});
    if (salvar(*evento->OwnerDocument(), caminho(pasta, nome), QStringLiteral(" - Erro ao Salvar Carta de Correção!")))
        resultado = nome;
}

void GerarXmlCancelamento(const EventoNota &dados, const QString &protocolo, const QString &justificativa,
                          const QString &pasta, QString &resultado)
{
    resultado.clear();
    const NotaEvento &nota = dados.nota;
    const QDateTime &momento = dados.momento;
    const std::shared_ptr<IXMLTEvento_Canc> evento = CriarDocumentoEventoCancNFe();
    evento->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    evento->Set_versao(dados.versao);
    const auto inf = evento->Get_infEvento();
    preencherCabecalho(*inf, nota, momento, dados.tipoEvento, 1, dados.versao);
    const auto det = inf->Get_detEvento();
    det->Set_versao(dados.versao);
    det->Set_descEvento(dados.descricao);
    // The protocol written is the parameter; nota.numeroProtocolo is not read here.
    det->Set_nProt(protocolo);
    det->Set_xJust(justificativa);

    if (!parteNomeSegura(nota.numeroNota)) {
        dialogs().showMessage(textoDataHora(agora()) + QStringLiteral(" - Erro ao Salvar Cancelamento!"));
        return;
    }
    const QString nome = NomeArquivoCancelamento(nota.numeroNota, momento.date(), {nota.chaveNFe, nota.tpAmb});
    if (salvar(*evento->OwnerDocument(), caminho(pasta, nome), QStringLiteral(" - Erro ao Salvar Cancelamento!")))
        resultado = nome;
}

void GerarLoteCartaCorrecao(const LoteEvento &pedido, QString &resultado)
{
    // The prefix is all that separates the two batch kinds; the content comes from the signed
    // file.
    gerarLote("CCeLote_", pedido, resultado);
}

void GerarLoteCancelamento(const LoteEvento &pedido, QString &resultado)
{
    gerarLote("CancelamentoLote_", pedido, resultado);
}

void TransmitirEvento(const PassoServico &passo, const QString &numeroNota, int sequencia,
                      const IdentidadeDocumento &identidade, QString &resultado)
{
    resultado.clear();
    const QString entrada = caminho(passo.pastaEntrada, parteNomeArquivo(passo.arquivo));
    if (!QFileInfo(entrada).isFile()) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    const QString nomeRetorno = NomeRetornoEvento(numeroNota, agora().date(), sequencia, identidade);
    if (!parteNomeSegura(numeroNota)) {
        dialogs().showMessage(QStringLiteral("Erro no Retorno da Carta de Correção!"));
        return;
    }
    BusyCursor ampulheta;
    CausaFalha causa;
    const int codigo = fncNFeRecepcaoEventoPath(
        {.entrada = entrada, .saida = caminho(passo.pastaSaida, nomeRetorno), .causa = &causa}, passo.envio);
    // This code means that a reply was stored, not that the event was accepted: a rejection is
    // found by reading the reply file.
    if (codigo == ArquivoRespostaGravado)
        resultado = nomeRetorno;
    else
        mensagemCodigoServico(codigo, causa);
}
