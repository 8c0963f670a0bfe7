#pragma once

// How the printed documents show values read from XML texts.

#include <QString>
#include <stdexcept>

// A value of the document that cannot be shown (a number that is not one).
// The DANFE routine turns it into its "-1 ERRO" result.
class ErroDanfe : public std::runtime_error {
public:
    explicit ErroDanfe(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

// "1234.5" as "1.234,50" (rounded half away from zero). An absent value shows
// blank; a text that is no number throws ErroDanfe naming `campo`.
QString formatoMoeda(const QString &xml, const QString &campo);
// The same with three decimals (quantities and weights).
QString formatoQuantidade(const QString &xml, const QString &campo);
// Items count an absent value as zero: "0,00".
QString formatoMoedaOuZero(const QString &xml, const QString &campo);
// NN.NNN.NNN/NNNN-NN for 14 digits, NNN.NNN.NNN-NN for 11; other lengths blank.
QString formatoCnpjCpf(const QString &documento);
// "2026-04-10" or "2026-04-10T10:00:00-03:00" as "10/04/2026"; blank when absent.
QString formatoData(const QString &xml);
// The time of a date-time, "hh:nn:ss"; blank when absent.
QString formatoHora(const QString &xml);
// The 44 digits of the access key in eleven groups of four separated by a blank.
QString chaveAgrupada(const QString &chave);
