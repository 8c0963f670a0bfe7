#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// Where start-up connects: [IBDB] of the settings file, read with the fallbacks
// that apply when CreateIniFile could not write a key.
struct ConexaoInicio {
    QString servidor;   // QmFcIbServerName
    QString caminho;    // QmFcIbDBPath
    bool remota = false;  // ConexaoRemota
    QString usuario;    // UserName
    QString senha;      // Password

    // "servidor:caminho" over TCP, the bare path for the embedded file.
    QString nomeBanco() const;
    // The two connection parameter lines, "user_name=..." and "password=...".
    QStringList parametros() const;
};

ConexaoInicio LerConexaoInicio(const IniFile &ini);
