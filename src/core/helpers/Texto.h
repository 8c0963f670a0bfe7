#pragma once

#include <QString>

// Pure text helpers applied before values are stored, compared or written into
// an XML document. Upper-casing inside them touches only the ASCII letters a-z.

// Keeps each character whose upper-case form occurs in `permitidos` (the kept
// character is the original one).
QString FiltrarCaracteres(const QString &permitidos, const QString &texto);
// The same filter with the old 8-bit counter: examines the first
// (length mod 256) characters and keeps at most 255.
QString FiltrarCaracteresCurto(const QString &permitidos, const QString &texto);
// Removes every occurrence of `sub`, left to right, without overlap.
QString RemoverOcorrencias(const QString &sub, const QString &texto);
QString RemoverOcorrenciasTexto(const QString &sub, const QString &texto);
// Removes every occurrence of the one-character text `caractere` (any other length removes nothing).
QString RemoverCaractere(const QString &caractere, const QString &texto);
void LimparInscricaoEstadual(QString &texto); // "NO", "PP", "ME", "EP", "EPP", ".", "-", "/"
void LimparCep(QString &texto);               // ".", "-"
void LimparDocumento(QString &texto);         // ".", "-", "/"
// Zeros in front up to `largura`; never cuts; width 0 gives the empty text.
QString PreencherZerosEsquerda(const QString &texto, quint8 largura);
// Folds the 48 accented letters of its table; everything else stays.
QString TrocarAcentos(const QString &texto);
// Folds the 28 accented letters of NF-e text, then keeps only the allowed characters.
QString RemoverAcentos(const QString &texto);
// Trims, cuts to `tamanhoMaximo` (-1: no limit), then filters by kind:
// "C" text (allowed set, then accent folding), "D"/"H"/"N" numbers ("0123456789.:").
QString NormalizarCampo(const QString &texto, QChar tipo, int tamanhoMaximo);

// Convenience forms that return the cleaned text.
inline QString documentoLimpo(QString texto)
{
    LimparDocumento(texto);
    return texto;
}
inline QString cepLimpo(QString texto)
{
    LimparCep(texto);
    return texto;
}
inline QString inscricaoLimpa(QString texto)
{
    LimparInscricaoEstadual(texto);
    return texto;
}
