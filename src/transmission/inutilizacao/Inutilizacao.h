#pragma once

#include "transmission/comum/NomesArquivos.h"
#include "transmission/comum/PassosComuns.h"

#include <QString>

class IBTransaction;

// Number voiding: the request, its signature and transmission, the reply and,
// when the authority registers it (102), the INUTILIZACAO_NF row together
// with the voided invoices.

// The values of a voiding request, each as it goes into infInut.
struct DadosInutilizacao {
    QString id; // IdInutilizacao
    QString versao;
    QString servico; // xServ
    QString ano;
    QString cnpj;
    QString modelo;
    QString serie;
    QString numeroInicial;
    QString numeroFinal;
    QString justificativa;
    QString uf;       // cUF
    QString ambiente; // tpAmb
};

// Builds the voiding request (inutNFe with `dados.versao` and infInut with
// the values as given, encoding UTF-8) and saves it as
// "Inut_NF_<inicial>_<final>_<ddmmyyyy>_<id without "ID">[_homologacao]_.xml"
// in `pasta` (comum/NomesArquivos.h). A failure to save shows the date and
// time and " - Erro ao Salvar a Inutilização da(s) nota(s)!".
void GerarXmlInutilizacao(const DadosInutilizacao &dados, const QString &pasta, QString &resultado);

// Sends the request (`passo.arquivo`) to the voiding service; the reply goes
// to `passo.pastaSaida` +
// "Retorno_Inut_NF_<inicial>_<final>_<ddmmyyyy>" + the mark of `identidade`
// (the request's identifier and environment) + "_.xml". States 52 and 35 go the direct way (comum/EnvioDireto.h: the
// folded reply is left in `memo`); the others file to file, with the boxes of
// the codes -3, -2, -1. Result:
// the reply's name, or empty after the message ("Arquivo xml inexistente!"
// for a missing request, "Erro no Retorno da Inutilização!" for an unexpected
// failure).
void TransmitirInutilizacao(const PassoServico &passo, const QString &numeroInicial, const QString &numeroFinal,
                            const IdentidadeDocumento &identidade, QString &resultado, QString *memo = nullptr);

// The voiding page's fields.
struct PedidoInutilizacao {
    QString cnpj; // the issuer's CNPJ, punctuation allowed
    QString serie;
    QString modelo;
    QString ano; // two digits
    QString numeroInicial;
    QString numeroFinal;
    QString servico; // "INUTILIZAR"
    QString justificativa;
    QString versao; // layout version of the request
    int uf = 0;     // IBGE code of the state; 0 when none was chosen
};

// What the fields must hold before anything is sent: the message to show, or
// an empty text when they are fine. Justification 15 to 255 characters after
// folding, a two-digit year, a CNPJ of 14 digits, a two-digit model, a series
// of 0 to 999, numbers of 1 to 999999999 with the last not below the first,
// a state.
QString ProblemaInutilizacao(const PedidoInutilizacao &pedido);

// The request identifier: "ID" + state + year + CNPJ (digits only) + model +
// series (3 digits) + first and last number (9 digits each).
QString IdInutilizacao(const PedidoInutilizacao &pedido);

struct ResultadoInutilizacao {
    bool registrada = false;
    int codInutilizacao = 0;   // key of the new INUTILIZACAO_NF row
    int notasInutilizadas = 0; // invoices marked STATUS 2
    PainelRetorno painel;
};

// The whole voiding under `pastaArquivos` (the issuer's files folder) +
// "<mmyyyy>/Inutilizacao". Environment: [NFe] AmbieteDestino + 1; mode and
// detailed reply from [NFe]. Refused with a message when the fields fail
// ProblemaInutilizacao or the folder is empty. A registered voiding (102) is
// stored in one step through `transacao`: the INUTILIZACAO_NF row (key from
// INSERT ... RETURNING) and STATUS 2 on the invoices of that issuer (CNPJ),
// model and series whose number lies in the range; committed retaining, or
// rolled back with the message "Erro ao abrir arquivo de retorno da
// Inutilização da NFe." and the reason. A rejection only fills the panel.
ResultadoInutilizacao InutilizacaoNFE(IBTransaction &transacao, const PedidoInutilizacao &pedido,
                                      const QString &pastaArquivos, QString *memo = nullptr);
