#pragma once

// The object names of the invoice's item pages (PaginaItens), by role.
namespace NomesPaginaItens {

// "Produtos da Nota" and "Pagamento"
namespace lista {
inline constexpr auto Incluir = "sButton9";        // "Incluir"
inline constexpr auto TotalNota = "sLabel84";      // "Total da Nota: R$ ..." under the items
inline constexpr auto TotalPagamento = "sLabel85"; // the same, on "Pagamento"
inline constexpr auto Excluir = "E1";              // the list's "Excluir Item"
} // namespace lista

// "Dados do Produto"
namespace produto {
inline constexpr auto Ean = "sEdit34";                   // "EAN"
inline constexpr auto Ncm = "sEdit33";                   // "NCM"
inline constexpr auto Cest = "sEdit127";                 // "CEST"
inline constexpr auto Unidade = "sEdit30";               // "Un Com."
inline constexpr auto Cfop = "sEdit70";                  // "CFOP"
inline constexpr auto Origem = "sComboBox5";             // "Origem"
inline constexpr auto Quantidade = "Quantidade";         // "Quantidade"
inline constexpr auto ValorProduto = "Valor_Produto";    // "Valor Un Produto (R$)"
inline constexpr auto ValorComercial = "Valor_unit_com"; // "Valor Un Com. (R$)"
inline constexpr auto Subtotal = "Subtotal";             // "Subtotal Produtos"
inline constexpr auto Desconto = "Valor_Desc";           // "Desconto (R$)"
inline constexpr auto PercentualDesconto = "Perc_Desc";  // "Desconto (%)"
inline constexpr auto Outras = "Valor_Outros";           // "Outras Desp. Aces."
inline constexpr auto TotalTributos = "Valor_TotTrib";   // "Valor Total dos Tributos¹ (R$)"
} // namespace produto

// The lists the item form's searches open (BuscasItem)
namespace buscas {
inline constexpr auto Produtos = "sPanel16";     // the products found by reference or description
inline constexpr auto GradeProdutos = "DBGrid6"; // its grid
inline constexpr auto Cfop = "sPanel21";         // the CFOPs found
inline constexpr auto GradeCfop = "DBGrid8";     // its grid
} // namespace buscas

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
inline constexpr auto BaseIcms = "Base_ICMS";                 // "Base ICMS"
inline constexpr auto AliquotaIcms = "Aliquota_ICMS";         // "ICMS (%)"
inline constexpr auto ValorIcms = "Valor_ICMS";               // "Valor ICMS (R$)"
inline constexpr auto BaseIcmsSt = "Base_ICMSST";             // "Base ICMS ST (R$)"
inline constexpr auto AliquotaIcmsSt = "Aliquota_ICMSST";     // "ICMS ST (%)"
inline constexpr auto ValorIcmsSt = "Valor_ICMSST";           // "Valor ICMS ST (R$)"
inline constexpr auto BasePis = "Base_PIS";                   // "Base PIS"
inline constexpr auto AliquotaPis = "Aliquota_PIS";           // "PIS (%)"
inline constexpr auto ValorPis = "Valor_PIS";                 // "Valor PIS (R$)"
inline constexpr auto BaseCofins = "Base_COFINS";             // "Base COFINS"
inline constexpr auto AliquotaCofins = "Aliquota_COFINS";     // "COFINS (%)"
inline constexpr auto ValorCofins = "Valor_COFINS";           // "Valor COFINS (R$)"
inline constexpr auto BaseIpi = "Base_IPI";                   // "Base IPI (R$)"
inline constexpr auto AliquotaIpi = "Aliquota_IPI";           // "IPI (%)"
inline constexpr auto ValorIpi = "Valor_IPI";                 // "Valor IPI (R$)"
} // namespace tributo

// "Cálculo do Imposto": the totals the items make (read-only but the freight)
namespace totais {
inline constexpr auto Frete = "sCurrencyEdit29";            // "Valor do Frete"
inline constexpr auto Produtos = "sCurrencyEdit11";         // "Valor Total Produtos"
inline constexpr auto Desconto = "sCurrencyEdit8";          // "Valor Total Desconto"
inline constexpr auto BaseIcms = "sCurrencyEdit20";         // "Base Cálculo ICMS"
inline constexpr auto Icms = "sCurrencyEdit18";             // "Total ICMS"
inline constexpr auto BaseIcmsSt = "sCurrencyEdit24";       // "Base ICMS Substituto"
inline constexpr auto IcmsSt = "sCurrencyEdit19";           // "Valor Total ICMS ST"
inline constexpr auto BaseIpi = "sCurrencyEdit31";          // "Base Cálculo IPI"
inline constexpr auto Ipi = "sCurrencyEdit28";              // "Total do IPI"
inline constexpr auto Pis = "sCurrencyEdit5";               // "Total PIS"
inline constexpr auto Cofins = "sCurrencyEdit6";            // "Total COFINS"
inline constexpr auto ImpostoImportacao = "sCurrencyEdit7"; // "Valor Total II"
inline constexpr auto Tributos = "sCurrencyEdit23";         // "Total dos Tributos²"
inline constexpr auto Outras = "sCurrencyEdit48";           // "Outras Despesas Acessórias"
inline constexpr auto Nota = "sCurrencyEdit12";             // "Valor Total Nota"
// Kept as the loader or the user leaves them
inline constexpr auto IsentoIcms = "sCurrencyEdit21";      // "Valor Isento ICMS"
inline constexpr auto OutrosIcms = "sCurrencyEdit25";      // "Valor Outros ICMS"
inline constexpr auto IcmsDesonerado = "sCurrencyEdit43";  // "Total ICMS Desonerado"
inline constexpr auto IcmsAntecipado = "sCurrencyEdit22";  // "ICMS Antecipado"
inline constexpr auto IcmsUfDestino = "sCurrencyEdit42";   // "Total ICMS Int. UF Destino "
inline constexpr auto IcmsUfRemetente = "sCurrencyEdit44"; // "Total ICMS Int. UF Remetente"
inline constexpr auto FcpUfDestino = "sCurrencyEdit41";    // "Total ICMS FCP da UF Destino "
inline constexpr auto IpiDevolvido = "sCurrencyEdit47";    // "Total IPI Devolvido"
inline constexpr auto IsentoIpi = "sCurrencyEdit17";       // "Isento IPI"
inline constexpr auto OutrosIpi = "sCurrencyEdit26";       // "Valor Outros IPI"
inline constexpr auto Fcp = "sCurrencyEdit40";             // "Total FCP¹"
inline constexpr auto FcpSt = "sCurrencyEdit45";           // "Total FCP por Subst. Tributária"
inline constexpr auto FcpStRetido = "sCurrencyEdit46";     // "Total FCP Retido Anterior por S.T."
} // namespace totais

} // namespace NomesPaginaItens
