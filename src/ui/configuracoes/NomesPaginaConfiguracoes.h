#pragma once

// The object names of the settings page's controls (PaginaConfiguracoes,
// "Configurações"), by role.
namespace NomesPaginaConfiguracoes {

inline constexpr auto Pagina = "sTabSheet7";               // the page of the window
inline constexpr auto Abas = "sPageControl4";              // "Nota Fiscal", "Eventos NFe", ... "Sobre"
inline constexpr auto AbaCertificados = "tabCertificados"; // "Certificado Digital"

// "Nota Fiscal"
namespace notaFiscal {
inline constexpr auto Ambiente = "sComboBox15";        // "Ambiente de Destino:"
inline constexpr auto ModoTransmissao = "sComboBox10"; // "Modo de Transmissão:"
inline constexpr auto VersaoXml = "sEdit75";           // "Versão XML:"
inline constexpr auto RetornoDetalhado = "sCheckBox1"; // "Retorno Detalhado?"
inline constexpr auto CpfCnpjAutorizacao = "sEdit72";  // "CPF/CNPJ Autorização Download"
inline constexpr auto Complementares = "sMemo8";       // "Informações Complementares de Interesse do Contribuinte"
inline constexpr auto Fisco = "sMemo9";                // "Informações Adicionais de Interesse do Fisco"
inline constexpr auto NumeroHomologacao = "sEdit119";  // "Nº Nota Hom.:", hidden
inline constexpr auto PastaNFe = "sEdit68";            // "Pasta NFe", hidden
inline constexpr auto EscolherPastaNFe = "sBitBtn2";   // "..." beside "Pasta NFe"
inline constexpr auto UfStatus = "sComboBox9";         // "UF de Destino:"
inline constexpr auto TestarStatus = "sButton2";       // "Testar Status"
inline constexpr auto TextoTransmissao = "sMemo10";    // the last exchange's text, hidden
} // namespace notaFiscal

// "Eventos NFe"
namespace eventos {
inline constexpr auto VersaoXml = "sEdit76";             // "Versão XML Evento:"
inline constexpr auto Abas = "sPageControl6";            // "Cancelamento", "Carta de Correção"
inline constexpr auto CodigoCancelamento = "sEdit85";    // "Código do Evento:"
inline constexpr auto DescricaoCancelamento = "sEdit86"; // "Descrição do Evento:"
inline constexpr auto CodigoCarta = "sEdit87";           // "Código do Evento:"
inline constexpr auto DescricaoCarta = "sEdit88";        // "Descrição do Evento:"
// "Condições de Uso", five lines.
inline constexpr auto Condicao1 = "sEdit82";
inline constexpr auto Condicao2 = "sEdit84";
inline constexpr auto Condicao3 = "sEdit90";
inline constexpr auto Condicao4 = "sEdit91";
inline constexpr auto Condicao5 = "sEdit92";
} // namespace eventos

// "Inutilização de NFe"
namespace inutilizacao {
inline constexpr auto Pagina = "sTabSheet8";
inline constexpr auto Servico = "sEdit69";        // "Serviço Solicitado"
inline constexpr auto RotuloServico = "Label249"; // its caption, marked when empty
inline constexpr auto VersaoXml = "sEdit104";     // "Versão XML"
} // namespace inutilizacao

// "Base de Dados"
namespace base {
inline constexpr auto Usuario = "sEdit39";          // "Nome Usuário:"
inline constexpr auto Senha = "sEdit58";            // "Senha:"
inline constexpr auto Servidor = "sEdit59";         // "Nome do Servidor:"
inline constexpr auto Acesso = "sRadioGroup1";      // "Acesso: " "Local" / "Remoto"
inline constexpr auto Caminho = "sEdit63";          // "Caminho da Base de Dados:"
inline constexpr auto EscolherCaminho = "sBitBtn1"; // "..." beside the path
} // namespace base

// "Certificado Digital"
namespace certificados {
inline constexpr auto Lista = "lvCertificadosEmitentes";  // "CNPJ", "Emitente", "Certificado Padrão"
inline constexpr auto Alterar = "btnCertificadoEmitente"; // "Alterar Certificado..."
} // namespace certificados

// "Sobre"
namespace sobre {
inline constexpr auto Versao = "sLabel37";                     // beside "Versão do aplicativo:"
inline constexpr auto Endereco = "LinkLabel1";                 // the maker's address
inline constexpr auto AtualizarAutomaticamente = "sCheckBox5"; // "Atualizar Automaticamente"
inline constexpr auto Atualizar = "sBitBtn13";                 // "Atualizar"
inline constexpr auto TesteExcecao = "sBitBtn14";              // "Teste Excep.", hidden
inline constexpr auto TesteAtualizacao = "sBitBtn17";          // "Teste Atuali.", hidden
} // namespace sobre

} // namespace NomesPaginaConfiguracoes
