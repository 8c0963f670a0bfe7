#pragma once

#include "platform/decimal/Decimal.h"

#include <QString>
#include <optional>

// Checks that every register save runs before anything changes: each returns
// the message that names the field and what is wrong with it, or an empty
// text when the value can be stored. `campo` is the field's label as the page
// shows it.
namespace Conferencia {

// A text longer than its column would be refused by the database.
QString tamanho(const QString &campo, const QString &texto, int maximo);
// Digits only (a pasted "(71) 3333-4444" is refused; typing filters already).
QString somenteDigitos(const QString &campo, const QString &texto);
// A CNPJ or CPF: digits with the usual punctuation (".", "-", "/", blanks), no letters.
QString documento(const QString &campo, const QString &texto);
// A whole number (32-bit); `vazioEhZero` accepts the empty text as 0.
QString inteiro(const QString &campo, const QString &texto, bool vazioEhZero);
// A decimal number in the Brazilian form ("1.234,56", "1.250", "7,6"; "7.6" is
// refused, as the invoice pages refuse it); `vazioEhZero` accepts the empty text as 0.
QString decimal(const QString &campo, const QString &texto, bool vazioEhZero);

// The value of a text that passed `inteiro` (0 for an empty text); throws
// std::runtime_error with the same message otherwise.
int lerInteiro(const QString &campo, const QString &texto, bool vazioEhZero);
// The value of a text that passed `decimal`; throws as lerInteiro.
Decimal lerDecimal(const QString &campo, const QString &texto, bool vazioEhZero);

// A state registration of the state `uf` ("SP", "BA"...): the length and check
// digits of that state's form, punctuation allowed; "ISENTO" only when
// `isentoAceito`. Empty passes (whether it is required is the required-field
// check's), and so does any text abroad ("EX"), where no state's form applies.
QString inscricaoEstadual(const QString &campo, const QString &texto, const QString &uf, bool isentoAceito);
// A GTIN (EAN) of 8, 12, 13 or 14 digits with its GS1 check digit; empty and
// "SEM GTIN" (a product without a barcode) pass.
QString gtin(const QString &campo, const QString &texto);

// A fiscal code of a product or an item, as the edits take it: typed plain or
// with the dots of its printed form. `codigo` is what is stored: the digits
// alone when `problema` is empty; otherwise the text as typed, and `problema`
// is the message naming the field and the form it expects.
struct CodigoFiscal {
    QString codigo;
    QString problema;
};
// NCM: 8 digits, "09012100" or "0901.21.00"; the chapter alone (2 digits,
// "00" for services and items without goods) as the NF-e layout allows.
CodigoFiscal ncm(const QString &texto);
// CEST: 7 digits, "0100300" or "01.003.00"; empty stays empty (optional).
CodigoFiscal cest(const QString &texto);
// CFOP: 4 digits, "5102" or "5.102", the first one 1, 2, 3, 5, 6 or 7.
CodigoFiscal cfop(const QString &texto);
// The first problem of an item's NCM, CEST and CFOP, in that order; empty when
// the three can be stored.
QString codigosDoItem(const QString &ncm, const QString &cest, const QString &cfop);

} // namespace Conferencia

// A CNPJ or CPF as stored: its digits alone, whatever punctuation was typed.
QString DocumentoSoDigitos(const QString &documento);
