#pragma once

#include <QString>

// Check digits of the Brazilian tax numbers and the IBGE state codes.

// True for the ten digits and the comma.
bool EhDigito(QChar c);
// The characters for which EhDigito holds, from the first (length mod 256) characters.
QString SomenteDigitos(const QString &texto);
// Modulo-11 checks. Fewer digits are completed with zeros on the right; extra
// digits are ignored; a comma among the kept ones fails the check. An empty
// CPF is invalid; an empty CNPJ passes (the field is optional where it is asked).
bool ValidarCpf(const QString &texto);
bool ValidarCnpj(const QString &texto);
// Two-digit IBGE code of a state abbreviation (exact, case-sensitive); "CO",
// "VN" and "VR" give -1, -2 and -3; anything else -1.
int CodigoUfIbge(const QString &uf);
