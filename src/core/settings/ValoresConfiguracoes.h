#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QString>
#include <array>

// The values of the main window's settings page ("Configurações"), one member
// per control, so that reading and writing the settings file can be done and
// tested without widgets. The window binds each member to its control
// (ui/configuracoes/PaginaConfiguracoes).
namespace Config {

struct ValoresPagina {
    // "Base de Dados"
    QString userName;      // sEdit39
    QString password;      // sEdit58
    int conexaoRemota = 0; // sRadioGroup1 item index: 0 "Local", 1 "Remoto", -1 none
    QString serverName;    // sEdit59
    QString dbPath;        // sEdit63
    // "Nota Fiscal"
    QString proxNFHom;             // sEdit119
    QString ufDestino;             // sComboBox9 text
    int modoTransmissao = -1;      // sComboBox10 item index
    int ambienteDestino = -1;      // sComboBox15 item index
    QString versaoXML;             // sEdit75
    bool retornoDetalhado = false; // sCheckBox1
    QString cpfCnpjAutorizacao;    // sEdit72
    QString pastaNFe;              // sEdit68
    QString complementares;        // sMemo8
    QString fisco;                 // sMemo9
    // "Eventos NFe"
    QString versaoXMLEvento;           // sEdit76
    QString codigoEventoCanc;          // sEdit85
    QString descricaoEventoCanc;       // sEdit86
    QString codigoEventoCCe;           // sEdit87
    QString descricaoEventoCCe;        // sEdit88
    std::array<QString, 5> condUsoCCe; // sEdit82, sEdit84, sEdit90, sEdit91, sEdit92
    // "Inutilização de NFe"
    QString xServico;      // sEdit69
    QString versaoXMLInut; // sEdit104
    // "Sobre"
    bool atualizacaoAuto = false; // sCheckBox5
};

// The access radio group has two items; a stored index outside -1..1 is
// limited to that range, as the radio group itself would.
inline constexpr int ItensAcesso = 2;

// Copies the settings file into `v` (after CreateIniFile has written every
// missing key). Each key falls back to its written default, except the few
// fallbacks of the settings page. Never fails: a failure ends the copying
// silently, members already set keep their new values.
void LerConfiguracoes(ValoresPagina &v);

// Asks "Deseja Salvar as Configurações?" (Yes, No, Cancel) and, on Yes, writes
// the changed values back, all in one write; returns the answer. When the
// file cannot be written nothing of it changes: the failure is shown ("As
// Configurações não foram salvas." and the cause) and, when `falhou` is
// given, set to true, so that the page can stay open with what was typed.
Dialogs::Button SalvarConfiguracoes(const ValoresPagina &v, bool *falhou = nullptr);

// The folder part of a database path: everything before its last separator
// ("/" or "\"), empty when there is none.
QString pastaDoCaminho(const QString &caminho);

} // namespace Config
