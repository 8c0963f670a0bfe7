#pragma once

#include <QString>

// The 44-digit access key of an NF-e and its modulo-11 check digit.

// Check digit of a text of decimal digits: weights 2 to 9 from the last
// character to the first (starting again at 2 after 9), sum modulo 11; 0 when
// the remainder is 0 or 1, else 11 minus the remainder. "123" gives "6".
// Throws ErroGeracao when the text holds anything but the digits 0 to 9.
QString CalcularDigitoChave(const QString &digitos);

// The key fields joined in this order, as given (the caller brings each to its
// width), followed by their check digit when `comDigito` is set.
QString MontarChaveAcesso(const QString &codigoUf, const QString &anoMes, const QString &cnpj, const QString &modelo,
                          const QString &serie, const QString &numero, const QString &tipoEmissao,
                          const QString &codigoNumerico, bool comDigito);
