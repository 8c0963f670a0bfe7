/*
 * Issues an event on an authorised invoice, either a correction letter or a cancellation, from the
 * typed text to the database row. Both entry points run processar, with Perfil and Configuracao
 * supplying most of what differs. The order is fixed: checks, event document, signature, signed
 * copy, batch, sending, reply, recording. A step that reports failure ends the command with the
 * result built so far. The batch counter is committed once the batch file exists, and the event
 * only after the authority has registered it.
 */
#include "transmission/eventos/CartaCancelamento.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/xml/XmlNode.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/comum/RespostaArquivo.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/signing/EscolherCertificado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace {

enum class Tipo { Carta, Cancelamento };

// What sets the two events apart.
struct Perfil {
    const char *pasta; // event folder under the month
    const char *secao; // settings section
    const char *tipoAssinatura;
    int tamanhoMaximo; // of the folded text
    QString erroGerar, erroAssinar, erroLote, erroTransmitir, rotuloLoteRecusado, rotuloRegistrado;
};

// The values are given by position and must follow the order of the fields in Perfil. The six
// messages share one type, so swapping two of them would compile and show the wrong text.
Perfil perfil(Tipo tipo)
{
    if (tipo == Tipo::Carta)
        return {"CartaCorrecao",
                Config::EventoNFe_CCe,
                "CCe",
                1000,
                QStringLiteral("Erro ao Gerar Carta de Correção..."),
                QStringLiteral("Erro ao Assinar Carta de Correção..."),
                QStringLiteral("Erro ao Gerar Lote Carta de Correção..."),
                QStringLiteral("Erro Transmitir Carta de Correção..."),
                QStringLiteral("Rejeição:"),
                QStringLiteral("Evento Processado")};
    return {"Cancelamento",
            Config::EventoNFe_Canc,
            "Canc",
            255,
            QStringLiteral("Erro ao Gerar Cancelamento..."),
            QStringLiteral("Erro ao Assinar Cancelamento..."),
            QStringLiteral("Erro ao Gerar Lote de Cancelamento..."),
            QStringLiteral("Erro Transmitir Cancelamento..."),
            QStringLiteral("Evento rejeitado!"),
            QStringLiteral("Evento Processado!")};
}

// Names only the step that failed. Where a cause is known, as with a failed copy, processar shows
// it in a box of its own before calling this.
void falhaDePasso(const QString &texto)
{
    caixaAtencao(texto, QStringLiteral("Verifique e tente novamente..."));
}

// The text as the event carries it: line breaks as blanks, accents folded,
// only the characters the authority accepts, no blanks at the ends.
QString textoDoEvento(const QString &texto)
{
    QString t = texto;
    // The pair is replaced before the single characters, so a Windows line break becomes one blank
    // and not two: "a\r\nb" gives "a b". That matters for the length, which processar measures on
    // this result.
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return RemoverAcentos(t).trimmed();
}

// The authority holds the event: registered and linked (135), registered
// without the link (136), or registered after the deadline (155).
bool eventoRegistrado(const QString &cStat)
{
    // A code accepted here makes processar write the event's row and change the invoice; every
    // other code, the empty one included, is shown as a rejection and records nothing.
    return cStat == QLatin1String("135") || cStat == QLatin1String("136") || cStat == QLatin1String("155");
}

// "YYYY-MM-DDThh:mm:ss..." as the wall-clock time it names.
QDateTime dataHoraRegistro(const QString &dh)
{
    // The first 19 characters end at the seconds, so "2024-03-05T10:20:30-03:00" gives 10:20:30
    // with the offset dropped and no conversion. Empty or malformed text gives a null date, which
    // gravarEvento tests for.
    QDateTime d = QDateTime::fromString(dh.left(19), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return d.isValid() ? d : QDateTime();
}

QString caminhoRelativo(const QString &mes, const char *pasta, const char *passo, const QString &nome)
{
    // The path kept in the database is relative to the issuer's files folder and uses backslashes,
    // for example "032024\Cancelamento\4. Retorno\" and the file name. The paths processar opens
    // are built separately, with the root and forward slashes.
    return mes + QLatin1Char('\\') + QLatin1String(pasta) + QLatin1Char('\\') + QLatin1String(passo) +
           QLatin1Char('\\') + nome;
}

// The settings of one command, read once so that the document, the batch, the sending and the
// database row all use the same event code and version.
struct Configuracao {
    QString tipoEvento, versao, descricao;
    // Filled for a correction letter only; for a cancellation the five stay empty.
    QString condicoes[5];
    int modoTransmissao = 0;
    bool detalhado = false;
};

Configuracao lerConfiguracao(Tipo tipo)
{
    const IniFile ini(CreateIniFile());
    const Perfil p = perfil(tipo);
    Configuracao c;
    // Trimmed because the code becomes part of the event's identifier through IdEvento, where a
    // stray blank would end up in the middle.
    c.tipoEvento = Config::lerTexto(ini, p.secao, "CodigoEvento").trimmed();
    c.versao = Config::lerTexto(ini, Config::EventoNFe, "VersaoXMLEvento");
    c.descricao = Config::lerTexto(ini, p.secao, "DescricaoEvento");
    if (tipo == Tipo::Carta) {
        static const char *const chaves[5] = {"CondUsoCCe_1", "CondUsoCCe_2", "CondUsoCCe_3", "CondUsoCCe_4",
                                              "CondUsoCCe_5"};
        for (int i = 0; i < 5; ++i)
            c.condicoes[i] = Config::lerTexto(ini, Config::EventoNFe_CCe, chaves[i]);
    }
    c.modoTransmissao = Config::lerInteiro(ini, Config::NFe, "ModoTransmissao");
    c.detalhado = Config::lerBooleano(ini, Config::NFe, "RetornoDetalhado");
    return c;
}

bool notaAceitaEvento(const NotaEvento &nota, Tipo tipo)
{
    static const QRegularExpression chave(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{44}")));
    QString motivo;
    // The first reason that applies is the only one shown. The 'S' tested next is what
    // gravarEvento writes for a registered cancellation, so a cancelled invoice takes no further
    // event. The number is checked because it becomes part of file names, and the protocol only
    // for a cancellation, whose document carries it.
    if (nota.status != 1)
        motivo = QStringLiteral("A nota %1 não está autorizada: só uma nota autorizada recebe Carta de Correção ou "
                                "Cancelamento.")
                     .arg(nota.numeroNota);
    else if (nota.situacao.trimmed() == QLatin1String("S"))
        motivo = QStringLiteral("A nota %1 está cancelada.").arg(nota.numeroNota);
    else if (!chave.match(nota.chaveNFe).hasMatch())
        motivo = QStringLiteral("A chave de acesso da nota %1 não tem 44 dígitos.").arg(nota.numeroNota);
    else if (!parteNomeSegura(nota.numeroNota))
        motivo = QStringLiteral("A nota não tem número.");
    else if (tipo == Tipo::Cancelamento && nota.numeroProtocolo.trimmed().isEmpty())
        motivo = QStringLiteral("A nota %1 não tem protocolo de autorização.").arg(nota.numeroNota);
    if (motivo.isEmpty())
        return true;
    dialogs().messageBox(motivo, QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
    return false;
}

// Everything gravarEvento needs, filled by position in processar. `nota` and `config` point to
// processar's own variables, so the structure must not outlive that call.
struct DadosRegistro {
    const NotaEvento *nota;
    Tipo tipo;
    const Configuracao *config;
    int sequencia;
    QDateTime momento;
    QString texto;     // the correction or the justification, folded
    QString condicoes; // the correction letter's conditions, joined
    // Relative paths, not XML text: the batch file as sent, and the reply file.
    QString xmlAssinatura, xmlRetorno;
    QString nProt, dhRegEvento;
};

// The registered event in one step: its row, the protocol on that row, the invoice.
int gravarEvento(IBTransaction &transacao, const DadosRegistro &d)
{
    // Insert, protocol and invoice update are confirmed together by the one Commit at the end. An
    // exception on the way never reaches it, so the event's row is not committed without the
    // matching change to the invoice.
    RetainingGuard comando(transacao);
    const NotaEvento &nota = *d.nota;
    IBQuery q(transacao);
    // The two statements differ in the columns for the text: XCORRECAO and XCOND_USO for a letter,
    // XJUSTIFICATIVA and NUM_PROT_NF for a cancellation. The parameters set below under the same
    // test must stay in step with them.
    if (d.tipo == Tipo::Carta)
        q.setSQL(u"insert into EVENTO_NFE (COD_PEDIDOS, ID, CORGAO_UF, TP_AMB, CPF_CNPJ, CHAVE_NFE, DATAHORA_EVENTO, "
                 u"TP_EVENTO, NSEQEVENTO, VERSAO_EVENTO, DESC_EVENTO, XCORRECAO, XCOND_USO, XML_ASSINATURA, "
                 u"XML_RETORNO) values (:COD_PEDIDOS, :ID, :CORGAO_UF, :TP_AMB, :CPF_CNPJ, :CHAVE_NFE, "
                 u":DATAHORA_EVENTO, :TP_EVENTO, :NSEQEVENTO, :VERSAO_EVENTO, :DESC_EVENTO, :XCORRECAO, :XCOND_USO, "
                 u":XML_ASSINATURA, :XML_RETORNO) returning COD_EVENTO_NFE");
    else
        q.setSQL(u"insert into EVENTO_NFE (COD_PEDIDOS, ID, CORGAO_UF, TP_AMB, CPF_CNPJ, CHAVE_NFE, DATAHORA_EVENTO, "
                 u"TP_EVENTO, NSEQEVENTO, VERSAO_EVENTO, DESC_EVENTO, XJUSTIFICATIVA, NUM_PROT_NF, XML_ASSINATURA, "
                 u"XML_RETORNO) values (:COD_PEDIDOS, :ID, :CORGAO_UF, :TP_AMB, :CPF_CNPJ, :CHAVE_NFE, "
                 u":DATAHORA_EVENTO, :TP_EVENTO, :NSEQEVENTO, :VERSAO_EVENTO, :DESC_EVENTO, :XJUSTIFICATIVA, "
                 u":NUM_PROT_NF, :XML_ASSINATURA, :XML_RETORNO) returning COD_EVENTO_NFE");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(nota.codPedidos);
    q.ParamByName(u"ID").AsString(IdEvento(d.config->tipoEvento, nota.chaveNFe, d.sequencia));
    q.ParamByName(u"CORGAO_UF").AsInteger(nota.codUfEmitente);
    q.ParamByName(u"TP_AMB").AsInteger(nota.tpAmb);
    q.ParamByName(u"CPF_CNPJ").AsString(nota.cnpjEmitente);
    q.ParamByName(u"CHAVE_NFE").AsString(nota.chaveNFe);
    q.ParamByName(u"DATAHORA_EVENTO").AsDateTime(d.momento);
    q.ParamByName(u"TP_EVENTO").AsString(d.config->tipoEvento);
    q.ParamByName(u"NSEQEVENTO").AsInteger(d.sequencia);
    q.ParamByName(u"VERSAO_EVENTO").AsString(d.config->versao);
    q.ParamByName(u"DESC_EVENTO").AsString(d.config->descricao);
    if (d.tipo == Tipo::Carta) {
        q.ParamByName(u"XCORRECAO").AsString(d.texto);
        q.ParamByName(u"XCOND_USO").AsString(d.condicoes);
    } else {
        q.ParamByName(u"XJUSTIFICATIVA").AsString(d.texto);
        q.ParamByName(u"NUM_PROT_NF").AsString(nota.numeroProtocolo);
    }
    q.ParamByName(u"XML_ASSINATURA").AsString(d.xmlAssinatura);
    q.ParamByName(u"XML_RETORNO").AsString(d.xmlRetorno);
    q.ExecSQL();
    // The key comes from the insert's returning clause, so the update that follows reaches exactly
    // this row, even while other stations are inserting.
    const int codEvento = q.FieldByName(u"COD_EVENTO_NFE").AsInteger();

    const QDateTime registro = dataHoraRegistro(d.dhRegEvento);
    IBQuery u(transacao);
    u.setSQL(u"update EVENTO_NFE set NUM_PROT_RET_EVENTO = :NUM_PROT_RET_EVENTO, DATAHORA_REGEVENTO = "
             u":DATAHORA_REGEVENTO where COD_EVENTO_NFE = :COD_EVENTO_NFE");
    u.ParamByName(u"NUM_PROT_RET_EVENTO").AsString(d.nProt);
    // A registration time that could not be read leaves the parameter unset; the protocol is
    // stored all the same.
    if (registro.isValid())
        u.ParamByName(u"DATAHORA_REGEVENTO").AsDateTime(registro);
    u.ParamByName(u"COD_EVENTO_NFE").AsInteger(codEvento);
    u.ExecSQL();

    IBQuery p(transacao);
    // The number stored for a letter is the base for the next one, and it is what outraEstacaoAgiu
    // compares. A cancellation leaves that number alone and sets 'S', which notaAceitaEvento
    // refuses from then on.
    if (d.tipo == Tipo::Carta) {
        p.setSQL(u"update PEDIDOS set nSeqEvento = :nSeqEvento where COD_PEDIDOS = :COD_PEDIDOS");
        p.ParamByName(u"nSeqEvento").AsInteger(d.sequencia);
    } else {
        p.setSQL(u"update PEDIDOS set SITUACAO_NF = 'S', DATAHORA_CANCELAMENTO = :DATAHORA_CANCELAMENTO "
                 u"where COD_PEDIDOS = :COD_PEDIDOS");
        if (registro.isValid())
            p.ParamByName(u"DATAHORA_CANCELAMENTO").AsDateTime(registro);
    }
    p.ParamByName(u"COD_PEDIDOS").AsInteger(nota.codPedidos);
    p.ExecSQL();
    comando.Commit();
    return codEvento;
}

// What another workstation did to the invoice since this command read it
// (`antes`): a correction letter or a cancellation it registered meanwhile.
// Empty when the row is as it was.
QString outraEstacaoAgiu(IBTransaction &transacao, const NotaEvento &antes, Tipo tipo)
{
    NotaEvento atual;
    try {
        atual = LerNotaEvento(transacao, antes.codPedidos);
    } catch (const std::exception &) {
        // An invoice that cannot be read again is treated as unchanged. This check only adds an
        // explanation to a failure already found, so its own error must not take that one's place.
        return {};
    }
    // If the command read 2 and the row now says 3, letter 3 came from elsewhere. This is looked
    // at only when issuing a letter; during a cancellation a new letter is not reported.
    if (tipo == Tipo::Carta && atual.nSeqEvento > antes.nSeqEvento)
        return QStringLiteral("Outra estação registrou a Carta de Correção nº %1 desta nota enquanto esta a "
                              "preparava: nada foi enviado por esta estação. Confira a nota na lista antes de emitir "
                              "outra.")
            .arg(atual.nSeqEvento);
    // The state must have changed since the first reading.
    if (atual.situacao.trimmed() != antes.situacao.trimmed() && atual.situacao.trimmed() == QLatin1String("S"))
        return QStringLiteral("Outra estação cancelou esta nota enquanto esta preparava o evento: nada foi enviado "
                              "por esta estação. Confira a nota na lista.");
    return {};
}

ResultadoEvento processar(Tipo tipo, IBTransaction &transacao, int codPedidos, const QString &textoDigitado,
                          const QString &pastaArquivos)
{
    ResultadoEvento resultado;
    const Perfil p = perfil(tipo);
    QString raiz;
    if (!pastaArquivosValida(pastaArquivos, &raiz))
        return resultado;
    // This reading serves the whole command: the later steps take their values from it, and
    // outraEstacaoAgiu compares the row against it. A missing invoice throws and leaves processar.
    const NotaEvento nota = LerNotaEvento(transacao, codPedidos);
    if (!notaAceitaEvento(nota, tipo))
        return resultado;

    const QString texto = textoDoEvento(textoDigitado);
    // Measured after folding and trimming, so the limits apply to what is sent: fifteen blanks
    // count as nothing and are refused. `textoRecusado` lets the caller tell this refusal from the
    // others.
    if (texto.size() < 15 || texto.size() > p.tamanhoMaximo) {
        dialogs().showMessage(tipo == Tipo::Carta
                                  ? QStringLiteral("O texto da Carta de Correção deve conter no mínimo 15 e no máximo "
                                                   "1000 caracteres (sem contar acentos e caracteres especiais).")
                                  : QStringLiteral("A justificativa do Cancelamento deve conter no mínimo 15 e no "
                                                   "máximo 255 caracteres (sem contar acentos e caracteres "
                                                   "especiais)."));
        resultado.textoRecusado = true;
        return resultado;
    }
    // The stored number is that of the last registered letter, so the last one allowed carries the
    // limit itself and the next is refused here.
    if (tipo == Tipo::Carta && nota.nSeqEvento >= LimiteCartasCorrecao) {
        dialogs().messageBox(QStringLiteral("Não é possível emitir nova Carta Correção.\rO cota de emissão de CCe já "
                                            "foi atingida!"),
                             QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
        return resultado;
    }
    // The event is signed and sent with the issuer's certificate, chosen once.
    ComandoCertificado comandoCertificado(nota.cnpjEmitente);
    // Asked before any folder or file is created. The object constructed above lives until
    // processar returns, so both the signing and the sending happen within its lifetime.
    if (const QString recusa = RecusaCertificadoEmitente(nota.cnpjEmitente); !recusa.isEmpty()) {
        dialogs().messageBox(recusa, QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        return resultado;
    }
    // With two letters registered the next is number 3. The stored number advances only in
    // gravarEvento, so a rejected letter's number is used again. A cancellation is always 1,
    // matching the fixed "_1" in its file name.
    const int sequencia = tipo == Tipo::Carta ? nota.nSeqEvento + 1 : 1;
    const Configuracao config = lerConfiguracao(tipo);
    // One clock reading gives the folder's month, the time in the document and the time in the
    // row, so they agree even if the month turns while the command runs.
    const QDateTime momento = agora();
    const QString mes = mesArquivo(momento.date());
    // A cancellation in March 2024 works under "<root>/032024/Cancelamento". The numbered folders
    // follow the order of the steps, and each is created just before the step that fills it.
    const QString pastaEvento = raiz + QLatin1Char('/') + mes + QLatin1Char('/') + QLatin1String(p.pasta);
    const QString pastaAssinar = pastaEvento + QStringLiteral("/1. Assinar");
    const QString pastaAssinadas = pastaEvento + QStringLiteral("/2. Assinadas_ATransmitir");
    const QString pastaLote = pastaEvento + QStringLiteral("/3. Lote_Transmitido");
    const QString pastaRetorno = pastaEvento + QStringLiteral("/4. Retorno");
    if (!criarPastas({pastaAssinar}))
        return resultado;

    // The event document; its files carry the invoice's key and environment.
    const IdentidadeDocumento identidade{nota.chaveNFe, nota.tpAmb};
    const EventoNota evento{.nota = nota,
                            .momento = momento,
                            .tipoEvento = config.tipoEvento,
                            .versao = config.versao,
                            .descricao = config.descricao};
    QString arquivo;
    if (tipo == Tipo::Carta)
        GerarXmlCartaCorrecao(evento, sequencia,
                              {.correcao = texto,
                               .condicoes = {config.condicoes[0], config.condicoes[1], config.condicoes[2],
                                             config.condicoes[3], config.condicoes[4]}},
                              pastaAssinar, arquivo);
    else
        GerarXmlCancelamento(evento, nota.numeroProtocolo.trimmed(), texto, pastaAssinar, arquivo);
    // The generators return the bare file name through `arquivo`; an empty name is their sign of
    // failure.
    if (arquivo.isEmpty()) {
        falhaDePasso(p.erroGerar);
        return resultado;
    }

    // Its signature, and the signed copy.
    if (!criarPastas({pastaAssinadas}))
        return resultado;
    // The copy below is taken from this same path, so the signing has to be finished first. An
    // empty return means it failed.
    if (AssinarArquivoXml(pastaAssinar, arquivo, QLatin1String(p.tipoAssinatura), nota.numeroNota).isEmpty()) {
        falhaDePasso(p.erroAssinar);
        return resultado;
    }
    const QString copia = pastaAssinadas + QLatin1Char('/') + arquivo;
    // QFile::copy does not overwrite, and a retry on the same day with the same sequence can
    // produce the same name. A removal that fails needs no test here, because the copy then fails
    // and is reported.
    QFile::remove(copia);
    if (!QFile::copy(pastaAssinar + QLatin1Char('/') + arquivo, copia)) {
        // A copy that appeared since it was removed is another workstation's,
        // signing the same event of this invoice now.
        QString motivo = outraEstacaoAgiu(transacao, nota, tipo);
        if (motivo.isEmpty() && QFileInfo::exists(copia))
            motivo = QStringLiteral("Outra estação está emitindo este evento desta nota agora (o arquivo dela está "
                                    "nessa pasta): nada foi enviado por esta estação. Aguarde e confira a nota na "
                                    "lista antes de tentar de novo.");
        dialogs().showMessage(QStringLiteral("Não foi possível copiar o evento assinado para %1.").arg(copia) +
                              (motivo.isEmpty() ? QString() : QLatin1Char('\n') + motivo));
        falhaDePasso(p.erroAssinar);
        return resultado;
    }

    // The batch; its number is used up once the batch file exists.
    if (!criarPastas({pastaLote}))
        return resultado;
    QString lote;
    {
        // Leaving this block without a batch file skips the Commit, so the advance of the counter
        // is not confirmed. Once committed, the number stays used even if the sending fails.
        RetainingGuard contador(transacao);
        const QString numeroLote =
            QString::number(avancarContadorEmitente(transacao, ContadorEmitente::LoteEvento, nota.codEmitente));
        const LoteEvento pedido{.lote = numeroLote,
                                .versao = config.versao,
                                .pastaAssinada = pastaAssinadas,
                                .pastaLote = pastaLote,
                                .arquivoAssinado = arquivo,
                                .numeroNota = nota.numeroNota,
                                .identidade = identidade};
        if (tipo == Tipo::Carta)
            GerarLoteCartaCorrecao(pedido, lote);
        else
            GerarLoteCancelamento(pedido, lote);
        if (lote.isEmpty()) {
            if (const QString motivo = outraEstacaoAgiu(transacao, nota, tipo); !motivo.isEmpty())
                dialogs().showMessage(motivo);
            falhaDePasso(p.erroLote);
            return resultado;
        }
        contador.Commit();
    }

    // The sending.
    if (!criarPastas({pastaRetorno}))
        return resultado;
    QString retorno;
    TransmitirEvento({.arquivo = lote,
                      .pastaEntrada = pastaLote,
                      .pastaSaida = pastaRetorno,
                      .envio = {.uf = nota.codUfEmitente,
                                .ambiente = nota.tpAmb,
                                .versao = config.versao,
                                .modoTransmissao = config.modoTransmissao,
                                .detalhado = config.detalhado}},
                     nota.numeroNota, sequencia, identidade, retorno);
    // An empty name means there is no reply file. Nothing is recorded then: the invoice keeps its
    // sequence and its state.
    if (retorno.isEmpty()) {
        falhaDePasso(p.erroTransmitir);
        return resultado;
    }
    // Set before the reply is opened, so the caller has the path even when the reply cannot be
    // read or the event is rejected.
    resultado.arquivoRetorno = caminhoRelativo(mes, p.pasta, "4. Retorno", retorno);

    // The reply.
    std::shared_ptr<IXMLTRetEnvEvento> resposta;
    try {
        resposta = AbrirRespostaEvento(pastaRetorno + QLatin1Char('/') + retorno);
    } catch (const XmlError &e) {
        dialogs().showMessage(QStringLiteral("Erro ao abrir o arquivo de retorno do evento: ") + e.message());
        return resultado;
    }
    PainelRetorno &painel = resultado.painel;
    painel.mostrar = true;
    const QString cStatLote = resposta->Get_cStat();
    // The reply has two levels of status. 128 says only that the batch was processed; any other
    // code refuses it as a whole, and the panel shows the batch's own reason without looking for
    // an event.
    if (cStatLote != QLatin1String("128")) {
        resultado.cStat = cStatLote;
        painel.rotulo = p.rotuloLoteRecusado;
        painel.linhas << cStatLote + QStringLiteral(": ") + resposta->Get_xMotivo();
        return resultado;
    }
    QString cStat, xMotivo, dhRegEvento, nProt;
    // The batch carries one event, so only the first item is read. With no item the texts stay
    // empty, and the empty status falls into the rejection branch below.
    if (resposta->Get_retEvento()->Count() > 0) {
        const auto inf = resposta->Get_retEvento()->Get_Item(0)->Get_infEvento();
        cStat = inf->Get_cStat();
        xMotivo = inf->Get_xMotivo();
        dhRegEvento = inf->Get_dhRegEvento();
        nProt = inf->Get_nProt();
    }
    // From here the result carries the event's own status in place of the batch's 128.
    resultado.cStat = cStat;
    if (!eventoRegistrado(cStat)) {
        painel.rotulo = QStringLiteral("Evento Processado com Rejeição!");
        painel.linhas << QStringLiteral("--  ") + dhRegEvento + QStringLiteral("  --")
                      << QStringLiteral("Status: ") + cStat << QStringLiteral("Motivo: ") + xMotivo;
        return resultado;
    }

    // Given by position, in the order of the fields of DadosRegistro. The time is that of the
    // document, not of the reply, and the conditions are joined with single blanks into one text
    // for XCOND_USO.
    DadosRegistro d{&nota,
                    tipo,
                    &config,
                    sequencia,
                    momento,
                    texto,
                    tipo == Tipo::Carta
                        ? QStringList(std::begin(config.condicoes), std::end(config.condicoes)).join(QLatin1Char(' '))
                        : QString(),
                    caminhoRelativo(mes, p.pasta, "3. Lote_Transmitido", lote),
                    resultado.arquivoRetorno,
                    nProt,
                    dhRegEvento};
    // The result is marked as registered only after this returns, hence after its Commit. An
    // exception here leaves processar without a result.
    resultado.codEventoNfe = gravarEvento(transacao, d);
    resultado.registrado = true;
    resultado.nProt = nProt;
    painel.verde = true;
    painel.rotulo = p.rotuloRegistrado;
    painel.linhas << QStringLiteral("--  ") + dhRegEvento + QStringLiteral("  --")
                  << QStringLiteral("Nº Protocolo: ") + nProt;
    // 135 is the ordinary outcome and needs no remark; for 136 or 155 the panel also shows the
    // status and the authority's reason.
    if (cStat != QLatin1String("135"))
        painel.linhas << QStringLiteral("Status: ") + cStat + QStringLiteral(" - ") + xMotivo;
    return resultado;
}

} // namespace

NotaEvento LerNotaEvento(IBTransaction &transacao, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(u"select COD_PEDIDOS, COD_EMITENTE, NUM_NF, CHAVE_NFE, CNPJ_EMITENTE, COD_UF_EMITENTE, TP_AMB, num_Prot, "
             u"nSeqEvento, STATUS, SITUACAO_NF from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    // processar lets this exception pass to its caller, while outraEstacaoAgiu catches it and
    // reports no change.
    if (q.Eof())
        throw std::runtime_error(
            QStringLiteral("A nota de código %1 não existe no banco de dados.").arg(codPedidos).toStdString());
    NotaEvento n;
    n.codPedidos = codPedidos;
    n.codEmitente = q.FieldByName(u"COD_EMITENTE").AsInteger();
    // The texts are trimmed because fixed-width columns come padded with blanks: a padded key
    // would fail the 44-digit test, and a padded number would spoil the file names.
    n.numeroNota = q.FieldByName(u"NUM_NF").AsString().trimmed();
    n.chaveNFe = q.FieldByName(u"CHAVE_NFE").AsString().trimmed();
    n.cnpjEmitente = q.FieldByName(u"CNPJ_EMITENTE").AsString().trimmed();
    n.codUfEmitente = q.FieldByName(u"COD_UF_EMITENTE").AsInteger();
    n.tpAmb = q.FieldByName(u"TP_AMB").AsInteger();
    n.numeroProtocolo = q.FieldByName(u"num_Prot").AsString().trimmed();
    n.nSeqEvento = q.FieldByName(u"nSeqEvento").AsInteger();
    n.status = q.FieldByName(u"STATUS").AsInteger();
    // Kept as stored, so whoever compares it has to trim it first, as notaAceitaEvento and
    // outraEstacaoAgiu do.
    n.situacao = q.FieldByName(u"SITUACAO_NF").AsString();
    q.Close();
    return n;
}

ResultadoEvento CartaCorrecao(IBTransaction &transacao, int codPedidos, const QString &correcao,
                              const QString &pastaArquivos)
{
    // The whole command runs inside the call, so a database error from any step, from the first
    // reading to the recording, passes through traduzirConflito.
    return traduzirConflito([&] { return processar(Tipo::Carta, transacao, codPedidos, correcao, pastaArquivos); });
}

ResultadoEvento Cancelamento(IBTransaction &transacao, int codPedidos, const QString &justificativa,
                             const QString &pastaArquivos)
{
    return traduzirConflito(
        [&] { return processar(Tipo::Cancelamento, transacao, codPedidos, justificativa, pastaArquivos); });
}
