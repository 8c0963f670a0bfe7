#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct _xmlDoc;

// The authorities' business rules that need no outside register, checked on
// an NF-e document before it takes a number (and on an imported file before
// it is stored). One table, one row per rule: its code, what it checks and
// the sentence the user reads.

struct ViolacaoRegra {
    QString codigo;   // the authority's rejection code, "434"
    int item = 0;     // the item's nItem, 0 for the document itself
    QString campo;    // the field, as the layout names it ("indIntermed", "ICMS/CST")
    QString mensagem; // in Portuguese: what is wrong and what to change
    // "Regra 434, item 2, CST: ..." for lists shown to the user.
    QString texto() const;
};

struct RegraNFe {
    const char *codigo;
    const char *descricao; // one line: what the rule compares
};

// Every rule of the table, in table order.
const QList<RegraNFe> &TabelaRegrasNFe();

// Every rule that fails on `xml` (an NFe, or an nfeProc holding one, signed or
// not). A document that is not an NF-e gives one violation with code "".
QList<ViolacaoRegra> ConferirRegrasNFe(const QByteArray &xml);
// The same on a document in memory (the one being generated).
QList<ViolacaoRegra> ConferirRegrasNFe(const _xmlDoc *documento);
