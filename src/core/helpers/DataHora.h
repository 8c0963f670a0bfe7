#pragma once

#include <QDateTime>
#include <QString>

// A date and time as the program has always shown it in messages, the audit
// log and the certificate list: "dd/mm/yyyy hh:nn:ss" in local time, the time
// left out at exactly midnight. Empty for an invalid value.
QString textoDataHora(const QDateTime &instante);
