#pragma once

#include <QString>

// State of the main window that the generation, transmission, printing and
// register routines read and write: the invoice being processed, its issuer
// and customer, the issuer's files folder and the running version. The main
// window owns its meaning; it lives here, below the window layer, so that
// those routines reach it without depending on widgets.

// The issuer's files folder (PATH_ARQUIVOS), root of every document the workflow writes.
extern QString PastaArquivos;
// Number of the invoice being processed, as text.
extern QString NumeroNotaAtual;
// The running version, four numbers joined by dots (set when the main window is first shown).
extern QString VersaoAtual;
// COD_SINTEGRA_INFO of the invoice's issuer, CODCLI of its customer, COD_PRODUTOS of the product last loaded.
extern int CodigoEmitenteAtual;
extern int CodigoClienteAtual;
extern int CodigoProdutoAtual;
