#pragma once

// The object names of the three register sheets (PaginaCadastros), by role.
namespace NomesPaginaCadastros {

namespace abas {
inline constexpr auto Emitente = "sTabEmitente"; // "Emitente"
inline constexpr auto Cliente = "sTabCliente";   // "Cliente" (customers and carriers)
inline constexpr auto Produto = "sTabProduto";   // "Produto"
} // namespace abas

} // namespace NomesPaginaCadastros
