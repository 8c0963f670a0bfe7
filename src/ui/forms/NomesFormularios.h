#pragma once

// The object names of the program's small windows, by role: the splash, the
// "Salvando..." form and the certificate picker (TfrmSelWinCert).
namespace NomesFormularios {

// The strip of the splash's texts and of the picker's buttons.
inline constexpr auto Painel = "Panel1";

// The splash shown while the program starts (TFSplash).
namespace splash {
inline constexpr auto Janela = "FSplash";
inline constexpr auto Imagem = "Image1";    // "NF-e"
inline constexpr auto Titulo = "Label1";    // "NFe - QMS Software"
inline constexpr auto Subtitulo = "Label2"; // "Aplicativo para Emissão de Nota Fiscal Eletrônica"
inline constexpr auto Timer = "Timer1";     // closes the splash
} // namespace splash

// The form of the deferred save and of the program's update (TFormSalvando).
namespace salvando {
inline constexpr auto Janela = "FormSalvando";
inline constexpr auto Texto = "sLabel1";                              // "Salvando..."
inline constexpr auto Progresso = "sProgressBar1";                    // the update's download
inline constexpr auto Ocupado = "sArcPreloader1";                     // the busy indicator
inline constexpr auto CancelarAtualizacao = "btnCancelarAtualizacao"; // "Cancelar"
} // namespace salvando

// "Selecione um Certificado..." (TfrmSelWinCert); its buttons on Painel.
namespace certificado {
inline constexpr auto Janela = "frmSelWinCert";
inline constexpr auto Abas = "PageControl1"; // "Lista de Certificados"
inline constexpr auto Aba = "TabSheet1";
inline constexpr auto Lista = "lvCerificates"; // "Certificado ID", "Empresa Certificada", ...
inline constexpr auto Ok = "btnOK";            // "&OK"
inline constexpr auto Cancelar = "btnCancel";  // "&Cancelar"
inline constexpr auto Padrao = "CheckBox1";    // "Usar este certificado como padrão e não perguntar novamente"
} // namespace certificado

} // namespace NomesFormularios
