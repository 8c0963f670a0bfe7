#pragma once

// The object names of the event sub-pages' controls (PaginaEventos), by role.
namespace NomesPaginaEventos {

// "Carta de Correção"
namespace carta {
inline constexpr auto Nota = "lblNotaCarta";  // the invoice the letter is for: number, series, recipient
inline constexpr auto Eventos = "sDBGrid2";   // the letters sent: "Sequência Evento", "Descrição Evento", ...
inline constexpr auto Texto = "sMemo3";       // the correction, 15 to 1000 characters
inline constexpr auto Imprimir = "sButton11"; // "Imprimir Carta de Correção"
} // namespace carta

// "Cancelamento"
namespace cancelamento {
inline constexpr auto Nota = "lblNotaCancelamento"; // the invoice to cancel: number, series, recipient
inline constexpr auto Eventos = "sDBGrid3";         // the cancellation: "Descrição Evento", "Data do Evento", ...
inline constexpr auto Justificativa = "sMemo5";     // "Justificativa", at most 255 characters
inline constexpr auto Imprimir = "sButton12";       // "Imprimir Cancelamento"
} // namespace cancelamento

} // namespace NomesPaginaEventos
