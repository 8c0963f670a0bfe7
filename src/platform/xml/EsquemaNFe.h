#pragma once

#include <QByteArray>
#include <QStringList>

// Checks an NF-e document (root `NFe`) against the NF-e 4.00 schema the
// program carries in its resources, as the authority does before anything
// else. A document not yet signed is checked as if it were: a placeholder
// signature stands in for the one the signer adds. One line per fault, in
// Portuguese, naming the element by its path in the document ("emit/CNAE",
// "det[2]/prod/cEAN"); empty when the document is valid.
QStringList ErrosEsquemaNFe(const QByteArray &xml);

struct _xmlDoc;
// The same on a document in memory, checked where it stands (the placeholder
// signature is added for the check and taken away after it).
QStringList ErrosEsquemaNFe(_xmlDoc *doc);
