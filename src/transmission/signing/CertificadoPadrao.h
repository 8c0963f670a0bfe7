#pragma once

#include <QString>

// "DefCertificado.res" beside the program: the position of the default
// certificate on line 1 and, since it is written by this program, the
// certificate's SHA-256 fingerprint on line 2, so that a store whose contents
// changed is noticed instead of silently signing with another certificate.
// Files holding only line 1 are still read.
struct CertificadoPadrao {
    enum class Estado { Ausente, Lido, Invalido };
    Estado estado = Estado::Ausente;
    int posicao = -1;
    QString sha256; // upper-case hex; empty for a file with only line 1
    QString erro;   // Invalido: why
};

QString arquivoCertificadoPadrao();
CertificadoPadrao lerCertificadoPadrao();
// Replaces the file (atomically). `sha256` empty writes line 1 alone.
[[nodiscard]] bool gravarCertificadoPadrao(int posicao, const QString &sha256, QString *erro = nullptr);
