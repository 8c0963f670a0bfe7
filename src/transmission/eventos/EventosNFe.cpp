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
    if (digitos.size() == 11)
        inf.Set_CPF(digitos);
    else
        inf.Set_CNPJ(digitos);
}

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

void gerarLote(const char *prefixo, const QString &lote, const QString &versao, const QString &pastaAssinada,
               const QString &pastaLote, const QString &arquivoAssinado, const QString &numeroNota, QString &resultado)
{
    resultado.clear();
    if (!QFileInfo(pastaLote).isDir())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o lote do evento: a pasta %1 não existe")
                                     .arg(pastaLote)
                                     .toStdString());

    QByteArray evento;
    if (parteNomeSegura(numeroNota) && parteNomeSegura(lote)) {
        if (const auto lido = lerTextoUtf8(caminho(pastaAssinada, parteNomeArquivo(arquivoAssinado)))) {
            const qsizetype inicio = lido->indexOf("<evento");
            const qsizetype fim = lido->lastIndexOf("</evento>");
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
    texto += "<envEvento versao=\"" + versao.toUtf8() + "\" xmlns=\"" + QByteArray(NFeNamespace) + "\" >";
    texto += "<idLote>" + PreencherZerosEsquerda(lote, 15).toUtf8() + "</idLote>";
    texto += evento;
    texto += "</envEvento>";

    // Named after the invoice of the event it carries.
    const QString nome = NomeLoteEvento(prefixo, lote, numeroNota, agora().date(), identidadeDoDocumento(evento));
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
    return QStringLiteral("ID") + tipoEvento + chave + QStringLiteral("%1").arg(sequencia, 2, 10, QLatin1Char('0'));
}

void GerarXmlCartaCorrecao(const NotaEvento &nota, int sequencia, const QDateTime &momento, const QString &tipoEvento,
                           const QString &versao, const QString &descricao, const QString &correcao,
                           const QString &condicao1, const QString &condicao2, const QString &condicao3,
                           const QString &condicao4, const QString &condicao5, const QString &pasta, QString &resultado)
{
    resultado.clear();
    const std::shared_ptr<IXMLTEvento> evento = CriarDocumentoEventoCCe();
    evento->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    evento->Set_versao(versao);
    const auto inf = evento->Get_infEvento();
    preencherCabecalho(*inf, nota, momento, tipoEvento, sequencia, versao);
    const auto det = inf->Get_detEvento();
    det->Set_versao(versao);
    det->Set_descEvento(descricao);
    det->Set_xCorrecao(correcao);
    det->Set_xCondUso(QStringList{condicao1, condicao2, condicao3, condicao4, condicao5}.join(QLatin1Char(' ')));

    if (!parteNomeSegura(nota.numeroNota)) {
        dialogs().showMessage(textoDataHora(agora()) + QStringLiteral(" - Erro ao Salvar Carta de Correção!"));
        return;
    }
    const QString nome =
        NomeArquivoCartaCorrecao(nota.numeroNota, momento.date(), sequencia, {nota.chaveNFe, nota.tpAmb});
    if (salvar(*evento->OwnerDocument(), caminho(pasta, nome), QStringLiteral(" - Erro ao Salvar Carta de Correção!")))
        resultado = nome;
}

void GerarXmlCancelamento(const NotaEvento &nota, const QDateTime &momento, const QString &tipoEvento,
                          const QString &versao, const QString &descricao, const QString &protocolo,
                          const QString &justificativa, const QString &pasta, QString &resultado)
{
    resultado.clear();
    const std::shared_ptr<IXMLTEvento_Canc> evento = CriarDocumentoEventoCancNFe();
    evento->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    evento->Set_versao(versao);
    const auto inf = evento->Get_infEvento();
    preencherCabecalho(*inf, nota, momento, tipoEvento, 1, versao);
    const auto det = inf->Get_detEvento();
    det->Set_versao(versao);
    det->Set_descEvento(descricao);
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

void GerarLoteCartaCorrecao(const QString &lote, const QString &versao, const QString &pastaAssinada,
                            const QString &pastaLote, const QString &arquivoAssinado, const QString &numeroNota,
                            QString &resultado)
{
    gerarLote("CCeLote_", lote, versao, pastaAssinada, pastaLote, arquivoAssinado, numeroNota, resultado);
}

void GerarLoteCancelamento(const QString &lote, const QString &versao, const QString &pastaAssinada,
                           const QString &pastaLote, const QString &arquivoAssinado, const QString &numeroNota,
                           QString &resultado)
{
    gerarLote("CancelamentoLote_", lote, versao, pastaAssinada, pastaLote, arquivoAssinado, numeroNota, resultado);
}

void TransmitirEvento(const QString &arquivoLote, const QString &pastaEntrada, const QString &pastaSaida,
                      const QString &versao, const QString &numeroNota, int sequencia, int uf, int ambiente,
                      int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido, QString &resultado)
{
    resultado.clear();
    const QString entrada = caminho(pastaEntrada, parteNomeArquivo(arquivoLote));
    if (!QFileInfo(entrada).isFile()) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    // Named after the invoice of the event in the batch.
    const std::optional<QByteArray> lote = lerTextoUtf8(entrada);
    const QString nomeRetorno = NomeRetornoEvento(numeroNota, agora().date(), sequencia,
                                                  lote ? identidadeDoDocumento(*lote) : IdentidadeDocumento{});
    if (!parteNomeSegura(numeroNota)) {
        dialogs().showMessage(QStringLiteral("Erro no Retorno da Carta de Correção!"));
        return;
    }
    BusyCursor ampulheta;
    CausaFalha causa;
    const int codigo = fncNFeRecepcaoEventoPath(entrada, caminho(pastaSaida, nomeRetorno), uf, ambiente, versao,
                                                modoTransmissao, detalhado, ignorarCertificadoInvalido, &causa);
    if (codigo == ArquivoRespostaGravado)
        resultado = nomeRetorno;
    else
        mensagemCodigoServico(codigo, causa);
}
