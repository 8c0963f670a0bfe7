#pragma once

// The object names of the invoice's item pages (PaginaItens), by role. The
// totals of "Cálculo do Imposto" are named with their captions in the table
// that lays them out (PaginaItensMontagem.cpp).
namespace NomesPaginaItens {

// "Produtos da Nota" and "Pagamento"
namespace lista {
inline constexpr auto Incluir = "sButton9";        // "Incluir"
inline constexpr auto TotalNota = "sLabel84";      // "Total da Nota: R$ ..." under the items
inline constexpr auto TotalPagamento = "sLabel85"; // the same, on "Pagamento"
} // namespace lista

// "Dados do Produto"
namespace produto {
inline constexpr auto Ean = "sEdit34";       // "EAN"
inline constexpr auto Ncm = "sEdit33";       // "NCM"
inline constexpr auto Cest = "sEdit127";     // "CEST"
inline constexpr auto Unidade = "sEdit30";   // "Un Com."
inline constexpr auto Cfop = "sEdit70";      // "CFOP"
inline constexpr auto Origem = "sComboBox5"; // "Origem"
} // namespace produto

// "Tributos"
namespace tributo {
inline constexpr auto SituacaoIcms = "sDBLookupComboBox14";   // ICMS "Situação Tributária"
inline constexpr auto ModalidadeIcms = "sComboBox19";         // "Modalidade"
inline constexpr auto GrupoIcmsSt = "sGroupBox40";            // "ICMS ST"
inline constexpr auto ModalidadeIcmsSt = "sComboBox24";       // "Modalidade BC ICMS ST"
inline constexpr auto ReducaoIcmsSt = "sCurrencyEdit36";      // "Redução da BC ICMS ST (%)"
inline constexpr auto MargemIcmsSt = "sCurrencyEdit37";       // "Margem de Valor Adic. ICMS ST (%)"
inline constexpr auto SituacaoPis = "sDBLookupComboBox16";    // PIS "Situação Tributária"
inline constexpr auto SituacaoCofins = "sDBLookupComboBox17"; // COFINS "Situação Tributária"
inline constexpr auto SituacaoIpi = "sDBLookupComboBox15";    // IPI "Situação Tributária"
inline constexpr auto ClasseEnquadramento = "sEdit120";       // "Classe Enquad."
inline constexpr auto CodigoEnquadramento = "sEdit6";         // "Cod. Enquad."
inline constexpr auto BaseII = "sCurrencyEdit35";             // "Base II (R$)"
inline constexpr auto ValorII = "sCurrencyEdit34";            // "Valor II (R$)"
inline constexpr auto DespesaAduaneira = "sCurrencyEdit32";   // "Despesa Aduaneira (R$)"
inline constexpr auto ValorIof = "sCurrencyEdit33";           // "Valor IOF (R$)"
} // namespace tributo

} // namespace NomesPaginaItens
