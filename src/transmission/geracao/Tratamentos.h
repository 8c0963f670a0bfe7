#pragma once

#include "platform/decimal/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// How stored values become the texts of the NF-e document.
namespace Tratamento {

// Free text: NormalizarCampo of kind "C" cut to `maximo` (accents folded,
// characters outside the document's text set dropped), then without blanks at
// its ends (the document's text type allows none there).
QString texto(const QString &valor, int maximo);

// Codes and numbers kept as digits: NormalizarCampo of kind "N" cut to
// `maximo` (only the digits, "." and ":" remain).
QString numero(const QString &valor, int maximo);

// An amount, quantity or rate with exactly `casas` decimals, "." as separator,
// no thousands separator, halves away from zero (d2, d3, d4).
QString decimal(const Decimal &valor, int casas);

// A unit value (vUnCom, vUnTrib) with every decimal it has: two at least,
// ten at most (the layout's limit), "." as separator.
QString valorUnitario(const Decimal &valor);

// A code of a tax situation with two digits at least ("1" -> "01", "00" stays).
QString cst(const QString &valor);

// "YYYY-MM-DDTHH:MM:SS" and the UTC offset of that moment on this machine
// ("-03:00" in Brazil's main zone).
QString dataHora(const QDateTime &local);

// "YYYY-MM-DD".
QString data(const QDate &dia);

} // namespace Tratamento
