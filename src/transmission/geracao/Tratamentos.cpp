/*
 * Formats stored values as the texts of the NF-e document, leaving the character rules to
 * NormalizarCampo and the rounding to Decimal.
 */
#include "transmission/geracao/Tratamentos.h"

#include "core/helpers/Texto.h"

#include <algorithm>
#include <cstdlib>

namespace Tratamento {

QString texto(const QString &valor, int maximo)
{
    // Trimmed after the cut, so a blank left at the cut point goes too and the text may be shorter
    // than `maximo`.
    return NormalizarCampo(valor, QLatin1Char('C'), maximo).trimmed();
}

QString numero(const QString &valor, int maximo)
{
    return NormalizarCampo(valor, QLatin1Char('N'), maximo);
}

QString decimal(const Decimal &valor, int casas)
{
    return valor.toXml(casas);
}

QString valorUnitario(const Decimal &valor)
{
    // 1.5 gives "1.50", while 1.23456 keeps its five decimals.
    return valor.toXml(std::clamp(valor.significantPlaces(), 2, Decimal::MaxScale));
}

QString cst(const QString &valor)
{
    return PreencherZerosEsquerda(valor.trimmed(), 2);
}

QString dataHora(const QDateTime &local)
{
    // A time read from the database carries no zone: it is this machine's
    // (the database layer gives it as local time already).
    const QDateTime momento =
        local.timeSpec() == Qt::LocalTime ? local : QDateTime(local.date(), local.time(), Qt::LocalTime);
    const int segundos = momento.offsetFromUtc();
    // The sign is written from `segundos`, so the minutes are absolute: -12600 seconds are 210
    // minutes, written "-03:30".
    const int minutos = std::abs(segundos) / 60;
    return momento.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           (segundos < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutos / 60, 2, 10, QLatin1Char('0'))
               .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString data(const QDate &dia)
{
    return dia.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace Tratamento
