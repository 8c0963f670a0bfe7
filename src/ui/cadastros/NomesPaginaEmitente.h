#pragma once

// The object names of the issuer register's controls (PaginaEmitente), by role.
namespace NomesPaginaEmitente {

// "Emitente"
namespace emitente {
inline constexpr auto Nome = "sEdit1";               // "Nome/Razão Social", also the search
inline constexpr auto Fantasia = "sEdit2";           // "Nome Fantasia"
inline constexpr auto Cnpj = "sEdit25";              // "CNPJ"
inline constexpr auto InscricaoEstadual = "sEdit4";  // "Insc. Est."
inline constexpr auto Isento = "sCheckBox2";         // "ISENTO IE"
inline constexpr auto InscricaoMunicipal = "sEdit5"; // "Insc. Municipal"
inline constexpr auto Cnae = "sEdit3";               // "CNAE Fiscal"
inline constexpr auto Telefone = "sEdit12";          // "Telefone"
inline constexpr auto Regime = "sComboBox1";         // "Regime Tributário"
inline constexpr auto Email = "sEdit71";             // "E-Mail"
} // namespace emitente

// "Endereço"
namespace endereco {
inline constexpr auto Logradouro = "sEdit7";     // "Logradouro"
inline constexpr auto Numero = "sEdit9";         // "Número"
inline constexpr auto Complemento = "sEdit8";    // "Complemento"
inline constexpr auto Bairro = "sEdit11";        // "Bairro"
inline constexpr auto Cep = "sEdit13";           // "CEP"
inline constexpr auto Pais = "CombPaisEmi";      // "País"
inline constexpr auto Uf = "ComboUFEmi";         // "UF"
inline constexpr auto Municipio = "ComboMunEmi"; // "Município"
} // namespace endereco

// "Dados para emissão da nota"
namespace nota {
inline constexpr auto Logo = "sEdit77";            // "Logo para DANFE"
inline constexpr auto EscolherLogo = "sBitBtn7";   // the logo's "..."
inline constexpr auto Modelo = "sEdit78";          // "Modelo"
inline constexpr auto Serie = "sEdit79";           // "Série"
inline constexpr auto Pasta = "sEdit118";          // "Pasta NFe"
inline constexpr auto EscolherPasta = "sBitBtn12"; // the folder's "..."
} // namespace nota

// The result list of the search by name: "Emitentes"
namespace busca {
inline constexpr auto Painel = "sPanel4"; // the floating panel
inline constexpr auto Grade = "DBGrid1";  // "Nome", "UF", "CNPJ"
} // namespace busca

} // namespace NomesPaginaEmitente
