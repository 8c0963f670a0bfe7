#pragma once

#include <QMap>
#include <QString>

// "DefCertificado.res" beside the program: the position of the default
// certificate on line 1 and, since it is written by this program, the
// certificate's SHA-256 fingerprint on line 2, so that a store whose contents
// changed is noticed instead of silently signing with another certificate.
// Files holding only line 1 are still read.
//
// Each company has a default of its own: the lines after the second, one per
// CNPJ base (the first 8 digits), "CNPJ <base> <position> <SHA-256>". Lines 1
// and 2 stay the last default chosen, for what is sent for no issuer in
// particular (the service status) and for older versions of the program.
struct CertificadoPadrao {
    enum class Estado { Ausente, Lido, Invalido };
    struct Entrada {
        int posicao = -1;
        QString sha256;
    };
    Estado estado = Estado::Ausente;
    int posicao = -1;
    QString sha256;                 // upper-case hex; empty for a file with only line 1
    QString erro;                   // Invalido: why
    QMap<QString, Entrada> porCnpj; // by CNPJ base
};

QString arquivoCertificadoPadrao();
CertificadoPadrao lerCertificadoPadrao();
// Replaces the file (atomically): lines 1 and 2 become this certificate and,
// when `cnpjBase` is given, so does that company's default (the other
// companies' defaults are kept). `sha256` empty writes line 1 alone.
[[nodiscard]] bool gravarCertificadoPadrao(int posicao, const QString &sha256, QString *erro = nullptr,
                                           const QString &cnpjBase = QString());
// Only the default of one company: lines 1 and 2 stay as they are (a file
// that does not exist yet, or cannot be read, gets this certificate there too).
[[nodiscard]] bool gravarPadraoEmpresa(const QString &cnpjBase, int posicao, const QString &sha256,
                                       QString *erro = nullptr);
