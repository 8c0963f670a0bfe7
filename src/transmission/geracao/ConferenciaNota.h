#pragma once

#include "transmission/geracao/LeitorNota.h"

#include <QString>
#include <QStringList>

// The stored invoice as it will be generated, checked before it takes a
// number: what the item page checks of each item, and what the document needs
// of the invoice itself (an emission form the program issues, with the
// contingency entry time and justification when it is a contingency form,
// items, a payment, the carrier's state with its registration). Each line names the invoice and,
// where it applies, the item and the field. Empty when the document can be
// written.
QStringList ProblemasAntesDoNumero(const NotaGeracao &nota, const QString &versaoXml);

struct _xmlDoc;

// The document built for the invoice (the tree in memory, with the
// provisional identity), as the authority will judge it: against the NF-e
// schema first, then against every rule of the authorities' table that it
// fails. One line per fault, naming the rule's code, the item and the field;
// empty when the authority would accept it. The tree is left as it was.
QStringList ProblemasDoDocumento(_xmlDoc *documento);

// Throws ErroGeracao with every problem, one per line, after a line that names
// the invoice; nothing has been numbered or written then.
void ConferirAntesDoNumero(const NotaGeracao &nota, const QString &versaoXml);
// The same with the document's problems (ProblemasDoDocumento).
void ConferirDocumentoAntesDoNumero(const NotaGeracao &nota, _xmlDoc *documento);
