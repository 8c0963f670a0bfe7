#pragma once

// The object names of the main window's own controls, by role. The names are
// what tests and the pages find the controls by; they never change.
namespace NomesJanela {

// The side column's buttons.
namespace lateral {
inline constexpr auto Emitente = "sbtnEmitente";        // "Emitente"
inline constexpr auto Cliente = "sbtnCliente";          // "Cliente"
inline constexpr auto Transportadora = "sSpeedButton1"; // "Transportadora"
inline constexpr auto Produto = "sbtnProduto";          // "Produto"
inline constexpr auto NFe = "sbtnNFe";                  // "NFe"
inline constexpr auto Configuracoes = "sbtnConfig";     // "Configurações"
inline constexpr auto Fechar = "sbtnFechar";            // "Fechar"
} // namespace lateral

// The bottom toolbar's buttons.
namespace barra {
inline constexpr auto Novo = "btnNovo";           // "Novo"
inline constexpr auto Salvar = "btnSalvar";       // "Salvar"
inline constexpr auto Editar = "btnEditar";       // "Editar"
inline constexpr auto Cancelar = "btnCancelar";   // "Cancelar"
inline constexpr auto Transmitir = "sBitBtn3";    // "Transmitir"
inline constexpr auto Imprimir = "sBitBtn4";      // "Imprimir"
inline constexpr auto CartaCorrecao = "sBitBtn5"; // "Carta de Correção"
inline constexpr auto Cancelamento = "sBitBtn6";  // "Cancelamento"
inline constexpr auto ImportarXml = "btnAbrir";   // "Importar XML"
} // namespace barra

// The frame.
namespace moldura {
inline constexpr auto Janela = "Form2";              // the main window
inline constexpr auto Central = "centralWidget";     // the window's central widget
inline constexpr auto Direita = "areaTrabalho";      // logo over the work area, right of the divisor
inline constexpr auto Rolagem = "rolagemPaginas";    // the pages' scroll area
inline constexpr auto ColunaLateral = "sPanel49";    // the side column
inline constexpr auto Divisor = "sSplitter1";        // side column | work area
inline constexpr auto Logo = "sPanel1";              // the logo panel over the work area
inline constexpr auto ImagemLogo = "sImage1";        // "NFe - QMS Software"
inline constexpr auto AreaTrabalho = "sPanel3";      // the pages and the toolbar
inline constexpr auto Barra = "sPanel2";             // the bottom toolbar
inline constexpr auto Paginas = "sPageControl2";     // the pages, tabs hidden
inline constexpr auto TimerGravacao = "TSalva_Nota"; // the deferred save
} // namespace moldura

// The window's command objects, found by name.
namespace comandos {
inline constexpr auto Transmissao = "PaginaTransmissao";   // "Transmitir"
inline constexpr auto Atualizacao = "ComandosAtualizacao"; // "Atualizar" of "Sobre", the check at activation
} // namespace comandos

} // namespace NomesJanela
