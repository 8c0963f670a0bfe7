#pragma once

// The object names of the import declarations' controls
// (PaginaDeclaracoesImportacao), by role.
namespace NomesPaginaDeclaracoesImportacao {

// "Tabela Importação": the saved item and its declarations
namespace tabela {
inline constexpr auto Item = "sDBLookupComboBox19"; // "Produtos"
inline constexpr auto Incluir = "sButton4";         // "Incluir"
inline constexpr auto Lista = "sListView4";         // the item's declarations
inline constexpr auto Adicao = "A1";                // the list's "Adição"
inline constexpr auto Excluir = "E5";               // the list's "Excluir Item"
} // namespace tabela

// "Dados Importação": one declaration
namespace declaracao {
inline constexpr auto Numero = "sEdit106";                  // "Número DI/DSI/DA/DRI-E"
inline constexpr auto Data = "sDateEdit4";                  // "Data do Registro"
inline constexpr auto Exportador = "sEdit107";              // "Código Exportador"
inline constexpr auto Transporte = "sComboBox21";           // "Via de Transp. Internacional"
inline constexpr auto Tipo = "sComboBox23";                 // "Tipo de Importação"
inline constexpr auto Afrmm = "sCurrencyEdit27";            // "Valor da AFRMM (R$)"
inline constexpr auto LocalAduaneiro = "sEdit108";          // "Desembaraço Aduaneiro": "Local"
inline constexpr auto UfAduaneiro = "sDBLookupComboBox13";  // "Desembaraço Aduaneiro": "UF"
inline constexpr auto DataAduaneiro = "sDateEdit5";         // "Desembaraço Aduaneiro": "Data"
inline constexpr auto CnpjAdquirente = "sEdit109";          // "Adquirente": "CNPJ"
inline constexpr auto UfAdquirente = "sDBLookupComboBox18"; // "Adquirente": "UF"
inline constexpr auto Salvar = "sButton5";                  // "Salvar"
inline constexpr auto Cancelar = "sButton6";                // "Cancelar"
} // namespace declaracao

// "Adição": the additions of one declaration
namespace adicao {
inline constexpr auto Numero = "sEdit110";          // "Número"
inline constexpr auto Desconto = "sCurrencyEdit30"; // "Desconto"
inline constexpr auto Drawback = "sEdit112";        // "Número do Ato Concessório de Drawback"
inline constexpr auto Fabricante = "sEdit111";      // "Código do Fabricante"
inline constexpr auto Incluir = "sButton3";         // "Incluir"
inline constexpr auto Finalizar = "sButton8";       // "Finalizar"
inline constexpr auto Lista = "sListView3";         // the declaration's additions
inline constexpr auto Detalhar = "D3";              // the list's "Detalhar"
inline constexpr auto Excluir = "E4";               // the list's "Excluir"
} // namespace adicao

} // namespace NomesPaginaDeclaracoesImportacao
