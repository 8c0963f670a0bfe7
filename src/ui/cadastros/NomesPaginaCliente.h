#pragma once

// The object names of the customer and carrier register's controls
// (PaginaCliente), by role.
namespace NomesPaginaCliente {

// "Cadastro de Clientes" / "Cadastro de Transportadora"
namespace cliente {
inline constexpr auto Cadastro = "sGroupBox4";          // the box, titled by the kind
inline constexpr auto Tipo = "sComboBox8";              // "Tipo de Cadastro": "C", "T" (hidden)
inline constexpr auto Nome = "sEdit14";                 // "Nome/Razão Social", also the search
inline constexpr auto CpfCnpj = "sEdit10";              // "CPF/CNPJ"
inline constexpr auto Telefone = "sEdit24";             // "Telefone"
inline constexpr auto InscricaoEstadual = "sEdit16";    // "Insc. Est."
inline constexpr auto Email = "sEdit15";                // "E-Mail"
inline constexpr auto IndicadorIE = "sComboBox20";      // "Indicador da IE do Destinatário"
inline constexpr auto Logradouro = "sEdit17";           // "Logradouro"
inline constexpr auto Numero = "sEdit18";               // "N°"
inline constexpr auto Complemento = "sEdit19";          // "Complemento"
inline constexpr auto Bairro = "sEdit20";               // "Bairro"
inline constexpr auto Cep = "sEdit21";                  // "CEP"
inline constexpr auto Uf = "sDBLookupComboBox4";        // "UF"
inline constexpr auto Municipio = "sDBLookupComboBox2"; // "Município"
inline constexpr auto Pais = "sDBLookupComboBox3";      // "País"
} // namespace cliente

// The result list of the search by name: "Cliente"
namespace busca {
inline constexpr auto Painel = "sPanel6"; // the floating panel
inline constexpr auto Grade = "DBGrid2";  // "Nome", "UF", "CPF/CNPJ"
} // namespace busca

} // namespace NomesPaginaCliente
