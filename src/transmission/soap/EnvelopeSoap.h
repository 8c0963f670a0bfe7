#pragma once

#include <QByteArray>
#include <QString>

// The SOAP 1.2 envelope of every service call: declaration, Envelope with the
// xsi, xsd and soap12 namespaces, Body, nfeDadosMsg in the service's namespace
// and the message, all on one line, no SOAP header. The message is copied as
// it stands (a signed document must reach the authority byte for byte).
QByteArray MontarEnvelopeSoap(const QString &namespaceServico, const QByteArray &mensagem);
