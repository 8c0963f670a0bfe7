#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Validates a document against an XSD file with libxml2's schema validator
// (what xmllint --schema does). Returns every error as "line N: message";
// empty when the document is valid. A schema that does not compile or a
// document that does not parse is reported as an error too.
QStringList schemaErrors(const QByteArray &xml, const QString &xsdPath);
