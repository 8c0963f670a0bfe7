#pragma once

// The print command's work for one invoice, below the window: the checks and
// plain messages of the command, then the DANFE.

#include <QString>

class IBTransaction;

// Reads the invoice `codPedidos` (signed file, protocol, issuer's logo, and
// whether it is denied or cancelled: then every page is marked, MarcaDanfe)
// and renders its DANFE. A missing signed file stops with "Caminho do Arquivo XML
// inválido. Selecione um arquivo XML de NFe válido"; a logo that is given but
// cannot be used is named with its cause (AvisoLogoImpressao) and the DANFE
// goes out without it; an issuer without a logo prints without a word (the
// register page said so when the issuer was saved). A DANFE that could
// not be made is shown to the user with its cause (the routine's coded text).
// Returns the DANFE routine's result (empty on success; the first message's
// text when it stopped before). Database errors propagate as DbError.
QString Imprimir(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos);

// The same DANFE without a message or a preview, for a mail that needs it
// (the user answered No to printing): PDF_PATH is stored as by printing.
// Empty on success; otherwise the reason, for the caller to show.
QString GerarDanfeSemMostrar(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos);
