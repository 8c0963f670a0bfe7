#pragma once

#include <QString>
#include <stdexcept>

// A reason why an invoice cannot become an NF-e document that the user can
// act on (a tax code no group of the document holds, an environment setting
// out of range, a value that does not convert). The generation shows its text
// under its failure message; anything else thrown while generating is shown
// as the bare failure.
class ErroGeracao : public std::runtime_error {
public:
    explicit ErroGeracao(const QString &motivo) : std::runtime_error(motivo.toStdString()), m_motivo(motivo) {}
    const QString &motivo() const { return m_motivo; }

private:
    QString m_motivo;
};
