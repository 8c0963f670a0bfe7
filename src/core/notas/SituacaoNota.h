#pragma once

#include <QString>
#include <optional>

// How the invoice list draws a row: the text written over the "Situação"
// cell and the colours of the row, by STATUS and SITUACAO_NF.
struct AparenciaSituacao {
    QString texto;                 // empty: the cell shows the stored number
    std::optional<unsigned> fundo; // background of every cell, 0xRRGGBB
    std::optional<unsigned> fonte; // text colour, 0xRRGGBB
    bool linhaInteira = false;     // false: the colour is for the "Situação" text only
    bool fonteDoSistema = false;   // the window-text colour of the system
};

AparenciaSituacao aparenciaSituacao(int status, const QString &situacaoNf);

// The "Tipo Documento" cell: " Entrada  " for TP_NF 0 (and null), " Saída  " otherwise.
QString textoTipoDocumento(int tpNf);

// The invoice a page acts on, named as the clerk finds it in the list:
// "NF-e Nº 6 - Série 1 - Destinatário: NOME". An invoice without a number
// reads "NF-e sem número"; an empty recipient is left out.
QString identificacaoNota(const QString &numero, const QString &serie, const QString &destinatario);
