#pragma once

#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/sefaz/SefazDouble.h"

#include <QString>

// What a transmission test stands on: a program folder pointed at the local
// double (address base and its root in the extra-roots file), a certificate
// store with the test company's certificate chosen by "DefCertificado.res",
// scripted dialogs, a fixed clock (today at noon) and a month folder tree
// under "arquivos".
class AmbienteTransmissao {
public:
    explicit AmbienteTransmissao(SefazDouble &sefaz);
    ~AmbienteTransmissao();
    AmbienteTransmissao(const AmbienteTransmissao &) = delete;
    AmbienteTransmissao &operator=(const AmbienteTransmissao &) = delete;

    // <program folder>/arquivos/<mmyyyy>/<passo>, created.
    QString pasta(const QString &passo) const;
    QString hoje() const; // ddmmyyyy

    // Writes the test NF-e of state `uf`, number `nNF`, into "2. Assinadas_ATransmitir"
    // and signs it through the signing entry; returns its file name (empty on failure).
    QString nfeAssinada(int uf, int nNF, QString *chave = nullptr) const;
    // A cancellation event for `chave`, signed, wrapped in an envEvento batch
    // file in "Cancelamento/3. Lote_Transmitido"; returns the batch path.
    QString loteEventoAssinado(int cOrgao, const QString &chave) const;

    static QString chaveDeAcesso(int uf, int nNF); // 44 digits with its check digit

    TempProgramFolder programa;
    TestCertStore certificados{QStringList{"empresa-a.pfx"}};
    ScopedDialogs dialogos;
    FixedClock relogio;
};

// The test fixtures of this folder.
QString fixture(const QString &name);
