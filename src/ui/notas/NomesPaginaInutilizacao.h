#pragma once

// The object names of the number-voiding sub-page's controls
// (PaginaInutilizacao, "Inutilização de NFe"), by role.
namespace NomesPaginaInutilizacao {

namespace campo {
inline constexpr auto Cnpj = "sEdit83";          // "CNPJ Emitente", also the issuer search
inline constexpr auto Serie = "sEdit74";         // "Série"
inline constexpr auto Modelo = "sEdit81";        // "Mod. Doc."
inline constexpr auto Ano = "sEdit105";          // "Ano (2 Dígitos)"
inline constexpr auto NumeroInicial = "sEdit64"; // "Número Inicial"
inline constexpr auto NumeroFinal = "sEdit65";   // "Número Final"
inline constexpr auto Uf = "sDBLookupComboBox5"; // "UF"
inline constexpr auto Justificativa = "sMemo6";  // "Justificativa"
} // namespace campo

// The captions of the required fields, marked when empty.
namespace rotulo {
inline constexpr auto Cnpj = "Label93";
inline constexpr auto Serie = "Label216";
inline constexpr auto Modelo = "Label245";
inline constexpr auto Ano = "Label246";
inline constexpr auto NumeroInicial = "Label247";
inline constexpr auto NumeroFinal = "Label248";
inline constexpr auto Uf = "Label250";
inline constexpr auto Justificativa = "Label251";
} // namespace rotulo

inline constexpr auto Nota = "lblNotaInutilizacao"; // the invoice of "Inutilizar Nota": number, series, recipient
inline constexpr auto PainelEmitentes = "sPanel25"; // the issuer pick: "Emitentes"
inline constexpr auto GradeEmitentes = "DBGrid9";   // "Nome", "CNPJ", "UF"
inline constexpr auto Inutilizar = "sBitBtn8";      // "Inutilizar"
inline constexpr auto PainelResposta = "sPanel35";  // the authority's answer
inline constexpr auto RotuloResposta = "Label48";
inline constexpr auto TextoResposta = "sMemo7";
inline constexpr auto Inutilizadas = "sDBGrid4"; // the numbers voided: "CNPJ", "Protocolo", "Data", ...
inline constexpr auto StatusOk = "sImage3";      // beside "Testar Status": in service
inline constexpr auto StatusFalha = "sImage4";   // out of service
inline constexpr auto StatusTexto = "sLabel14";
inline constexpr auto InutilizarNota = "I1"; // "Inutilizar Nota" of the invoice list

} // namespace NomesPaginaInutilizacao
