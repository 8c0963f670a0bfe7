#pragma once

#include <QString>
#include <vector>

class IniFile;

// The settings file "QmNFeConfig.ini" in the program folder.
//
// Every operation that needs a setting calls CreateIniFile (which writes any
// missing key with its default), opens the file and reads the keys it needs,
// each with a fallback of its own. IniFile re-uses what it parsed while the
// file on disk stays unchanged, so this costs a stat, not a read, per opening.

// The program folder with a trailing separator.
QString CaminhoAplicacao();

// Writes every missing key of the table below with its default and returns the
// settings file path. The path is returned also after a failure, which has
// already been shown (once per start, with its cause) and logged; callers go
// on with their fallbacks. All missing keys go to disk in one write. When
// given, `criado` tells whether this call created the file (the program's
// first start in this folder). A file once found with every key is not looked
// through again while it stays the same file on disk: a stat.
QString CreateIniFile(bool *criado = nullptr);

namespace Config {

enum class Tipo { Texto, Inteiro, Booleano };

struct Chave {
    const char *secao;
    const char *chave;
    Tipo tipo;
    QString padrao; // default written by CreateIniFile (integers and Booleans as their text)
};

// The keys CreateIniFile writes, in writing order.
const std::vector<Chave> &chavesPadrao();
// The default of one of those keys (empty text for a key not in the table).
QString padrao(const QString &secao, const QString &chave);

// Sections.
inline constexpr const char *IBDB = "IBDB";
inline constexpr const char *NFe = "NFe";
inline constexpr const char *EventoNFe = "EventoNFe";
inline constexpr const char *InutilizacaoNFe = "InutilizacaoNFe";
inline constexpr const char *EventoNFe_Canc = "EventoNFe_Canc";
inline constexpr const char *EventoNFe_CCe = "EventoNFe_CCe";
inline constexpr const char *Atualizacao = "Atualizacao";

// Fallbacks that differ from the written default; they apply only when the key
// is missing, that is when CreateIniFile failed to write it.
QString fallbackServerNameInicio(); // [IBDB] QmFcIbServerName at start-up
QString fallbackDBPathInicio();     // [IBDB] QmFcIbDBPath at start-up
inline constexpr bool FallbackConexaoRemotaInicio = false;
// Empty, like the written default: a placeholder shown on the page would be
// saved and then written into every invoice.
inline constexpr const char *FallbackCpfCnpjAutorizacao = "";      // LerConfiguracoes
inline constexpr const char *FallbackCodigoEventoCanc = "110111 "; // LerConfiguracoes, cancellation
inline constexpr const char *FallbackCodigoEventoCCe = "110110";   // correction letter
inline constexpr const char *FallbackVersaoXMLInut = "4.00";       // [EventoNFe] VersaoXMLInut
inline constexpr int FallbackProximaNF = 100;                      // [NFe] ProximaNF

// Typed readers over an opened file: the written default of the table as the
// fallback, unless one is given.
QString lerTexto(const IniFile &ini, const char *secao, const char *chave);
int lerInteiro(const IniFile &ini, const char *secao, const char *chave);
bool lerBooleano(const IniFile &ini, const char *secao, const char *chave);

// The correction letter's conditions of use: the five pieces read back and
// joined with one blank.
QString condicoesDeUsoCCe(const IniFile &ini);

} // namespace Config
