#pragma once

// The object names of the program's message windows, by role: the wait box
// of a long step and the scrolling message box.
namespace NomesDialogos {

// The wait box (QtEspera): a step that takes a while, with its time and "Cancelar".
namespace espera {
inline constexpr auto Janela = "CaixaEspera";
inline constexpr auto Passo = "rotuloPasso";          // what is being done
inline constexpr auto Barra = "barraEspera";          // the busy indicator
inline constexpr auto Tempo = "rotuloTempo";          // the seconds gone
inline constexpr auto Cancelar = "btnCancelarEspera"; // "Cancelar"
} // namespace espera

// A message or a list too long for a message box (CaixaRolavel).
namespace rolavel {
inline constexpr auto Lista = "listaLinhas";   // the lines of a list
inline constexpr auto Texto = "textoMensagem"; // the message's text
inline constexpr auto Icone = "iconeMensagem"; // the message's icon
inline constexpr auto Titulo = "tituloLista";  // the list's heading
} // namespace rolavel

// The report preview (PreviewRelatorio).
inline constexpr auto Previa = "PreviewRelatorio";

} // namespace NomesDialogos
