#pragma once

#include "transmission/comum/PassosComuns.h"

#include <QString>
#include <functional>

class IBTransaction;

// The invoice workflow behind "Transmitir": one press takes an invoice from
// the step it has reached (PEDIDOS.sitNFe) to the end or to the first failure.
//
//   sitNFe 0 GerarNota   -> 1 Assinar -> 2 GerarLote -> 3 Transmitir
//          4 ConsReciNFe -> 5 Retorno -> 6 (authorised or denied: done)
//
// Each step calls one routine that reads a file and writes the next (see
// PassosNFe), stores the new file's path relative to the issuer's files
// folder ("mmyyyy\<step folder>\<name>", the month of the moment the step
// ran) with the next sitNFe, writes its LOGNFE row, commits (retaining the
// window's transaction) and calls the next step. A failed step stores
// nothing and stops the press; the next press retries exactly that step,
// taking its input from the column the previous step stored.

// Settings a service step passes on.
struct EnvioNFe {
    QString versao;          // [NFe] VersaoXML
    int uf = 0;              // the issuer's state code
    int ambiente = 2;        // [NFe] AmbieteDestino + 1
    int modoTransmissao = 0; // [NFe] ModoTransmissao
    bool detalhado = false;  // detailed reply (request envelope and whole response)
    QString chave;           // the invoice's access key, as its generation stored it (it marks the files' names)
};

// What the generation step hands on when it also signed: the generated
// file, written once, signed when `assinatura` is Feita.
struct NotaGerada {
    enum class Assinatura {
        NaoTentada, // the file holds the unsigned document; the signing step signs it
        Feita,      // the file holds the signed document, `assinada` its bytes
        Recusada,   // the file holds the unsigned document; the signing failed (its box shown)
    };
    QString nome; // the generated file's name; empty when generation failed
    Assinatura assinatura = Assinatura::NaoTentada;
    QByteArray assinada;
    QString recusa; // why the invoice was refused before it took a number, when it was
};

// The routines the steps call. Each tells the user about its own failure
// and returns the name of the file it wrote, or an empty text. Folders are
// file-system paths. The program runs passosReais(); tests may run fakes.
class PassosNFe {
public:
    virtual ~PassosNFe() = default;
    // The NF-e of invoice `codPedidos` into `pastaMes`/"1. Assinar"; sets the number.
    virtual QString gerarNota(IBTransaction &transacao, int codPedidos, const QString &versao, const QString &pastaMes,
                              QString &numeroNota) = 0;
    // The generation with the document signed in memory before its file is
    // written (once). By default, gerarNota() alone: the signing step signs the file.
    virtual NotaGerada gerarEAssinar(IBTransaction &transacao, int codPedidos, const QString &versao,
                                     const QString &pastaMes, QString &numeroNota)
    {
        return {gerarNota(transacao, codPedidos, versao, pastaMes, numeroNota), NotaGerada::Assinatura::NaoTentada, {}};
    }
    // Signs `pasta`/`nome` in place.
    virtual QString assinar(const QString &pasta, const QString &nome, const QString &numeroNota) = 0;
    // The batch of the signed `pastaAssinada`/`nome` into `pastaLote`.
    virtual QString gerarLote(const QString &numeroNota, int numeroLote, const QString &pastaAssinada,
                              const QString &pastaLote, const QString &nome, const EnvioNFe &envio) = 0;
    // Sends the batch; the authorisation reply goes into `pastaSaida`.
    virtual QString transmitir(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                               const QString &numeroNota, const EnvioNFe &envio) = 0;
    // Sends the receipt query; its reply goes into `pastaSaida`.
    virtual QString consultarRecibo(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                                    const QString &numeroNota, const EnvioNFe &envio) = 0;
    // After transmitir() or consultarRecibo() gave no name: true when the
    // message went out whole and its answer was lost, so the authority may
    // have processed the batch.
    virtual bool respostaPerdida() const { return false; }
};

// GerarXmlNFe, AssinarArquivoXml, GerarArquivoLote, TransmitirLote, ConsultarRecibo.
PassosNFe &passosReais();

// The invoice a follow-up works on: its key and the issuer's files folder.
struct NotaDoFluxo {
    int codPedidos = 0;
    QString pastaArquivos;
};

// What the window does around the last two steps. An empty one does nothing.
struct SeguimentosFluxo {
    // The return panel of the invoice page (shown whenever it is called).
    std::function<void(const PainelRetorno &)> mostrarPainel;
    // The invoice list read again and positioned on the invoice, after its
    // outcome is stored.
    std::function<void(const NotaDoFluxo &)> reabrirLista;
    // The print command (it asks before printing). Default: "Deseja imprimir
    // a Nota Fiscal?" and the DANFE (printing/comandos Imprimir).
    std::function<void(const NotaDoFluxo &)> imprimir;
    // The invoice reloaded into the pages and the command states reset.
    std::function<void(const NotaDoFluxo &)> mostrarNota;
    // The recipient's mail, and the error reports to the support mailbox
    // (after a rejected outcome, after a rejected batch). Each reads the
    // invoice's files fresh from its row. Default: EnviarEmailNota,
    // EnviarRelatorioErroRetorno, EnviarRelatorioErroConsulta (printing/email).
    std::function<void(const NotaDoFluxo &)> enviarEmail;
    std::function<void(const NotaDoFluxo &)> relatorioErroRetorno;
    std::function<void(const NotaDoFluxo &)> relatorioErroConsulta;
};

// The documents one press hands from step to step; empty when a press starts.
struct ArquivosDoFluxo {
    QString ArquivoXmlGerado, ArquivoXmlAssinado, ArquivoLote, ArquivoTransmissao, ArquivoConsulta, ArquivoRetorno;
};

// One press of "Transmitir" on one invoice, through the window's one
// transaction (every write is committed retaining it at once). Exceptions
// (a database error, an unreadable reply) leave the press at the step where
// they happened and reach the caller, which shows them; what earlier steps
// committed stays.
class FluxoNFe {
public:
    FluxoNFe(IBTransaction &transacao, PassosNFe &passos, SeguimentosFluxo seguimentos = {});

    // The dispatcher's part for an invoice that is not authorised. Refused
    // with a message: an unknown invoice, a voided (STATUS 2) or cancelled
    // one, one without items, an issuer without a files folder, an invoice
    // in a contingency form whose justification was not given. An
    // authorised invoice (STATUS 1, events go elsewhere) and one at sitNFe 6
    // or above are left alone. `numeroNotaAtual` is the window's
    // NumeroNotaAtual (kept between presses). Returns the last sitNFe reached.
    // A row that another workstation keeps locked throws ConflitoEstacao
    // ("outra estação está transmitindo: tente de novo", the database's text
    // below it) once the retries of the issuer's counters are spent.
    int transmitir(int codPedidos, QString &numeroNotaAtual);

    const ArquivosDoFluxo &arquivos() const { return m_arquivos; }

private:
    struct Nota;
    int pressionar(int codPedidos, QString &numeroNotaAtual);
    // Before a contingency form's invoice is generated: its justification,
    // asked when none is kept, and its entry time, the moment of the first
    // press, both kept on the invoice. False after a message (the prompt
    // cancelled, a justification too short or too long): nothing is
    // numbered or sent.
    bool entrarEmContingencia();
    bool GerarNota();
    bool Assinar();
    bool GerarLote();
    bool Transmitir();
    bool ConsReciNFe();
    bool Retorno();
    // Stores the receipt `nRec`, writes its query and runs Retorno.
    bool pedirRecibo(const QString &nRec, const QString &entrada, const QString &statusLog);
    // "Sent, answer unknown": STATUS 4, so the invoice is neither edited nor
    // rebuilt until the authority's answer is known.
    void marcarSemResposta();
    void aguardarRecibo();
    QString chaveAtual() const;
    void Log(const QString &fncNfe, const QString &statusTransmissao, const QString &statusRetorno,
             const QString &xmlTransmissao, const QString &xmlRetorno);

    QString pastaPasso(const char *passo) const;
    // A step's input: this press's file in its step folder, or, when the
    // press resumes, the path stored in the invoice's row.
    struct Entrada {
        QString pasta, arquivo;
    };
    Entrada entradaDoPasso(const QString &destaVez, const char *passo, const QString &guardado) const;
    QString relativo(const char *passo, const QString &nome) const;
    // The version and state of this press, and the settings' environment, mode and detail.
    EnvioNFe envio() const;
    void gravarPasso(const char *coluna, const QString &valor, int sitNFe);
    void painel(bool verde, const QString &rotulo, const QStringList &linhas);
    bool perguntar(const QString &texto);
    NotaDoFluxo nota() const;
    void seguir(const std::function<void(const NotaDoFluxo &)> &f);
    void distribuicaoEImpressao();

    IBTransaction &m_transacao;
    PassosNFe &m_passos;
    SeguimentosFluxo m_seguir;
    ArquivosDoFluxo m_arquivos;
    // The document this press generated and signed in memory (empty when it did not).
    QByteArray m_assinada;
    std::shared_ptr<Nota> m_nota;
    QString *m_numero = nullptr;
    QString m_mes;
    QString m_versao;
    // This press's receipt queries: the authority's average processing time
    // (tMed, in ms), whether the next query waits it, whether a batch still
    // in processing was queried again, and the duplicate answer whose
    // receipt is followed.
    int m_tMedMs = 1000;
    bool m_esperar = false;
    bool m_reconsultou = false;
    QString m_duplicidadeCStat, m_duplicidadeMotivo;
};

// The longest wait before a receipt query, in seconds: VO_ESPERA_RECIBO_MAXIMA
// when set to a positive number, else 5. The authority's tMed is waited up to it.
double esperaMaximaReciboSegundos();

// The receipt named in a duplicate answer ("... [nRec:351000000000123]"); empty when none.
QString reciboDaDuplicidade(const QString &xMotivo);

// "2018-09-04T10:20:30-03:00" as "04/09/2018 10:20:30"; empty when the text
// does not start with a date and time in that form.
QString dataHoraServico(const QString &dhRecbto);
