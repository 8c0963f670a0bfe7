#pragma once

#include <QString>

class IBQuery;

// The municipalities of a state. A 7-digit IBGE municipality code begins with
// the 2-digit IBGE code of its state (2927408 is in state 29), so a state's
// municipalities are those whose code starts with the state's code; a code
// that merely contains those digits further on (1100296) belongs elsewhere.
// Every page that lists municipalities by state uses this one rule.

// The LIKE pattern of a state's municipality codes: "29%" for state 29.
QString PadraoMunicipiosDaUf(int codUfIbge);

// Reopens `qryMunicipio` with the municipalities of the state `codUfIbge`,
// ordered by name, without the foreign municipality (COD_MUN 0). A state
// without municipalities ("EX") leaves the query open and empty.
void FiltrarMunicipiosPorUf(IBQuery &qryMunicipio, int codUfIbge);
