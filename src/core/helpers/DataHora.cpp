#include "core/helpers/DataHora.h"

QString textoDataHora(const QDateTime &instante)
{
    if (!instante.isValid())
        return {};
    const QDateTime local = instante.toLocalTime();
    if (local.time() == QTime(0, 0))
        return local.toString(QStringLiteral("dd/MM/yyyy"));
    return local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
