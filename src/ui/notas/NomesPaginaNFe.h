#pragma once

// The object names of the NF-e page's own controls (PaginaNFe), by role; the
// header, item and payment code lays its fields out on these sheets.
namespace NomesPaginaNFe {

inline constexpr auto PaginaNotas = "sTabNFe"; // "NFe" (group 3)
inline constexpr auto GradeNotas = "sDBGrid1"; // the invoice list

// The return panel under the list.
namespace retorno {
inline constexpr auto Painel = "sPanel30";
inline constexpr auto Rotulo = "Label182"; // the reply's heading
inline constexpr auto Texto = "sMemo4";    // the reply's lines
inline constexpr auto Aviso = "Label166";
} // namespace retorno

// The invoice sub-pages and the tab controls inside them.
namespace abas {
inline constexpr auto SubPaginas = "sPageControl3";       // "Dados NFe" ... "Cancelamento"
inline constexpr auto CartaCorrecao = "sTabSheet18";      // "Carta de Correção"
inline constexpr auto Cancelamento = "sTabSheet19";       // "Cancelamento"
inline constexpr auto Produtos = "sPageControl7";         // "Dados Produtos"
inline constexpr auto ListaProdutos = "sTabSheet31";      // "Produtos"
inline constexpr auto DadosProduto = "sTabSheet20";       // "Dados do Produto"
inline constexpr auto Importacao = "sTabSheet21";         // "Importação"
inline constexpr auto ItensEImposto = "sPageControl5";    // "Produtos da Nota", "Cálculo do Imposto"
inline constexpr auto ProdutoETributos = "sPageControl9"; // "Dados do Produto", "Tributos"
inline constexpr auto Tributos = "sPageControl10";        // "ICMS", "PIS", "COFINS", "IPI", "Imposto de Importação"
inline constexpr auto Declaracoes = "sPageControl8";      // the import declarations
inline constexpr auto TabelaImportacao = "sTabSheet22";   // "Tabela Importação"
inline constexpr auto DadosImportacao = "sTabSheet23";    // "Dados Importação"
inline constexpr auto Adicao = "sTabSheet24";             // "Adição"
} // namespace abas

// The correction letter's conditions of use, one piece per line.
namespace condicoes {
inline constexpr auto Linha1 = "sLabel72";
inline constexpr auto Linha2 = "sLabel45";
inline constexpr auto Linha3 = "sLabel71";
inline constexpr auto Linha4 = "sLabel38";
inline constexpr auto Linha5 = "sLabel39";
} // namespace condicoes

namespace listas {
inline constexpr auto Itens = "sListView1";      // "Produtos da Nota"
inline constexpr auto Parcelas = "sListView2";   // "Cobrança"
inline constexpr auto Pagamentos = "sListView5"; // "Pagamento"
} // namespace listas

namespace botoes {
inline constexpr auto AdicionarItem = "sButton1"; // "Adicionar"
inline constexpr auto CancelarItem = "sButton10"; // "Cancelar"
} // namespace botoes

// The search edits of the sub-pages.
namespace buscas {
inline constexpr auto Emitente = "sEdit35";          // "Dados Emitente": legal name
inline constexpr auto Cliente = "sEdit49";           // "Dados Cliente": legal name
inline constexpr auto Transportadora = "sEdit89";    // "Transportadora": name
inline constexpr auto ReferenciaProduto = "sEdit22"; // "Referência"
inline constexpr auto DescricaoProduto = "sEdit31";  // "Descrição"
} // namespace buscas

// The invoice list's buttons, above it (ListaNotas).
namespace filtros {
inline constexpr auto Pesquisar = "sBitBtn11";    // "Pesquisar" ("Pesquisar Nota")
inline constexpr auto LimparFiltros = "sBitBtn9"; // "Limpar Filtros"
} // namespace filtros

// The invoice list's pop-up items (ComandosNota); "Inutilizar Nota" is the
// voiding page's (NomesPaginaInutilizacao).
namespace menu {
inline constexpr auto EnviarEmail = "E3"; // "Enviar por E-mail"
inline constexpr auto ExportarXml = "E6"; // "Exportar XML"
inline constexpr auto Duplicar = "D1";    // "Duplicar Nota"
inline constexpr auto Deletar = "D2";     // "Deletar Nota"
} // namespace menu

// The invoice list's search popup (TFormPesquisa, "FormPesquisa").
namespace pesquisa {
inline constexpr auto Painel = "sPanel41";
inline constexpr auto Tipo = "sRadioGroup3";    // "Filtros": "Número NF-e", "Destinatário", "Data"
inline constexpr auto Rotulo = "sLabel79";      // the input's caption
inline constexpr auto Texto = "sEdit111";       // number or recipient
inline constexpr auto Data = "DateTimePicker1"; // date of issue
} // namespace pesquisa

} // namespace NomesPaginaNFe
