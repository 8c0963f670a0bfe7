#pragma once

#include "platform/crypto/CertMaterial.h"

#include <QDateTime>
#include <QString>
#include <optional>

class CertStore;

// The outcome of one certificate choice. The position is what every user of
// the choice (signing, web-service posts) takes from the same CertStore
// enumeration.
struct EscolhaCertificado {
    bool aceito = false;         // the picker closed with OK, or the default file was used
    int posicao = -1;            // the selected row; -1 when none
    bool seletorExibido = false; // the picker was shown (and gave its expiry warnings)
    bool semSeletor = false;     // the picker was needed and none is installed
    QString erro;                // why nothing can be used: the default file could not be read (line 1 not
                                 // a number), no row was selected, a certificate of another company

    bool escolhido() const { return aceito && posicao >= 0 && erro.isEmpty(); }
};

// Shows the picker modally over `store` and reports what the user chose.
// Installed by the window layer; tests install their own.
class SeletorCertificado {
public:
    virtual ~SeletorCertificado() = default;
    virtual EscolhaCertificado exibir(CertStore &store) = 0;
    // The same for an issuer: the row of the certificate whose CNPJ base is
    // `cnpjBase` (the first 8 digits) comes selected. By default exibir().
    virtual EscolhaCertificado exibirParaEmitente(CertStore &store, const QString &cnpjBase)
    {
        (void)cnpjBase;
        return exibir(store);
    }
};

// One user command that signs and sends for one issuer (a press of
// "Transmitir", an event, a number voiding), from its start to its end: the
// certificate choices made while it lives are for that issuer, and the first
// choice serves every later one, so the picker opens at most once and a
// refusal is told once. Commands nest: the innermost counts. Not for use
// across threads.
class ComandoCertificado {
public:
    explicit ComandoCertificado(const QString &cnpjEmitente);
    ~ComandoCertificado();
    ComandoCertificado(const ComandoCertificado &) = delete;
    ComandoCertificado &operator=(const ComandoCertificado &) = delete;

    const QString &cnpjEmitente() const { return m_cnpj; }
    // The command running now, or null.
    static ComandoCertificado *atual();

private:
    friend EscolhaCertificado EscolherCertificado(CertStore &store, const QString &cnpjEmitente);
    QString m_cnpj;
    bool m_feita = false;
    EscolhaCertificado m_escolha;
    ComandoCertificado *m_anterior = nullptr;
};

// Not owned; nullptr removes it (a choice that needs the picker is then refused).
void installSeletorCertificado(SeletorCertificado *seletor);
SeletorCertificado *seletorCertificado();

// The one certificate choice: the position written in "DefCertificado.res"
// when that file exists and still designates the certificate recorded in it
// (no question, no expiry warning), otherwise the picker.
//  - line 1 not an integer: `erro` set, nothing chosen;
//  - a file with only line 1: its position is taken as it stands (a position
//    past the end chooses nothing);
//  - a fingerprint on line 2 that no longer matches the certificate at that
//    position (replaced or removed files): the picker is shown.
//
// For an issuer (`cnpjEmitente` with 14 digits) the company's own default is
// taken first, then the default of lines 1 and 2 when its certificate is of the
// issuer's CNPJ base (or carries no CNPJ at all); otherwise the picker opens
// with the issuer's certificate selected. A certificate of another CNPJ base
// is refused (`erro` says whose it is and whose is needed). The form without
// an issuer takes the running ComandoCertificado's, if any; inside a command
// the first choice for its issuer is given again without asking.
EscolhaCertificado EscolherCertificado(CertStore &store);
EscolhaCertificado EscolherCertificado(CertStore &store, const QString &cnpjEmitente);

// The refusal, before anything is numbered or sent for the issuer, of a choice
// that cannot serve it: an empty text when a certificate of the issuer is
// chosen, or when no choice can be made without a picker and none is
// installed (what needs it then says so); else why, for the user.
QString RecusaCertificadoEmitente(const QString &cnpjEmitente);

struct CertificadoPadrao;
// The position the default file gives, without asking anything, for the
// issuer of `cnpjBase` (empty: no issuer in particular): the company's own
// default, else the general one when it can serve that issuer; -1 for none.
int PosicaoPadraoEmitente(CertStore &store, const CertificadoPadrao &padrao, const QString &cnpjBase);

// The CNPJ base of a CPF or CNPJ as stored (punctuation dropped): the first 8
// digits of a CNPJ, empty for anything else.
QString baseCnpj(const QString &documento);

// The certificate the one choice takes without showing anything: the one the
// default file designates, when that opens without a password question (no
// password, or one already typed in this run) and has not expired. nullopt
// when the choice would need the user (picker, password) or fails. Reading it
// leaves it in the run's memory, so the next signature or post does not read
// the file again.
std::optional<CertMaterial> certificadoSemPerguntar();

// The same from a default file read before, in the store of `pasta`, judged
// at `agora`: for a thread other than the one that reads the program's state.
std::optional<CertMaterial> certificadoSemPerguntar(const CertificadoPadrao &padrao, const QString &pasta,
                                                    const QDateTime &agora);
