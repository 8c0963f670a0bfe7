#pragma once

#include "BancoGeracao.h"
#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "transmission/geracao/NumeroAleatorio.h"

#include <QString>

// A random source that always answers the same number.
class FonteFixa final : public FonteAleatoria {
public:
    explicit FonteFixa(int v) : valor(v) {}
    int abaixoDe(int) const override { return valor; }
    int valor;
};

// Everything one generation needs, installed for the object's lifetime: a
// program folder with the case's settings file, scripted dialogs, the clock
// at 10/04/2026 10:00:00, the numeric code 12345678, and a fresh database
// holding the fixture issuers and, when `caso` is given, the invoice of
// fixtures/<caso>/nota.sql (settings from fixtures/<caso>/QmNFeConfig.ini).
class CenarioGeracao {
public:
    explicit CenarioGeracao(const QString &caso = QString());
    ~CenarioGeracao();
    CenarioGeracao(const CenarioGeracao &) = delete;
    CenarioGeracao &operator=(const CenarioGeracao &) = delete;

    // Runs GerarXmlNFe for invoice `codPedidos` into pastaMes() with versao "4.00".
    QString gerar(int codPedidos);
    // The month folder the generation writes into, and a file of its "1. Assinar".
    QString pastaMes() const { return pasta.path() + "/NFe/042026"; }
    QString arquivoGerado(const QString &nome) const { return pastaMes() + "/1. Assinar/" + nome; }
    // Writes a key of the settings file's [NFe] section.
    void configurar(const QString &chave, const QString &valor);
    // Texts shown through the dialogs so far.
    QStringList mensagens() const { return dialogos.d.texts(); }

    TempProgramFolder pasta;
    ScopedDialogs dialogos;
    FixedClock relogio{QDateTime(QDate(2026, 4, 10), QTime(10, 0))};
    FonteFixa fonte{12345678};
    BancoGeracao banco;
    QString numeroNotaAtual;
};
