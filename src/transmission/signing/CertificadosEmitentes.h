#pragma once

#include <QList>
#include <QString>

class CertStore;
class IBTransaction;

// The default certificate of each company, as the settings page shows and
// changes it: one row per issuer CNPJ of the register (branches of one
// company share their CNPJ base, and so their certificate).
struct CertificadoEmitente {
    QString cnpj;        // 14 digits
    QString nome;        // the issuer's name
    int posicao = -1;    // the default certificate's position in the store; -1 for none
    QString certificado; // its name and expiry, or why there is none
};

// The issuers of SINTEGRA_INFO that have a CNPJ, in register order (one row
// per CNPJ), each with the certificate the choice takes for it without
// asking (PosicaoPadraoEmitente). Throws DbError.
QList<CertificadoEmitente> CertificadosDosEmitentes(IBTransaction &transacao, CertStore &store);

// Makes the certificate at `posicao` the default of `cnpj`'s company: an empty
// text when written, else why not (no certificate there, one of another
// company, the file not written).
QString DefinirCertificadoEmitente(CertStore &store, const QString &cnpj, int posicao);
