#pragma once

#include "transmission/comum/PassosComuns.h"

#include <QString>

class IBTransaction;

// The service-status query.

// Sends the status request (`passo.arquivo`); the reply goes to
// `passo.pastaSaida` + "Retorno_" + the request's name. States 52 and 35 go
// the direct way (the folded reply is left in `memo`), the others file to
// file. Result: the reply's name, or empty after the message
// ("Arquivo xml inexistente!", the boxes of the error codes, or "Erro no
// Retorno do Status do Serviço!").
void ConsultarStatusServico(const PassoServico &passo, QString &resultado, QString *memo = nullptr);

// The settings page's values the query uses, as they stand on the page.
struct PedidoStatus {
    QString versao;          // "Versão XML:"
    int ambienteIndice = 0;  // "Ambiente de Destino:" item index (0 production, 1 homologation)
    QString uf;              // "UF de Destino:" abbreviation
    int modoTransmissao = 0; // "Modo de Transmissão:" item index
    bool detalhado = false;  // "Retorno Detalhado?"
};

// What the page shows after the query.
struct ResultadoStatus {
    bool mostrar = false;    // false: nothing to show (the sending step reported its failure)
    bool emOperacao = false; // 107: the image of the service in operation
    QString texto;           // the reason (107), or cStat + " - " + reason
    QString cStat;
};

// "Testar Status": builds the request in `pastaArquivos` + "/StatusServico"
// (when `pastaArquivos` is empty, the first issuer's PATH_ARQUIVOS is taken
// and left there, read through `transacao`), sends it and reads the answer.
// An empty files folder is refused with a message. An unreadable answer
// shows "Erro no retorno da consulta de Status da Nota Fiscal Eletronica"
// and a result with " - ".
ResultadoStatus ConsStatusServicoNFe(IBTransaction &transacao, QString &pastaArquivos, const PedidoStatus &pedido,
                                     QString *memo = nullptr);
