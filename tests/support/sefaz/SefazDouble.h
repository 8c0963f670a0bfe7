#pragma once

#include "support/ServidorLocal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The local tax-authority double (sefaz_double.py) for one test: started on a
// free port of 127.0.0.1 by the constructor, stopped by the destructor, and
// bounded in time by itself in any case.
//
// The certificates come from the folder made by make-pki.sh (the ctest
// fixture "sefaz_pki" makes it; $VO_SEFAZ_PKI names it).
class SefazDouble {
public:
    explicit SefazDouble(int lifetimeSeconds = 240);
    ~SefazDouble();
    SefazDouble(const SefazDouble &) = delete;
    SefazDouble &operator=(const SefazDouble &) = delete;

    bool started() const { return m_servidor.porta() > 0; }
    bool running() const { return m_servidor.rodando(); }
    QString error() const { return m_servidor.erro(); }
    int port() const { return m_servidor.porta(); }
    QString baseUrl() const; // "https://127.0.0.1:<port>"
    QString url(const QString &group, int environment, const QString &service) const;

    // Points the program at the double: the address table's base
    // (VO_WS_ENDERECO_BASE) and the double's root in the extra-roots file of
    // `programFolder` (the folder a TempProgramFolder made).
    void installFor(const QString &programFolder) const;

    // Outcome queues, per service name (see sefaz_double.py).
    void setScenario(const QJsonObject &scenario);
    void queue(const QString &service, const QJsonObject &outcome);
    // From now on until the scenario is replaced, an NF-e sent again in a
    // later batch is answered as the authority answers a duplicate (204 with
    // the first batch's receipt). `session` keeps tests sharing one double apart.
    void detectDuplicates(const QString &session);

    // Every exchange logged so far, oldest first.
    QList<QJsonObject> exchanges() const;
    QJsonObject lastExchange() const;

    // The certificate folder and its files.
    static QString pkiDir();
    static QString serverCa();      // PEM of the root that signed the server certificate
    static QString clientCertPem(); // leaf A of the test PKI
    static QString clientKeyPem();
    static QString clientP12Dir();    // the PKCS#12 files of the test PKI
    static QString strangerCertPem(); // a client certificate of an unrelated CA
    static QString strangerKeyPem();

private:
    QTemporaryDir m_dir;
    ServidorLocal m_servidor;
    QString m_scenario;
    QString m_log;
};
