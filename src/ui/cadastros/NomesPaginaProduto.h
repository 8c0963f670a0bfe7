#pragma once

// The object names of the product register's controls (PaginaProduto), by role.
namespace NomesPaginaProduto {

// "Produto"
namespace produto {
inline constexpr auto Referencia = "sEdit26";           // "Referência", also the search by reference
inline constexpr auto Descricao = "sEdit28";            // "Descrição", also the search by description
inline constexpr auto Ean = "sEdit32";                  // "EAN"
inline constexpr auto Ncm = "sEdit29";                  // "NCM"
inline constexpr auto Cest = "sEdit126";                // "CEST"
inline constexpr auto Icms = "sCurrencyEdit1";          // "ICMS (%)"
inline constexpr auto Ipi = "sCurrencyEdit2";           // "IPI (%)"
inline constexpr auto Cofins = "sCurrencyEdit3";        // "COFINS (%)"
inline constexpr auto Unidade = "sEdit27";              // "Un. Comercial"
inline constexpr auto ValorUnitario = "sCurrencyEdit4"; // "Valor Unit. Com."
} // namespace produto

// The result list of both searches: "Produtos"
namespace busca {
inline constexpr auto Painel = "sPanel12"; // the floating panel
inline constexpr auto Grade = "DBGrid5";   // "Referência", "Produto"
} // namespace busca

} // namespace NomesPaginaProduto
