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
    QString erro;                // the default file could not be used (e.g. line 1 not a number)

    bool escolhido() const { return aceito && posicao >= 0 && erro.isEmpty(); }
};

// Shows the picker modally over `store` and reports what the user chose.
// Installed by the window layer; tests install their own.
class SeletorCertificado {
public:
    virtual ~SeletorCertificado() = default;
    virtual EscolhaCertificado exibir(CertStore &store) = 0;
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
EscolhaCertificado EscolherCertificado(CertStore &store);

// The certificate the one choice takes without showing anything: the one the
// default file designates, when that opens without a password question (no
// password, or one already typed in this run) and has not expired. nullopt
// when the choice would need the user (picker, password) or fails. Reading it
// leaves it in the run's memory, so the next signature or post does not read
// the file again.
std::optional<CertMaterial> certificadoSemPerguntar();

struct CertificadoPadrao;
// The same from a default file read before, in the store of `pasta`, judged
// at `agora`: for a thread other than the one that reads the program's state.
std::optional<CertMaterial> certificadoSemPerguntar(const CertificadoPadrao &padrao, const QString &pasta,
                                                    const QDateTime &agora);
