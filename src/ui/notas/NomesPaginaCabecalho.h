#pragma once

// The object names of the invoice header's controls (PaginaCabecalho), by
// role. The three search edits (issuer, customer and carrier names) belong to
// the NF-e page and are named in NomesPaginaNFe::buscas.
namespace NomesPaginaCabecalho {

// "Dados NFe"
namespace nota {
inline constexpr auto Modelo = "sEdit60";                          // "Modelo"
inline constexpr auto Serie = "sEdit61";                           // "Série"
inline constexpr auto Numero = "sEdit62";                          // "Número"
inline constexpr auto DataEmissao = "sDateEdit1";                  // "Data de Emissão"
inline constexpr auto HoraEmissao = "sTimePicker1";                // "Hora de Emissão"
inline constexpr auto DataSaida = "sDateEdit2";                    // "Data de Saída/Entrada"
inline constexpr auto HoraSaida = "sTimePicker2";                  // "Hora de Saída/Entrada"
inline constexpr auto TipoDocumento = "sComboBox11";               // "Tipo do Documento"
inline constexpr auto FormaEmissao = "sComboBox13";                // "Forma de Emissão"
inline constexpr auto Finalidade = "sComboBox14";                  // "Finalidade de Emissão"
inline constexpr auto Destino = "sComboBox17";                     // "Destino de Operação"
inline constexpr auto Uf = "sDBLookupComboBox1";                   // "UF"
inline constexpr auto ConsumidorFinal = "sComboBox16";             // "Consumidor Final"
inline constexpr auto Atendimento = "sComboBox18";                 // "Tipo Atendimento"
inline constexpr auto Natureza = "sComboBox7";                     // "Natureza da Operação"
inline constexpr auto MunicipioOcorrencia = "sDBLookupComboBox12"; // "Município de Ocorrência"
inline constexpr auto Frete = "sComboBox2";                        // "Frete por Conta"
inline constexpr auto AutorizadoDownload = "sEdit66";              // "Autorização Download": "CPF/CNPJ"
} // namespace nota

// "Dados Emitente"
namespace emitente {
inline constexpr auto Fantasia = "sEdit36";             // "Nome Fantasia"
inline constexpr auto Cnpj = "sEdit41";                 // "CNPJ"
inline constexpr auto InscricaoEstadual = "sEdit37";    // "Insc. Est."
inline constexpr auto InscricaoMunicipal = "sEdit38";   // "Inscrição Municipal"
inline constexpr auto Regime = "sComboBox6";            // "Regime Tributário"
inline constexpr auto Cnae = "sEdit40";                 // "CNAE Fiscal"
inline constexpr auto Telefone = "sEdit47";             // "Telefone"
inline constexpr auto Email = "sEdit73";                // "E-Mail"
inline constexpr auto RetiradaDiferente = "sCheckBox3"; // "Endereço de Retirada Diferente"
inline constexpr auto Resultados = "sPanel8";           // the search's result list
inline constexpr auto GradeResultados = "DBGrid3";
} // namespace emitente

// The pick-up place ("Endereço" of "Dados Emitente").
namespace retirada {
inline constexpr auto Logradouro = "sEdit42";           // "Logradouro"
inline constexpr auto Complemento = "sEdit43";          // "Complemento"
inline constexpr auto Numero = "sEdit44";               // "Número"
inline constexpr auto Bairro = "sEdit45";               // "Bairro"
inline constexpr auto Cep = "sEdit46";                  // "CEP"
inline constexpr auto Pais = "sDBLookupComboBox6";      // "País"
inline constexpr auto Uf = "sDBLookupComboBox7";        // "UF"
inline constexpr auto Municipio = "sDBLookupComboBox8"; // "Município"
inline constexpr auto Documento = "sEdit125";           // "CPF/CNPJ"
} // namespace retirada

// "Dados Cliente"
namespace cliente {
inline constexpr auto Documento = "sEdit48";           // "CPF/CNPJ"
inline constexpr auto Email = "sEdit50";               // "E-Mail"
inline constexpr auto InscricaoEstadual = "sEdit51";   // "Insc. Est."
inline constexpr auto Telefone = "sEdit52";            // "Telefone"
inline constexpr auto IndicadorIE = "sComboBox22";     // "Indicador da IE do Destinatário"
inline constexpr auto EntregaDiferente = "sCheckBox4"; // "Endereço de Entrega Diferente"
inline constexpr auto Resultados = "sPanel10";         // the search's result list
inline constexpr auto GradeResultados = "DBGrid4";
} // namespace cliente

// The delivery place ("Endereço" of "Dados Cliente").
namespace entrega {
inline constexpr auto Logradouro = "sEdit53";           // "Logradouro"
inline constexpr auto Numero = "sEdit54";               // "Nº"
inline constexpr auto Complemento = "sEdit55";          // "Complemento"
inline constexpr auto Bairro = "sEdit56";               // "Bairro"
inline constexpr auto Cep = "sEdit57";                  // "CEP"
inline constexpr auto Municipio = "sDBLookupComboBox9"; // "Município"
inline constexpr auto Pais = "sDBLookupComboBox10";     // "País"
inline constexpr auto Uf = "sDBLookupComboBox11";       // "UF"
inline constexpr auto Documento = "sEdit124";           // "CPF/CNPJ"
} // namespace entrega

// "Transportadora"
namespace transportadora {
inline constexpr auto Placa = "sEdit97";               // "Placa do Veiculo"
inline constexpr auto UfPlaca = "sComboBox3";          // "UF" of the vehicle
inline constexpr auto Documento = "sEdit102";          // "C.N.P.J/C.P.F"
inline constexpr auto Endereco = "sEdit93";            // "Endereço"
inline constexpr auto Municipio = "sEdit98";           // "Município"
inline constexpr auto Uf = "sComboBox4";               // "UF"
inline constexpr auto InscricaoEstadual = "sEdit101";  // "Inscrição Estadual"
inline constexpr auto Quantidade = "sEdit94";          // "Quantidade"
inline constexpr auto Especie = "sEdit96";             // "Espécie"
inline constexpr auto Marca = "sEdit95";               // "Marca"
inline constexpr auto NumeroVolumes = "sEdit99";       // "Número"
inline constexpr auto PesoBruto = "sCurrencyEdit9";    // "Peso Bruto"
inline constexpr auto PesoLiquido = "sCurrencyEdit10"; // "Peso Líquido"
inline constexpr auto Reboque1 = "sEdit122";           // "Placa Reboque 1"
inline constexpr auto UfReboque1 = "sComboBox28";      // "UF"
inline constexpr auto Reboque2 = "sEdit123";           // "Placa Reboque 2"
inline constexpr auto UfReboque2 = "sComboBox27";      // "UF"
inline constexpr auto Resultados = "sPanel22";         // the search's result list
inline constexpr auto GradeResultados = "DBGrid7";
} // namespace transportadora

// The group "Fatura" of "Cobrança".
namespace fatura {
inline constexpr auto Numero = "sEdit100";               // "Número"
inline constexpr auto ValorOriginal = "sCurrencyEdit13"; // "Valor Original"
inline constexpr auto Desconto = "sCurrencyEdit14";      // "Valor Desconto"
inline constexpr auto ValorLiquido = "sCurrencyEdit15";  // "Valor Líquido"
} // namespace fatura

// "Pagamento"
namespace pagamento {
inline constexpr auto Troco = "sCurrencyEdit39"; // "Valor do Troco"
} // namespace pagamento

// "Informações Adicionais"
namespace adicionais {
inline constexpr auto Fisco = "sMemo1";        // "Informações Adicionais de Interesse do Fisco"
inline constexpr auto Contribuinte = "sMemo2"; // "Informações Complementares de Interesse do Contribuinte"
} // namespace adicionais

} // namespace NomesPaginaCabecalho
