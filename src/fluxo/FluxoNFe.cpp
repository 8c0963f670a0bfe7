/*
 * Takes one invoice from its row to the authority's answer: generate, sign, pack into a batch,
 * send, ask for the receipt, read the outcome. transmitir enters at the step stored in sitNFe; a
 * step that succeeds commits its file path and step number and calls the next, so a later press
 * resumes from the last commit. The steps share m_nota, m_arquivos and m_numero, which pressionar
 * sets before any of them runs. File and network work goes through PassosNFe, and printing, e-mail
 * and window updates through the hooks in m_seguir.
 */
#include "fluxo/FluxoNFe.h"

#include "core/helpers/Texto.h"
#include "core/notas/Contingencia.h"
#include "core/notas/EstadoComandos.h"
#include "core/settings/Configuracoes.h"
#include "messages/Mensagens.h"
#include "nfe/NFe.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlDocument.h"
#include "printing/comandos/ImprimirNota.h"
#include "printing/distribuicao/ExportarXmlProc.h"
#include "printing/email/EmailNota.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/comum/RespostaArquivo.h"
#include "transmission/geracao/EmitenteAtual.h"
#include "transmission/geracao/GerarXmlNFe.h"
#include "transmission/lote/LoteNFe.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/soap/ServicosNFe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// These names become part of the paths stored on the invoice's row (see relativo). A renamed
// folder would receive new files only; invoices already under way would still look for theirs
// under the old name.
const char *const PastaAssinar = "1. Assinar";
const char *const PastaAssinadas = "2. Assinadas_ATransmitir";
const char *const PastaLote = "2.1 Lote";
const char *const PastaTransmitidas = "3. Transmitidas";
const char *const PastaConsulta = "4. Consulta";
const char *const PastaRetorno = "5. Retorno";

const QString Atencao = QStringLiteral("Atenção!");
const QString QuebraDupla = QStringLiteral("\r\n\r\n");
const QString PerguntaRelatorio = QStringLiteral("Deseja enviar relatório de erro para QMS Software?");
const QString Aguarde = QStringLiteral("Aguarde alguns minutos e realize a transmissão novamente!");

// What the user reads when the service is paused (108, 109): it looked at
// nothing, so the invoice keeps its step and a later press goes on from it.
QString avisoParalisado(const QString &cStat)
{
    return QStringLiteral("Serviço da SEFAZ paralisado (%1): tente transmitir mais tarde.").arg(cStat);
}

// The statements of every press.
const char16_t *const SqlNota =
    u"select p.STATUS, p.SITUACAO_NF, p.sitNFe, p.NUM_NF, p.COD_EMITENTE, p.COD_UF_EMITENTE, p.CHAVE_NFE, "
    u"p.CNPJ_EMITENTE, "
    u"p.XML, p.XML_ASSINATURA, p.XML_LOTE, p.XML_TRANSMISSAO, p.TIPO_EMIS_NFE, p.DHCONT, p.XJUST, p.TP_AMB, "
    u"s.PATH_ARQUIVOS, "
    u"(select count(*) from PEDIDOS_ITENS i where i.COD_PEDIDOS = p.COD_PEDIDOS) as ITENS "
    u"from PEDIDOS p left join SINTEGRA_INFO s on s.COD_SINTEGRA_INFO = p.COD_EMITENTE "
    u"where p.COD_PEDIDOS = :COD_PEDIDOS";
const char16_t *const SqlLog =
    u" INSERT INTO LOGNFE (COD_PEDIDOS, VERSAODLL, FNC_NFE, nNF, STATUS_TRANSMISSAO, STATUS_RETORNO, "
    u"XML_TRANSMISSAO, XML_RETORNO, DATAHORA) VALUES (:COD_PEDIDOS, :VERSAODLL, :FNC_NFE, :nNF, "
    u":STATUS_TRANSMISSAO, :STATUS_RETORNO, :XML_TRANSMISSAO, :XML_RETORNO, :DATAHORA) ";
const char16_t *const SqlEnvio =
    u"select CHAVE_NFE, COD_UF_EMITENTE, TP_AMB from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS";
const char16_t *const SqlContingencia =
    u"UPDATE PEDIDOS SET DHCONT = :DHCONT, XJUST = :XJUST WHERE COD_PEDIDOS = :COD_PEDIDOS ";
const char *const ColunasDosPassos[] = {"XML",          "XML_ASSINATURA", "XML_LOTE", "XML_TRANSMISSAO",
                                        "XML_CONSULTA", "XML_RETORNO"};

// A column name cannot be a bound parameter, so it is pasted into the text, and arg fills both
// places of %1: "XML_LOTE" gives "SET XML_LOTE = :XML_LOTE". The callers pass literals; text from
// a user or from a file must not reach this function.
QString sqlPasso(const char *coluna)
{
    return QStringLiteral("UPDATE PEDIDOS SET %1 = :%1, sitNFe = :sitNFe WHERE COD_PEDIDOS = :COD_PEDIDOS ")
        .arg(QLatin1String(coluna));
}

class PassosReais final : public PassosNFe {
    // Gathers the arguments of the two network calls. The key is not part of it and travels beside
    // it together with the environment. The designated initialisers must keep the order in which
    // the fields are declared, or this stops compiling.
    static PassoServico passo(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                              const EnvioNFe &e)
    {
        return {.arquivo = nome,
                .pastaEntrada = pastaEntrada,
                .pastaSaida = pastaSaida,
                .envio = {.uf = e.uf,
                          .ambiente = e.ambiente,
                          .versao = e.versao,
                          .modoTransmissao = e.modoTransmissao,
                          .detalhado = e.detalhado}};
    }

public:
    QString gerarNota(IBTransaction &transacao, int codPedidos, const QString &versao, const QString &pastaMes,
                      QString &numeroNota) override
    {
        return GerarXmlNFe(transacao, codPedidos, versao, pastaMes, numeroNota);
    }
    // Generates the document in memory, signs that same document and then writes one file. The
    // result has three shapes the caller must tell apart: no name with a refusal text, no name and
    // nothing else when the file could not be written, and a name whose assinatura says whether
    // the signature was made.
    NotaGerada gerarEAssinar(IBTransaction &transacao, int codPedidos, const QString &versao, const QString &pastaMes,
                             QString &numeroNota) override
    {
        const NFeGerada gerada = GerarNFe(transacao, codPedidos, versao, pastaMes, numeroNota);
        if (gerada.nome.isEmpty()) {
            NotaGerada recusada;
            recusada.recusa = gerada.recusa;
            return recusada;
        }
        NotaGerada r;
        const auto documento = std::dynamic_pointer_cast<TXMLDocument>(gerada.nfe->OwnerDocument());
        // A document that is not a TXMLDocument gives empty bytes here, just as a refused
        // signature does, and both are reported as Recusada.
        r.assinada = documento ? AssinarDocumentoXml(*documento, numeroNota, &gerada.bytes) : QByteArray();
        r.assinatura = r.assinada.isEmpty() ? NotaGerada::Assinatura::Recusada : NotaGerada::Assinatura::Feita;
        // Without a signature the unsigned bytes are written instead, so the number already given
        // to the invoice keeps its document and a later press can sign the file. A failed write
        // returns an empty result, which keeps GerarNota from recording step 1 for a file that is
        // not there.
        if (!GravarNFeGerada(gerada, r.assinada.isEmpty() ? &gerada.bytes : &r.assinada))
            return {};
        r.nome = gerada.nome;
        return r;
    }
    QString assinar(const QString &pasta, const QString &nome, const QString &numeroNota) override
    {
        return AssinarArquivoXml(pasta, nome, QStringLiteral("NFe"), numeroNota);
    }
    QString gerarLote(const QString &numeroNota, int numeroLote, const QString &pastaAssinada, const QString &pastaLote,
                      const QString &nome, const EnvioNFe &e) override
    {
        // The result comes back through r, which starts empty. An empty name is how this class
        // reports failure, and the workflow then stops without moving the step.
        QString r;
        GerarArquivoLote(numeroNota, {e.chave, e.ambiente}, numeroLote, pastaAssinada, pastaLote, nome, r);
        return r;
    }
    QString transmitir(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                       const QString &numeroNota, const EnvioNFe &e) override
    {
        QString r;
        TransmitirLote(passo(nome, pastaEntrada, pastaSaida, e), numeroNota, {e.chave, e.ambiente}, r);
        return r;
    }
    QString consultarRecibo(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                            const QString &numeroNota, const EnvioNFe &e) override
    {
        QString r;
        ConsultarRecibo(passo(nome, pastaEntrada, pastaSaida, e), numeroNota, {e.chave, e.ambiente}, r);
        return r;
    }
    // Transmitir asks this right after transmitir returned no name, to tell a batch that went out
    // unanswered from one that simply failed.
    bool respostaPerdida() const override { return ultimaRespostaPerdida(); }
};

QString caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(parteNomeArquivo(nome));
}

// The reply file reduced to its answer element, found with the XML parser in
// whatever the file holds (the answer alone, the response envelope, or the
// request envelope followed by the whole response; prefixed or sent as
// escaped text). The element's bytes stay as the authority sent them; the
// file is replaced atomically. Throws XmlError when the answer is not there.
QByteArray limparResposta(const QString &arquivo, const char *raiz)
{
    QString erro;
    // A press that resumes at step 4 reads a file that an earlier press already reduced. That
    // works because the bare answer is one of the forms accepted here, so running this twice on a
    // file does no harm.
    const std::optional<QByteArray> elemento = lerElementoResposta(arquivo, QLatin1String(raiz), &erro);
    if (!elemento)
        throw XmlError(erro);
    if (!writeFileAtomically(arquivo, *elemento, &erro))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo de retorno %1: %2").arg(arquivo, erro).toStdString());
    return *elemento;
}

// Parses the bytes that limparResposta returned instead of reading the file again, and binds the
// element named raiz in the NF-e namespace to the typed interface I.
template <class T, class I> std::shared_ptr<I> abrir(const QByteArray &xml, const QString &arquivo, const char *raiz)
{
    return GetDocBinding<T, I>(TXMLDocument::LoadFromXML(xml, arquivo), raiz, NFeNamespace);
}

// The authority already holds this NF-e (204), or one of the same number
// under another key (539), from an earlier batch.
bool duplicidade(const QString &cStat)
{
    return cStat == QLatin1String("204") || cStat == QLatin1String("539");
}

// Service paused: the batch was not looked at.
bool servicoParalisado(const QString &cStat)
{
    return cStat == QLatin1String("108") || cStat == QLatin1String("109");
}

// Use denied: 301-303 and the older 110 ("Uso Denegado"), which authorities still give.
bool denegada(const QString &cStat)
{
    return cStat == QLatin1String("110") || cStat == QLatin1String("301") || cStat == QLatin1String("302") ||
           cStat == QLatin1String("303");
}

// An empty text is no date, so the parameter is cleared instead. The empty text comes from
// dataHoraServico when the answer had no time or had one in another form.
void definirDataHora(IBParam &p, const QString &texto)
{
    if (texto.isEmpty())
        p.Clear();
    else
        p.AsString(texto);
}

} // namespace

PassosNFe &passosReais()
{
    // Built on the first call and kept until the program ends, so a FluxoNFe may hold the
    // reference for its whole life. The object has no fields, and sharing it between workflows
    // mixes nothing.
    static PassosReais passos;
    return passos;
}

double esperaMaximaReciboSegundos()
{
    // Read again at each call, so a change of the variable counts at once. Unset, not a number,
    // zero or negative all give 5 seconds; zero therefore does not switch the wait off. Fractions
    // count: 0.5 lets aguardarRecibo sleep at most 500 ms.
    bool ok = false;
    const double v = qEnvironmentVariable("VO_ESPERA_RECIBO_MAXIMA").toDouble(&ok);
    return ok && v > 0 ? v : 5;
}

QString reciboDaDuplicidade(const QString &xMotivo)
{
    // Takes 1 to 15 digits after "nRec", with or without a colon and in any letter case:
    // "[nRec:351000000000123]" gives 351000000000123. The lookahead makes a run of 16 digits fail
    // as a whole; without it the first 15 would pass for a receipt number. No match returns an
    // empty text, which callers read as "no receipt named".
    static const QRegularExpression recibo(QStringLiteral("nRec\\s*:?\\s*([0-9]{1,15})(?![0-9])"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = recibo.match(xMotivo);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString dataHoraServico(const QString &dh)
{
    // Turns yyyy-MM-ddTHH:mm:ss into dd/MM/yyyy HH:mm:ss. The pattern is open at its end, so a
    // zone such as -03:00 or a fraction of a second is dropped without shifting the clock time.
    // Any other form gives an empty text.
    static const QRegularExpression forma(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}:\\d{2}:\\d{2})"));
    const QRegularExpressionMatch m = forma.match(dh.trimmed());
    if (!m.hasMatch())
        return {};
    return m.captured(3) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(1) + QLatin1Char(' ') +
           m.captured(4);
}

// The invoice's row as the press found it.
struct FluxoNFe::Nota {
    int codPedidos = 0;
    // Values this workflow writes: 1 authorised, 3 use denied, 4 sent with the outcome still
    // unknown, -1 rejected. It writes no 2, but refuses to send an invoice that has it, as its
    // number was voided.
    int status = 0;
    // The last step finished: 0 none, 1 generated, 2 signed, 3 packed into a batch, 4 batch
    // answered, 5 receipt query written, 6 final answer stored. pressionar may lower this copy to
    // 0 while the row keeps its own value.
    int sitNFe = 0;
    int codEmitente = 0;
    int codUf = 0;
    int tpEmis = 0;
    int tpAmb = 0;    // the environment its document was generated in (1 or 2; 0 when unknown)
    QDateTime dhCont; // invalid when none is stored
    QString numNf, situacaoNf, chave, raiz, xJust;
    // Paths under raiz as they stood when the press began; the steps do not update them. Once a
    // step has run in this press, the name in m_arquivos takes their place.
    QString xml, xmlAssinatura, xmlLote, xmlTransmissao;
};

FluxoNFe::FluxoNFe(IBTransaction &transacao, PassosNFe &passos, SeguimentosFluxo seguimentos)
    : m_transacao(transacao), m_passos(passos), m_seguir(std::move(seguimentos))
{
    // Only hooks the caller left empty get a default. The defaults capture this, so the object
    // must stay where it was built: a copy or a moved instance would call into the old one.
    // reabrirLista, mostrarNota and mostrarPainel get no default and may stay empty, as seguir and
    // painel test for that.
    if (!m_seguir.imprimir)
        m_seguir.imprimir = [this](const NotaDoFluxo &n) {
            if (perguntar(QStringLiteral("Deseja imprimir a Nota Fiscal?")))
                Imprimir(m_transacao, n.codPedidos, n.pastaArquivos);
        };
    if (!m_seguir.enviarEmail)
        m_seguir.enviarEmail = [this](const NotaDoFluxo &n) {
            EnviarEmailNota(m_transacao, n.codPedidos, n.pastaArquivos);
        };
    if (!m_seguir.relatorioErroRetorno)
        m_seguir.relatorioErroRetorno = [this](const NotaDoFluxo &n) {
            EnviarRelatorioErroRetorno(m_transacao, n.codPedidos, n.pastaArquivos);
        };
    if (!m_seguir.relatorioErroConsulta)
        m_seguir.relatorioErroConsulta = [this](const NotaDoFluxo &n) {
            EnviarRelatorioErroConsulta(m_transacao, n.codPedidos, n.pastaArquivos);
        };
}

// Returns the step the row holds after the press, or -1 when the invoice does not exist. A press
// that stopped half way is therefore seen by its step, not by an error code. numeroNotaAtual is
// written while the steps run, so it must outlive the call.
int FluxoNFe::transmitir(int codPedidos, QString &numeroNotaAtual)
{
    // A row another workstation keeps (the issuer's counters, this invoice)
    // is reported as such, never with the database's text alone.
    return traduzirConflito([&] { return pressionar(codPedidos, numeroNotaAtual); });
}

int FluxoNFe::pressionar(int codPedidos, QString &numeroNotaAtual)
{
    // One object may serve many presses, so whatever the last one left is cleared. An old name in
    // m_arquivos would make entradaDoPasso pick another invoice's file, old bytes in m_assinada
    // would be saved as this invoice's signed copy, and an old m_duplicidadeCStat would keep
    // Retorno from following a duplicate's receipt.
    m_arquivos = {};
    m_assinada.clear();
    m_numero = &numeroNotaAtual;
    m_nota.reset();
    // The wait in milliseconds when the authority gives no usable average time.
    m_tMedMs = 1000;
    m_esperar = false;
    m_reconsultou = false;
    m_duplicidadeCStat.clear();
    m_duplicidadeMotivo.clear();

    IBQuery q(m_transacao);
    q.setSQL(SqlNota);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    if (q.Eof()) {
        dialogs().showMessage(QStringLiteral("Selecione uma nota na lista antes de transmitir."));
        return -1;
    }
    auto n = std::make_shared<Nota>();
    n->codPedidos = codPedidos;
    n->status = q.FieldByName(u"STATUS").AsInteger();
    // A negative stored step counts as 0, so the invoice starts from generation instead of falling
    // into the switch's default and doing nothing.
    n->sitNFe = std::max(0, q.FieldByName(u"sitNFe").AsInteger());
    n->numNf = q.FieldByName(u"NUM_NF").AsString().trimmed();
    n->situacaoNf = q.FieldByName(u"SITUACAO_NF").AsString();
    n->codEmitente = q.FieldByName(u"COD_EMITENTE").AsInteger();
    n->codUf = q.FieldByName(u"COD_UF_EMITENTE").AsInteger();
    n->chave = q.FieldByName(u"CHAVE_NFE").AsString().trimmed();
    n->xml = q.FieldByName(u"XML").AsString();
    n->xmlAssinatura = q.FieldByName(u"XML_ASSINATURA").AsString();
    n->xmlLote = q.FieldByName(u"XML_LOTE").AsString();
    n->xmlTransmissao = q.FieldByName(u"XML_TRANSMISSAO").AsString();
    n->tpEmis = q.FieldByName(u"TIPO_EMIS_NFE").AsInteger();
    n->dhCont = q.FieldByName(u"DHCONT").AsDateTime();
    n->xJust = q.FieldByName(u"XJUST").AsString();
    n->tpAmb = q.FieldByName(u"TP_AMB").AsInteger();
    const QString cnpjEmitente = q.FieldByName(u"CNPJ_EMITENTE").AsString();
    const QString pasta = q.FieldByName(u"PATH_ARQUIVOS").AsString();
    const int itens = q.FieldByName(u"ITENS").AsInteger();
    q.Close();

    // A voided number is never sent again, nor a cancelled invoice.
    if (n->status == 2) {
        dialogs().showMessage(
            QStringLiteral("Esta nota foi inutilizada: o número %1 não pode ser transmitido.").arg(n->numNf));
        return n->sitNFe;
    }
    if (notaCancelada(n->situacaoNf)) {
        dialogs().showMessage(QStringLiteral("Esta nota foi cancelada e não pode ser transmitida novamente."));
        return n->sitNFe;
    }
    // Finished invoices end here without a message. Step 6 also covers a denied one, which Retorno
    // stores with status 3 and step 6.
    if (n->status == 1 || n->sitNFe >= 6)
        return n->sitNFe;
    if (itens == 0) {
        dialogs().showMessage(QStringLiteral("Não existem produtos cadastrados nessa nota."));
        return n->sitNFe;
    }
    // Fills raiz, which every later path is built on. It comes before m_nota is set, so a press
    // refused up to here leaves m_nota empty.
    if (!pastaArquivosValida(pasta, &n->raiz))
        return n->sitNFe;

    // The steps read the invoice through m_nota. It points to the same object as n, so the step
    // lowered to 0 further down is seen through both.
    m_nota = n;
    // Every step of the press signs and sends with the issuer's certificate,
    // chosen once for the press.
    ComandoCertificado comandoCertificado(cnpjEmitente);
    // Taken once, so a press that runs past midnight on the last day of a month still writes all
    // its files into one month's folder.
    m_mes = mesArquivo(agora().date());
    int ambiente = 0;
    {
        const IniFile ini(CreateIniFile());
        m_versao = Config::lerTexto(ini, Config::NFe, "VersaoXML");
        // The setting counts from 0 and the document's tpAmb from 1: a stored 0 means environment
        // 1, and a stored 1 means environment 2.
        ambiente = Config::lerInteiro(ini, Config::NFe, "AmbieteDestino") + 1;
    }
    // A document generated for the other environment, or with issuer data
    // the issuer register has corrected since, is never sent: before it goes
    // out the invoice is generated again (for the settings' environment, its
    // number and address with it; with the issuer's current data). Once
    // sent, the invoice is followed in the environment it went to.
    if (n->sitNFe >= 1 && n->sitNFe <= 3) {
        // With a document generated for 2 and settings that now say 1, this is true and the
        // invoice is generated again. A stored 0 means unknown and does not count as a difference;
        // then only the comparison of the issuer's data can send the invoice back.
        const bool outroAmbiente = (n->tpAmb == 1 || n->tpAmb == 2) && n->tpAmb != ambiente;
        if (outroAmbiente || EmitenteDaNotaMudou(m_transacao, codPedidos))
            n->sitNFe = 0;
    }
    // Each case is only the point of entry, since every step calls the one after it. What the
    // steps return is not used here.
    switch (n->sitNFe) {
    case 0:
        if (entrarEmContingencia())
            GerarNota();
        break;
    case 1:
        Assinar();
        break;
    case 2:
        GerarLote();
        break;
    case 3:
        Transmitir();
        break;
    case 4:
        ConsReciNFe();
        break;
    case 5:
        Retorno();
        break;
    default:
        break;
    }
    // Asked of the row, because the steps may have moved it several places forward, or back to 2
    // after a refused batch, without touching m_nota.
    IBQuery s(m_transacao);
    s.setSQL(u"select sitNFe from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
    s.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    s.Open();
    return s.FieldByName(u"sitNFe").AsInteger();
}

QString FluxoNFe::pastaPasso(const char *passo) const
{
    return QDir(m_nota->raiz).filePath(m_mes + QLatin1Char('/') + QLatin1String(passo));
}

// A file made by this press lies in this month's folder. Otherwise the stored path decides the
// folder, so an invoice signed last month and sent today is read from last month's folder while
// its batch is written to this month's. Building the folder from m_mes in both cases would lose
// such files.
FluxoNFe::Entrada FluxoNFe::entradaDoPasso(const QString &destaVez, const char *passo, const QString &guardado) const
{
    if (!destaVez.isEmpty())
        return {pastaPasso(passo), destaVez};
    return {QFileInfo(caminhoLocal(m_nota->raiz, guardado)).path(), guardado};
}

// The form kept in the database: relative to the issuer's folder and with backslashes, as in
// month\2.1 Lote\name. Leaving the root out lets that folder move without touching the rows. Code
// that reads such a path back passes it through caminhoLocal with raiz.
QString FluxoNFe::relativo(const char *passo, const QString &nome) const
{
    return m_mes + QLatin1Char('\\') + QLatin1String(passo) + QLatin1Char('\\') + parteNomeArquivo(nome);
}

// Built anew for each step that needs it. The settings give the starting values, and the invoice's
// row then overrides the state and the environment where it holds usable ones.
EnvioNFe FluxoNFe::envio() const
{
    const IniFile ini(CreateIniFile());
    EnvioNFe e;
    e.versao = m_versao;
    e.uf = m_nota->codUf;
    e.ambiente = Config::lerInteiro(ini, Config::NFe, "AmbieteDestino") + 1;
    e.modoTransmissao = Config::lerInteiro(ini, Config::NFe, "ModoTransmissao");
    e.detalhado = Config::lerBooleano(ini, Config::NFe, "RetornoDetalhado");
    // Fresh from the row: the generation of this press may have just made
    // them (the key, the issuer's state and the environment it was generated
    // in, which the batch and its receipt go to).
    IBQuery q(m_transacao);
    q.setSQL(SqlEnvio);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
    q.Open();
    e.chave = q.FieldByName(u"CHAVE_NFE").AsString().trimmed();
    if (const int uf = q.FieldByName(u"COD_UF_EMITENTE").AsInteger(); uf > 0)
        e.uf = uf;
    // If the settings were switched to 1 after a batch went out in 2, its receipt is still asked
    // for in 2. A value other than 1 or 2 leaves the environment of the settings in place.
    if (const int tpAmb = q.FieldByName(u"TP_AMB").AsInteger(); tpAmb == 1 || tpAmb == 2)
        e.ambiente = tpAmb;
    return e;
}

NotaDoFluxo FluxoNFe::nota() const
{
    return {m_nota->codPedidos, m_nota->raiz};
}

void FluxoNFe::seguir(const std::function<void(const NotaDoFluxo &)> &f)
{
    if (f)
        f(nota());
}

void FluxoNFe::painel(bool verde, const QString &rotulo, const QStringList &linhas)
{
    if (!m_seguir.mostrarPainel)
        return;
    PainelRetorno p;
    p.mostrar = true;
    p.verde = verde;
    p.rotulo = rotulo;
    p.linhas = linhas;
    m_seguir.mostrarPainel(p);
}

// No is the default button, and any result other than Yes counts as No, so nothing is printed or
// mailed by a hasty Enter.
bool FluxoNFe::perguntar(const QString &texto)
{
    return dialogs().messageBox(texto, Atencao, Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No) ==
           Dialogs::Yes;
}

// Path and step go into one UPDATE, so the row cannot show a step without the file that the next
// one reads. Nothing is committed here: the caller holds a RetainingGuard and commits this
// together with its log line.
void FluxoNFe::gravarPasso(const char *coluna, const QString &valor, int sitNFe)
{
    IBQuery q(m_transacao);
    q.setSQL(sqlPasso(coluna));
    q.ParamByName(QLatin1String(coluna)).AsString(valor);
    q.ParamByName(u"sitNFe").AsInteger(sitNFe);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
    q.ExecSQL();
}

// Like gravarPasso, it leaves the commit to the caller, so a step that is undone takes its log
// line with it. The number comes from m_numero, which the calling step must have set by then.
void FluxoNFe::Log(const QString &fncNfe, const QString &statusTransmissao, const QString &statusRetorno,
                   const QString &xmlTransmissao, const QString &xmlRetorno)
{
    IBQuery q(m_transacao);
    q.setSQL(SqlLog);
    q.ParamByName(u"COD_PEDIDOS").AsString(QString::number(m_nota->codPedidos));
    q.ParamByName(u"VERSAODLL").AsString(m_versao);
    q.ParamByName(u"FNC_NFE").AsString(fncNfe);
    q.ParamByName(u"nNF").AsString(*m_numero);
    q.ParamByName(u"STATUS_TRANSMISSAO").AsString(statusTransmissao);
    q.ParamByName(u"STATUS_RETORNO").AsString(statusRetorno);
    q.ParamByName(u"XML_TRANSMISSAO").AsString(xmlTransmissao);
    q.ParamByName(u"XML_RETORNO").AsString(xmlRetorno);
    q.ParamByName(u"DATAHORA").AsString(agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    q.ExecSQL();
}

// Returns true when generation may go on, which includes the emission types that need no entry
// into contingency. It runs only ahead of GerarNota, so a user who gives no usable justification
// stops the press before a number is spent.
bool FluxoNFe::entrarEmContingencia()
{
    if (!Contingencia::comEntrada(m_nota->tpEmis))
        return true;
    // A justification kept from an earlier press is not asked again; one
    // the document could not carry is.
    QString justificativa = m_nota->xJust.trimmed();
    // The check returns the text of the problem, and an empty text means the justification is
    // acceptable. What the user types goes through the same check once; a second failure ends the
    // press instead of asking again.
    if (!Contingencia::conferirJustificativa(justificativa).isEmpty()) {
        const std::optional<QString> digitada =
            dialogs().askText(QStringLiteral("Contingência"),
                              QStringLiteral("Justificativa da entrada em contingência (de %1 a %2 caracteres):")
                                  .arg(Contingencia::JustificativaMinima)
                                  .arg(Contingencia::JustificativaMaxima));
        if (!digitada) {
            dialogs().showMessage(QStringLiteral("A nota não foi numerada nem transmitida: a emissão em contingência "
                                                 "pede uma justificativa."));
            return false;
        }
        justificativa = digitada->trimmed();
        if (const QString problema = Contingencia::conferirJustificativa(justificativa); !problema.isEmpty()) {
            dialogs().showMessage(problema + QStringLiteral(" A nota não foi numerada nem transmitida."));
            return false;
        }
    }
    // Time and text are both stored already, so nothing is written. A stored text with blanks
    // around it differs from its trimmed form and is saved once more without them.
    if (m_nota->dhCont.isValid() && justificativa == m_nota->xJust)
        return true;
    // The first press in contingency fixes the entry time; later presses keep it.
    QDateTime entrada = m_nota->dhCont;
    if (!entrada.isValid()) {
        entrada = agora();
        // Cuts the milliseconds, so 14:05:09.730 becomes 14:05:09 and m_nota holds a time in whole
        // seconds.
        entrada.setTime(QTime(entrada.time().hour(), entrada.time().minute(), entrada.time().second()));
    }
    RetainingGuard gravacao(m_transacao);
    IBQuery q(m_transacao);
    q.setSQL(SqlContingencia);
    q.ParamByName(u"DHCONT").AsDateTime(entrada);
    q.ParamByName(u"XJUST").AsString(justificativa);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
    q.ExecSQL();
    // Committed before the document is generated: if generation then fails, the next press finds
    // this entry time and justification and reuses them. m_nota is brought in line only after the
    // commit has worked.
    gravacao.Commit();
    m_nota->dhCont = entrada;
    m_nota->xJust = justificativa;
    return true;
}

// Creates the document and, when it was signed as well, hands the signed bytes to Assinar through
// m_assinada. False means the press stopped somewhere along the chain, not necessarily in this
// step.
bool FluxoNFe::GerarNota()
{
    const QString pastaMes = QDir(m_nota->raiz).filePath(m_mes);
    if (!criarPastas({pastaMes}))
        return false;
    // The document goes to the signer in memory; its file is written once.
    NotaGerada gerada = m_passos.gerarEAssinar(m_transacao, m_nota->codPedidos, m_versao, pastaMes, *m_numero);
    const QString &nome = gerada.nome;
    if (nome.isEmpty()) {
        // A refusal before the number is kept in the log with what was
        // refused (the user has read it whole).
        if (!gerada.recusa.isEmpty()) {
            RetainingGuard registro(m_transacao);
            // The refusal has one problem per line. "A\nB" is logged as "A; B", cut to 255
            // characters.
            const QStringList linhas = gerada.recusa.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            Log(QStringLiteral("geraNota"), QStringLiteral("0"), QStringLiteral("recusada"), QString(),
                linhas.join(QStringLiteral("; ")).left(255));
            registro.Commit();
        }
        return false;
    }
    m_arquivos.ArquivoXmlGerado = nome;
    // Step 1 is committed even when the signature was refused. The number and the file are then on
    // record, and the next press enters at Assinar instead of generating the invoice again.
    RetainingGuard passo(m_transacao);
    gravarPasso("XML", relativo(PastaAssinar, nome), 1);
    Log(QStringLiteral("geraNota"), QStringLiteral("0"), QStringLiteral("0"), QString(), nome);
    passo.Commit();
    // A refused signature has told the user; the next press signs the file.
    if (gerada.assinatura == NotaGerada::Assinatura::Recusada)
        return false;
    m_assinada = std::move(gerada.assinada);
    return Assinar();
}

bool FluxoNFe::Assinar()
{
    if (m_numero->isEmpty())
        *m_numero = m_nota->numNf;
    const QString saida = pastaPasso(PastaAssinadas);
    if (!criarPastas({saida}))
        return false;
    const auto [pastaEntrada, entrada] = entradaDoPasso(m_arquivos.ArquivoXmlGerado, PastaAssinar, m_nota->xml);
    // Takes the bytes and empties the member, so they serve one signing step and cannot be
    // mistaken for a later document's.
    const QByteArray assinadaNaGeracao = std::exchange(m_assinada, QByteArray());
    // With bytes from the generation the file on disk is signed already and keeps its name. When
    // the press resumes at step 1 there are none, and the stored file is signed now.
    const QString nome = !assinadaNaGeracao.isEmpty() ? entrada : m_passos.assinar(pastaEntrada, entrada, *m_numero);
    if (nome.isEmpty())
        return false;
    // The signed copy waits in the month's folder for its batch; without it
    // the step has not succeeded.
    const QString origem = caminho(pastaEntrada, nome);
    const QString copia = caminho(saida, nome);
    // When both names lead to the same file there is nothing to copy, and the step is recorded all
    // the same.
    if (QFileInfo(origem).absoluteFilePath() != QFileInfo(copia).absoluteFilePath()) {
        QString erro;
        const std::optional<QByteArray> assinado =
            !assinadaNaGeracao.isEmpty() ? std::optional<QByteArray>(assinadaNaGeracao) : lerTextoUtf8(origem);
        if (!assinado)
            erro = QStringLiteral("não foi possível ler %1").arg(origem);
        // If reading or writing fails, the press ends before step 2 is recorded. The row stays at
        // 1, and the next press enters here again rather than packing a copy that does not exist.
        if (!assinado || !writeFileAtomically(copia, *assinado, &erro)) {
            dialogs().showMessage(QStringLiteral("Erro ao copiar a NF-e assinada para %1: %2").arg(saida, erro));
            return false;
        }
    }
    m_arquivos.ArquivoXmlAssinado = nome;
    RetainingGuard passo(m_transacao);
    gravarPasso("XML_ASSINATURA", relativo(PastaAssinadas, nome), 2);
    Log(QStringLiteral("fncAssinarXMLPath"), QStringLiteral("0"), QStringLiteral("0"), entrada, nome);
    passo.Commit();
    return GerarLote();
}

bool FluxoNFe::GerarLote()
{
    if (!m_nota->numNf.isEmpty())
        *m_numero = m_nota->numNf;
    const QString saida = pastaPasso(PastaLote);
    if (!criarPastas({saida}))
        return false;
    const auto [pastaEntrada, entrada] =
        entradaDoPasso(m_arquivos.ArquivoXmlAssinado, PastaAssinadas, m_nota->xmlAssinatura);
    // The batch number is taken from the issuer's counter in the database and
    // committed with the batch: a batch that is not written gives it back.
    RetainingGuard passo(m_transacao);
    const qint64 lote = avancarContadorEmitente(m_transacao, ContadorEmitente::LoteNFe, m_nota->codEmitente);
    const QString nome = m_passos.gerarLote(*m_numero, int(lote), pastaEntrada, saida, entrada, envio());
    // Leaving here destroys passo without a Commit, which undoes the counter as well: if 42 was
    // taken for this batch, the next press can take 42 again. This is why the guard is opened
    // before the counter is advanced.
    if (nome.isEmpty())
        return false;
    m_arquivos.ArquivoLote = nome;
    gravarPasso("XML_LOTE", relativo(PastaLote, nome), 3);
    Log(QStringLiteral("geraLote"), QString(), QStringLiteral("0"), entrada, nome);
    passo.Commit();
    return Transmitir();
}

// Sends the batch and records step 4 once an answer is saved, whatever that answer says;
// ConsReciNFe judges it. With no answer the row stays at 3, so the next press starts here with the
// same batch file.
bool FluxoNFe::Transmitir()
{
    if (!m_nota->numNf.isEmpty())
        *m_numero = m_nota->numNf;
    const QString saida = pastaPasso(PastaTransmitidas);
    if (!criarPastas({saida}))
        return false;
    const auto [pastaEntrada, entrada] = entradaDoPasso(m_arquivos.ArquivoLote, PastaLote, m_nota->xmlLote);
    const QString nome = m_passos.transmitir(entrada, pastaEntrada, saida, *m_numero, envio());
    if (nome.isEmpty()) {
        // The batch went out and its answer did not come back: the next press
        // sends this same batch again, and a duplicate answer leads to the
        // receipt of the first one.
        if (m_passos.respostaPerdida()) {
            marcarSemResposta();
            painel(false, QStringLiteral("Atenção:"),
                   {QStringLiteral("O lote foi enviado, mas a resposta da SEFAZ não chegou."),
                    QStringLiteral("Transmita novamente: o mesmo lote é reenviado e o resultado, consultado.")});
        }
        return false;
    }
    m_arquivos.ArquivoTransmissao = nome;
    // Opened after the post has returned, so no uncommitted change to the invoice is held while
    // the network is waited for.
    RetainingGuard passo(m_transacao);
    gravarPasso("XML_TRANSMISSAO", relativo(PastaTransmitidas, nome), 4);
    Log(QStringLiteral("fncNFeAutorizacaoPath"), QString(), QStringLiteral("0"), entrada, nome);
    passo.Commit();
    return ConsReciNFe();
}

// Reads the authority's answer to the batch and takes one of three ways: follow the receipt it
// gives, follow the receipt named in a duplicate refusal, or show the refusal and put the invoice
// back to step 2.
bool FluxoNFe::ConsReciNFe()
{
    const QString pastaConsulta = pastaPasso(PastaConsulta);
    if (!criarPastas({pastaConsulta}))
        return false;
    QString arquivo, entrada;
    if (!m_arquivos.ArquivoTransmissao.isEmpty()) {
        arquivo = caminho(pastaPasso(PastaTransmitidas), m_arquivos.ArquivoTransmissao);
        entrada = m_arquivos.ArquivoTransmissao;
    } else {
        arquivo = caminhoLocal(m_nota->raiz, m_nota->xmlTransmissao);
        entrada = m_nota->xmlTransmissao;
    }
    if (!m_nota->numNf.isEmpty())
        *m_numero = m_nota->numNf;

    // If the answer cannot be found in the file, the exception leaves the press here. Step 4 is
    // already committed, so the next press reads the same file again.
    const QByteArray resposta = limparResposta(arquivo, "retEnviNFe");
    const auto ret = abrir<TXMLTRetEnviNFe, IXMLTRetEnviNFe>(resposta, arquivo, "retEnviNFe");
    const QString cStat = ret->Get_cStat().trimmed();
    const QString xMotivo = ret->Get_xMotivo();
    const QString dhRecbto = ret->Get_dhRecbto();
    QString nRec, tMed;
    // infRec and protNFe are optional parts of the answer, so their presence is tested before they
    // are read; the texts stay empty when a part is missing.
    if (ret->FindChildNode(QStringLiteral("infRec"))) {
        nRec = ret->Get_infRec()->Get_nRec().trimmed();
        tMed = ret->Get_infRec()->Get_tMed().trimmed();
    }
    QString cStatProt, xMotivoProt;
    if (ret->FindChildNode(QStringLiteral("protNFe"))) {
        cStatProt = ret->Get_protNFe()->Get_infProt()->Get_cStat().trimmed();
        xMotivoProt = ret->Get_protNFe()->Get_infProt()->Get_xMotivo();
    }

    // The authority refused this NF-e as one it already holds: the receipt it
    // names carries the outcome of the first batch.
    if (nRec.isEmpty()) {
        const bool doLote = duplicidade(cStat);
        // The refusal may concern the batch or the invoice inside it, and the batch's is looked at
        // first. With 104 for the batch and 204 in protNFe, the receipt is searched in the
        // protocol's text. When neither is a duplicate, the search gets an empty text and finds
        // nothing.
        const QString recibo = reciboDaDuplicidade(doLote ? xMotivo : duplicidade(cStatProt) ? xMotivoProt : QString());
        if (!recibo.isEmpty()) {
            // Kept for Retorno, which uses it in two ways: as the outcome if the older receipt
            // holds no protocol for this key, and as the sign that one duplicate was followed
            // already.
            m_duplicidadeCStat = doLote ? cStat : cStatProt;
            m_duplicidadeMotivo = RemoverAcentos(doLote ? xMotivo : xMotivoProt);
            painel(false, QStringLiteral("Atenção:"),
                   {QStringLiteral("--  ") + dhRecbto + QStringLiteral("  --"),
                    m_duplicidadeCStat + QStringLiteral(": ") + m_duplicidadeMotivo,
                    QStringLiteral("Consultando o recibo ") + recibo});
            // m_esperar stays false on this path: the receipt belongs to an earlier batch, so
            // there is no average time to sit through.
            return pedirRecibo(recibo, entrada, cStatProt.isEmpty() ? cStat : cStatProt);
        }
    }

    // A duplicate whose text names no receipt also ends up here, since there is nothing to query.
    if (nRec.isEmpty() || !nRecValido(nRec)) {
        const bool paralisado = servicoParalisado(cStat);
        QStringList linhas{QStringLiteral("--  ") + dhRecbto + QStringLiteral("  --"),
                           QStringLiteral("cStat: ") + cStat, QStringLiteral("xMotivo: ") + RemoverAcentos(xMotivo)};
        if (paralisado)
            linhas << avisoParalisado(cStat);
        painel(false, paralisado ? QStringLiteral("Atenção:") : QStringLiteral("Lote Rejeitado!"), linhas);
        if (paralisado)
            dialogs().showMessage(cStat + QStringLiteral(": ") + RemoverAcentos(xMotivo) + QuebraDupla +
                                  avisoParalisado(cStat));
        if (!nRec.isEmpty())
            dialogs().showMessage(
                QStringLiteral("A SEFAZ respondeu com um número de recibo inválido: \"%1\".").arg(nRec.left(40)));
        // Nothing of a refused batch was processed: the next press packs the
        // signed NF-e into a new batch, with a new number, and sends that.
        {
            RetainingGuard passo(m_transacao);
            IBQuery u(m_transacao);
            u.setSQL(u"update PEDIDOS set sitNFe = 2 where COD_PEDIDOS = :COD_PEDIDOS");
            u.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
            u.ExecSQL();
            passo.Commit();
        }
        // A paused service is no fault of the invoice: nothing to report.
        if (!paralisado && Email::suporteConfigurado() && perguntar(PerguntaRelatorio))
            seguir(m_seguir.relatorioErroConsulta);
        return false;
    }
    painel(true, QStringLiteral("Lote processado!"),
           {QStringLiteral("--  ") + dhRecbto + QStringLiteral("  --"), QStringLiteral("Nº Recibo: ") + nRec,
            QStringLiteral("xMotivo: ") + RemoverAcentos(xMotivo)});
    // The batch is processed in the authority's average time (tMed, seconds).
    bool numero = false;
    // A tMed of "3" gives 3000 ms, and "0" gives no wait at all. An empty or unreadable value
    // leaves the 1000 ms set at the start of the press; aguardarRecibo puts the upper limit on it.
    const int segundos = tMed.toInt(&numero);
    if (numero && segundos >= 0)
        m_tMedMs = segundos * 1000;
    m_esperar = true;
    // The log gets the status of the invoice's own protocol when the answer has one, otherwise
    // that of the batch.
    return pedirRecibo(nRec, entrada, cStatProt.isEmpty() ? cStat : cStatProt);
}

// Stores the receipt number, writes the query document and records step 5, then goes on to
// Retorno. Both ConsReciNFe and Retorno call it, the latter when a duplicate names another
// receipt; m_duplicidadeCStat keeps the two from calling each other without end.
bool FluxoNFe::pedirRecibo(const QString &nRec, const QString &entrada, const QString &statusLog)
{
    {
        // The receipt number is committed on its own, ahead of the file. If the query document
        // cannot be saved, the row still knows which receipt the batch was given.
        RetainingGuard recibo(m_transacao);
        IBQuery u(m_transacao);
        u.setSQL(u"update pedidos set num_Rec = :num_Rec where COD_PEDIDOS = :COD_PEDIDOS");
        u.ParamByName(u"num_Rec").AsString(nRec);
        u.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
        u.ExecSQL();
        recibo.Commit();
    }

    const auto pedido = CriarDocumentoConsReciNFe();
    pedido->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    pedido->Set_versao(m_versao);
    // The environment comes from the invoice's row where it is stored there, so the receipt is
    // looked for where the batch was sent, even if the settings have changed since.
    const EnvioNFe e = envio();
    pedido->Set_tpAmb(QString::number(e.ambiente));
    pedido->Set_nRec(nRec);
    const QString nome = NomeArquivoConsultaRecibo(nRec, agora().date(), {e.chave, e.ambiente});
    pedido->OwnerDocument()->SaveToFile(caminho(pastaPasso(PastaConsulta), nome));
    m_arquivos.ArquivoConsulta = nome;

    RetainingGuard passo(m_transacao);
    // Recorded after the file is saved, because a press that resumes at step 5 reads the query
    // from the path stored here.
    gravarPasso("XML_CONSULTA", relativo(PastaConsulta, nome), 5);
    Log(QStringLiteral("consReciNFe"), QString(), statusLog, entrada, nome);
    passo.Commit();
    return Retorno();
}

QString FluxoNFe::chaveAtual() const
{
    // Fresh from the row: a press that generated the NF-e gave it its key.
    IBQuery q(m_transacao);
    q.setSQL(u"select CHAVE_NFE from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
    q.Open();
    return q.FieldByName(u"CHAVE_NFE").AsString().trimmed();
}

// Sets STATUS to 4 and leaves sitNFe alone, so the next press resumes at the step that got no
// outcome: 3 when the batch's answer was lost, 5 when the receipt query gave none.
void FluxoNFe::marcarSemResposta()
{
    RetainingGuard passo(m_transacao);
    IBQuery u(m_transacao);
    u.setSQL(u"update PEDIDOS set STATUS = 4 where COD_PEDIDOS = :COD_PEDIDOS");
    u.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
    u.ExecSQL();
    passo.Commit();
}

void FluxoNFe::aguardarRecibo()
{
    // The shorter of the authority's time and the limit: 12 seconds under a limit of 5 sleeps 5000
    // ms, while the default of 1 second sleeps 1000 ms.
    const qint64 ms = std::min<qint64>(m_tMedMs, qint64(esperaMaximaReciboSegundos() * 1000));
    if (!m_esperar || ms <= 0)
        return;
    // Cleared so that each request for a wait is served once; a later query in the same press
    // sleeps only if m_esperar is set again.
    m_esperar = false;
    // The window waits as it does during a post.
    BusyCursor ampulheta;
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Queries the receipt and settles the invoice. It ends as authorised or denied (step 6), as
// rejected, or as still open, where the row stays at 5 and the next press asks again. True means
// the authority gave a final answer and the workflow is over, which includes a denial.
bool FluxoNFe::Retorno()
{
    const QString saida = pastaPasso(PastaRetorno);
    if (!criarPastas({saida}))
        return false;
    // The request of this press, or the one stored on the invoice's own row.
    QString pastaPedido, pedido;
    if (!m_arquivos.ArquivoConsulta.isEmpty()) {
        pastaPedido = pastaPasso(PastaConsulta);
        pedido = m_arquivos.ArquivoConsulta;
    } else {
        // m_nota does not carry this column, so it is read here. A press that resumes at step 5
        // comes this way.
        IBQuery q(m_transacao);
        q.setSQL(u"select XML_CONSULTA from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
        q.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
        q.Open();
        pedido = q.FieldByName(u"XML_CONSULTA").AsString();
        q.Close();
        if (pedido.trimmed().isEmpty()) {
            dialogs().showMessage(
                QStringLiteral("A nota não tem a consulta do recibo gravada: não há o que consultar."));
            return false;
        }
        pastaPedido = QFileInfo(caminhoLocal(m_nota->raiz, pedido)).path();
    }
    if (!m_nota->numNf.isEmpty())
        *m_numero = m_nota->numNf;
    EnvioNFe consulta = envio();
    consulta.detalhado = true; // the whole reply, whatever the settings
    // Sleeps only if ConsReciNFe or the repeat after 105 asked for it. A press resumed at step 5
    // queries at once.
    aguardarRecibo();
    const QString nome = m_passos.consultarRecibo(pedido, pastaPedido, saida, *m_numero, consulta);
    if (nome.isEmpty()) {
        // The batch is with the authority; only its outcome is unknown.
        marcarSemResposta();
        return false;
    }
    m_arquivos.ArquivoRetorno = nome;
    const QString arquivo = caminho(saida, nome);

    const QByteArray resposta = limparResposta(arquivo, "retConsReciNFe");
    const auto ret = abrir<TXMLTRetConsReciNFe, IXMLTRetConsReciNFe>(resposta, arquivo, "retConsReciNFe");
    const QString nRecConsultado = ret->Get_nRec().trimmed();
    const QString cStatLote = ret->Get_cStat().trimmed();
    const QString xMotivoLote = RemoverAcentos(ret->Get_xMotivo());
    const QString dhLote = ret->Get_dhRecbto().trimmed();

    // Starts with what the batch says. Only 100 or 104 has these values replaced by the invoice's
    // own protocol; for other codes, such as 105 or 108, the batch's status is what the branches
    // below act on.
    QString dh = dhLote, nProt, cStat = cStatLote, xMotivo = xMotivoLote, xMotivoOriginal = ret->Get_xMotivo();
    if (cStatLote == QLatin1String("100") || cStatLote == QLatin1String("104")) {
        const QString chave = chaveAtual();
        dh.clear();
        cStat.clear();
        xMotivo.clear();
        // The protocol of this invoice's key (the first one when the invoice
        // has no key yet): never another invoice's.
        const auto protocolos = ret->Get_protNFe();
        std::shared_ptr<IXMLInfProt> escolhido;
        for (int i = 0; i < protocolos->Count(); ++i) {
            const auto inf = protocolos->Get_Item(i)->Get_infProt();
            // The keys are compared one by one: if the reply holds protocols for keys A and K and
            // the invoice's key is K, the second is taken and the loop stops. The order of the
            // protocols in the reply does not matter.
            if (inf->Get_chNFe().trimmed() == chave) {
                escolhido = inf;
                break;
            }
            if (!escolhido && chave.isEmpty())
                escolhido = inf;
        }
        if (escolhido) {
            dh = escolhido->Get_dhRecbto().trimmed();
            nProt = escolhido->Get_nProt().trimmed();
            cStat = escolhido->Get_cStat().trimmed();
            xMotivoOriginal = escolhido->Get_xMotivo();
            xMotivo = RemoverAcentos(xMotivoOriginal);
        } else if (!m_duplicidadeCStat.isEmpty()) {
            // The receipt of the duplicate holds another key: the number was
            // used by another NF-e, and the duplicate answer stands.
            cStat = m_duplicidadeCStat;
            xMotivo = m_duplicidadeMotivo;
        } else {
            cStat = cStatLote;
            xMotivo = QStringLiteral("A resposta não traz o protocolo da chave ") + chave;
        }
    }
    const QString dataLote = dataHoraServico(dhLote);
    const QString dataAutorizacao = dataHoraServico(dh);
    const QString caminhoRetorno = relativo(PastaRetorno, nome);
    const QString cabecalho = QStringLiteral("--  ") + dhLote + QStringLiteral("  --");
    const QString linhaLote = cStatLote + QStringLiteral(": ") + xMotivoLote;
    const QString linhaNota = cStat + QStringLiteral(": ") + xMotivo;

    // Writes the outcome without committing; each branch commits it with its own log line. The
    // caller picks the cStat to store: the batch's code in most branches, the invoice's own for a
    // denial.
    const auto gravarRetorno = [&](const QString &status, const QString &cStatColuna) {
        IBQuery u(m_transacao);
        u.setSQL(u"update pedidos set num_Prot = :num_Prot, dhrecbto_envnfe = :dhrecbto_envnfe, cStat = :cStat, "
                 u"path = :path, status = :status, DATAHORA_AUTORIZACAO = :DATAHORA_AUTORIZACAO "
                 u"where COD_PEDIDOS = :COD_PEDIDOS");
        u.ParamByName(u"num_Prot").AsString(nProt);
        // Two times are kept: the batch's reception here and the protocol's below. Either column
        // is cleared when its text is missing or has another form.
        definirDataHora(u.ParamByName(u"dhrecbto_envnfe"), dataLote);
        u.ParamByName(u"cStat").AsString(cStatColuna);
        u.ParamByName(u"path").AsString(caminhoRetorno);
        u.ParamByName(u"status").AsInteger(status.toInt());
        definirDataHora(u.ParamByName(u"DATAHORA_AUTORIZACAO"), dataAutorizacao);
        u.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
        u.ExecSQL();
    };
    const QString statusLog = cStat.isEmpty() ? cStatLote : cStat;
    // Logs the query file as what was sent and the reply file as what came back. Some branches
    // call it without gravarRetorno, to leave a trace of the query while the invoice's outcome
    // columns stay as they were.
    const auto registrar = [&] { Log(QStringLiteral("fncNfeRetAutorizacaoPath"), QString(), statusLog, pedido, nome); };

    // Authorised, also out of time (150).
    if (cStat == QLatin1String("100") || cStat == QLatin1String("150")) {
        dialogs().showMessage(linhaLote);
        painel(true, QStringLiteral("NFe Autorizada!"),
               {cabecalho, linhaNota, QStringLiteral("Nº Protocolo: ") + nProt});
        {
            // Outcome, step 6 and log line are committed as one. The list, the export, the
            // printing and the e-mail come after, so trouble in any of them cannot undo the
            // authorisation.
            RetainingGuard passo(m_transacao);
            gravarRetorno(QStringLiteral("1"), cStatLote);
            gravarPasso("XML_RETORNO", caminhoRetorno, 6);
            registrar();
            passo.Commit();
        }
        seguir(m_seguir.reabrirLista);
        distribuicaoEImpressao();
        if (perguntar(QStringLiteral("Deseja enviar a Nota por E-Mail?")))
            seguir(m_seguir.enviarEmail);
        return true;
    }

    // A duplicate of this NF-e from an earlier batch (its answer lost): the
    // receipt named in the answer holds the outcome, and its protocol.
    const QString recibo = duplicidade(cStat) ? reciboDaDuplicidade(xMotivoOriginal) : QString();
    // Both tests stop a loop: one duplicate is followed per press, and never the receipt just
    // asked about. If receipt A answers 204 and names B, B is queried; if B answers 204 and names
    // C, the invoice goes on to the rejection below.
    if (m_duplicidadeCStat.isEmpty() && !recibo.isEmpty() && recibo != nRecConsultado) {
        m_duplicidadeCStat = cStat;
        m_duplicidadeMotivo = xMotivo;
        {
            RetainingGuard passo(m_transacao);
            registrar();
            passo.Commit();
        }
        painel(false, QStringLiteral("Atenção:"),
               {cabecalho, linhaNota, QStringLiteral("Consultando o recibo ") + recibo});
        // The older batch had its time already, so its receipt is queried without a wait.
        m_esperar = false;
        return pedirRecibo(recibo, nome, cStat);
    }

    // The receipt query met a paused service: the batch is with the authority
    // and its outcome unknown ("sent, answer unknown"); the next press queries
    // the same receipt again. Nothing of the outcome is stored.
    if (servicoParalisado(cStat)) {
        {
            RetainingGuard passo(m_transacao);
            // Logged without gravarRetorno: a paused service says nothing about the invoice, so an
            // earlier protocol or cStat must not be overwritten.
            registrar();
            passo.Commit();
        }
        marcarSemResposta();
        painel(false, QStringLiteral("Atenção:"), {cabecalho, linhaNota, avisoParalisado(cStat)});
        dialogs().showMessage(linhaLote + QuebraDupla + avisoParalisado(cStat));
        return false;
    }

    // Still in processing is no error: the receipt is queried once more after
    // the authority's average time, then one notice, and the next press
    // queries again.
    if (cStat == QLatin1String("105")) {
        {
            RetainingGuard passo(m_transacao);
            // Status 4 marks the invoice as sent and undecided. sitNFe is not touched and stays at
            // 5, which brings the next press straight back to this query.
            gravarRetorno(QStringLiteral("4"), cStatLote);
            registrar();
            passo.Commit();
        }
        // m_reconsultou is reset only at the start of a press, so the repeat happens once: query,
        // wait, query again, then the notice. Without it, a batch that stays in processing would
        // hold the window in this recursion.
        if (!m_reconsultou) {
            m_reconsultou = true;
            m_esperar = true;
            return Retorno();
        }
        painel(false, QStringLiteral("Atenção:"), {cabecalho, linhaNota, Aguarde});
        dialogs().showMessage(linhaLote + QuebraDupla + Aguarde);
        return false;
    }

    painel(false, QStringLiteral("Rejeição:"), {cabecalho, linhaNota});
    if (denegada(cStat)) {
        painel(false, QStringLiteral("Uso Denegado!"), {cabecalho, linhaNota});
        {
            // A denial is final like an authorisation: step 6 and status 3 make pressionar return
            // early from now on, so the number is not sent again. The reply is exported and
            // offered for printing too.
            RetainingGuard passo(m_transacao);
            gravarRetorno(QStringLiteral("3"), cStat);
            gravarPasso("XML_RETORNO", caminhoRetorno, 6);
            registrar();
            passo.Commit();
        }
        seguir(m_seguir.reabrirLista);
        distribuicaoEImpressao();
        dialogs().showMessage(linhaLote + QuebraDupla + QStringLiteral("Nota Denegada.") + QuebraDupla + linhaNota);
        return true;
    }
    {
        // Stores status -1 but neither XML_RETORNO nor a new step. The row stays at 5, so another
        // press queries the same receipt unless sitNFe has been changed elsewhere in the meantime.
        RetainingGuard passo(m_transacao);
        gravarRetorno(QStringLiteral("-1"), cStatLote);
        registrar();
        passo.Commit();
    }
    dialogs().showMessage(linhaLote + QuebraDupla + QStringLiteral("Arquivo de NFe retornado com erros.") +
                          QuebraDupla + linhaNota);
    if (Email::suporteConfigurado() && perguntar(PerguntaRelatorio))
        seguir(m_seguir.relatorioErroRetorno);
    return false;
}

// Exports the document with its protocol, then runs the print and display hooks. It must come
// after the outcome is stored, because XML_RETORNO is read back from the row and m_nota has no
// copy of it.
void FluxoNFe::distribuicaoEImpressao()
{
    // The stored columns, fresh from the invoice's own row.
    IBQuery q(m_transacao);
    q.setSQL(u"select XML, XML_RETORNO, CHAVE_NFE from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(m_nota->codPedidos);
    q.Open();
    PedidoExportacao pedido;
    pedido.XML = q.FieldByName(u"XML").AsString();
    pedido.XML_RETORNO = q.FieldByName(u"XML_RETORNO").AsString();
    pedido.CHAVE_NFE = q.FieldByName(u"CHAVE_NFE").AsString().trimmed();
    q.Close();
    QString erro;
    // A failed export is reported and printing goes on: the invoice already has its answer, and
    // the paper copy does not wait for the exported file.
    if (!ExportarXmlProc(pedido, m_nota->raiz, nullptr, &erro))
        dialogs().showMessage(QStringLiteral("Erro na geração do arquivo!") + QStringLiteral("\r\n") + erro);
    seguir(m_seguir.imprimir);
    seguir(m_seguir.mostrarNota);
}
