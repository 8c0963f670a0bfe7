#pragma once

#include <QString>
#include <array>

// The built-in table of the tax authorities' NF-e 4.00 web services: for a
// state, an environment and a contingency code, the namespace, SOAP action and
// address of each of the five services the program calls.
//
// Every lookup fills a fresh result: an address the lookup does not write is
// empty, and a post to an empty address fails with a clear error instead of
// going wherever an earlier lookup pointed.
//
// Environment variable VO_WS_ENDERECO_BASE (for tests against a local double):
// when set to a base address such as "https://127.0.0.1:4443", every address
// written becomes base + "/" + group + "/" + environment + "/" + service name,
// for example "https://127.0.0.1:4443/SVRS/2/NFeAutorizacao4".

enum class Servico { Autorizacao = 0, RetAutorizacao, Inutilizacao, StatusServico, RecepcaoEvento };
inline constexpr int QuantidadeServicos = 5;

struct EntradaServico {
    QString namespaceServico; // e.g. "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4"
    QString acaoSoap;
    QString endereco; // empty when the lookup wrote none
};

struct ServicosWeb {
    std::array<EntradaServico, QuantidadeServicos> entradas;
    // The authority whose addresses were written: a state's abbreviation for
    // its own authority ("BA"), "SVRS", "SVAN", "SVC-AN", "SVC-RS", "AN" for
    // the national event service; empty when no address was written.
    QString grupo;

    EntradaServico &operator[](Servico s) { return entradas[size_t(s)]; }
    const EntradaServico &operator[](Servico s) const { return entradas[size_t(s)]; }
};

// The NF-e namespace every document and message declares.
inline constexpr const char *NamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// "NFeAutorizacao4", "NFeRetAutorizacao4", "NFeInutilizacao4", "NFeStatusServico4", "NFeRecepcaoEvento4".
QString nomeServico(Servico servico);

// Result codes of the lookup.
inline constexpr int WsOk = 0;
inline constexpr int WsAmbienteDesconhecido = -3; // environment other than 1 or 2, no contingency
inline constexpr int WsUfDesconhecida = -4;       // state code not in the table for that environment

// State code (IBGE, 91 national environment, -1 SVAN, -2 SVRS), environment
// (1 production, 2 homologation), contingency code (0 none, 1 SVC-AN, 2 SVC-RS).
// Fills `servicos` afresh (namespaces and actions always, addresses as known)
// and returns WsOk, WsAmbienteDesconhecido or WsUfDesconhecida. Never throws.
int SelecionarWebServices(int uf, int ambiente, int contingencia, ServicosWeb &servicos);

// The settings' [NFe] ModoTransmissao list index as the lookup's contingency
// code: 0 normal -> 0; 1 "SCAN" (long replaced by SVC-AN) and 2 SVC-AN -> 1;
// 3 SVC-RS -> 2. Any other index gives -1, which the lookup knows no
// addresses for.
int contingenciaDoModoTransmissao(int modoTransmissao);
