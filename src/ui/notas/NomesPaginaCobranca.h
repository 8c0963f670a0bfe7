#pragma once

// The object names of the payment, billing and referenced-document
// sub-pages' controls (PaginaCobranca), by role.
namespace NomesPaginaCobranca {

// "Pagamento"
namespace pagamento {
inline constexpr auto Detalhe = "sGroupBoxPagamento";  // "Detalhamento do Pagamento"
inline constexpr auto Forma = "sComboBox29";           // "Forma de Pagamento"
inline constexpr auto Meio = "sComboBox12";            // "Meio de Pagamento"
inline constexpr auto Valor = "sCurrencyEdit38";       // "Valor do Pagamento (R$)"
inline constexpr auto Cartao = "sGroupBox42";          // "Dados do Cartão"
inline constexpr auto LembreteCartao = "sLabelCartao"; // the card data reminder
inline constexpr auto TipoIntegracao = "sComboBox25";  // "Tipo de Integração "
inline constexpr auto Credenciadora = "sEdit23";       // "CNPJ Credenciadora (Cartão Crédito/Débito)"
inline constexpr auto Bandeira = "sComboBox26";        // "Bandeira do Cartão"
inline constexpr auto Autorizacao = "sEdit121";        // "Número de autorização da operação cartão"
inline constexpr auto Adicionar = "sBitBtn15";         // "Adicionar"
inline constexpr auto Excluir = "MenuItem2";           // the list's "Excluir Item"
} // namespace pagamento

// "Cobrança"
namespace cobranca {
inline constexpr auto Duplicata = "sGroupBoxDuplicata"; // "Duplicata (10 no máximo)"
inline constexpr auto Numero = "sEdit103";              // "Número"
inline constexpr auto Vencimento = "sDateEdit3";        // "Data Vencimento"
inline constexpr auto Valor = "sCurrencyEdit16";        // "Valor"
inline constexpr auto Adicionar = "sBitBtn10";          // "Adicionar"
inline constexpr auto Excluir = "E2";                   // the list's "Excluir Item"
} // namespace cobranca

// "NF-e/CT-e/Nota Fiscal Referenciada"
namespace referenciada {
inline constexpr auto TipoDocumento = "sRadioGroup2"; // "Tipo do Documento": "NF-e", "CT-e", "Nota Fiscal"
inline constexpr auto Chave = "sEdit113";             // "Chave de acesso"
inline constexpr auto Serie = "sEdit114";             // "Série"
inline constexpr auto Numero = "sEdit115";            // "Número"
inline constexpr auto Modelo = "sEdit116";            // "Modelo"
inline constexpr auto Cnpj = "sEdit117";              // "CNPJ (Somente Números)"
inline constexpr auto Uf = "sDBLookupComboBox20";     // "UF"
inline constexpr auto AnoMes = "sEdit128";            // "Ano e mês dois dígitos (AAMM)"
inline constexpr auto Adicionar = "sButton7";         // "Adicionar"
inline constexpr auto Lista = "sListView10";          // the documents referenced
inline constexpr auto Excluir = "MenuItem1";          // the list's "Excluir Item"
} // namespace referenciada

} // namespace NomesPaginaCobranca
