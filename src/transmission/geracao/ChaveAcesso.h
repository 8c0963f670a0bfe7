#pragma once

#include <QString>

// The 44-digit access key of an NF-e and its modulo-11 check digit.

// Check digit of a text of decimal digits: weights 2 to 9 from the last
// character to the first (starting again at 2 after 9), sum modulo 11; 0 when
// the remainder is 0 or 1, else 11 minus the remainder. "123" gives "6".
// Throws ErroGeracao when the text holds anything but the digits 0 to 9.
QString CalcularDigitoChave(const QString &digitos);

// The fields of the key, in the order they are joined.
struct CamposChave {
    QString codigoUf;
    QString anoMes; // "yyMM"
    QString cnpj;
    QString modelo;
    QString serie;
    QString numero;
    QString tipoEmissao;
    QString codigoNumerico;
};

// The key fields joined in their order, as given (the caller brings each to
// its width), followed by their check digit when `comDigito` is set.
QString MontarChaveAcesso(const CamposChave &campos, bool comDigito);
