#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// Where start-up connects: [IBDB] of the settings file, read with the fallbacks
// that apply when CreateIniFile could not write a key.
struct ConexaoInicio {
    QString servidor;    // QmFcIbServerName
    QString caminho;     // QmFcIbDBPath
    bool remota = false; // ConexaoRemota
    QString usuario;     // UserName
    QString senha;       // Password
    // Whether a missing local database file is created with the program's
    // schema (the first start at the default place); elsewhere a missing file
    // is a connection failure that names it.
    bool criarSeAusente = false;

    // "servidor:caminho" over TCP, the bare path for the embedded file.
    QString nomeBanco() const;
    // The two connection parameter lines, "user_name=..." and "password=...".
    QStringList parametros() const;
};

// `primeiraExecucao`: this start created the settings file. The database is
// then created when missing, but only at its default place (the program
// folder's "Banco/QmAutoIB.GDB") and only over the embedded connection; the
// same holds while that default folder does not exist yet (a first start that
// ended before the database was made).
ConexaoInicio LerConexaoInicio(const IniFile &ini, bool primeiraExecucao = false);
