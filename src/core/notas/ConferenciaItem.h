#pragma once

#include "core/notas/RegistrosNota.h"

#include <QString>
#include <vector>

// What an item needs before it can be written into an NF-e that the
// authority accepts. The item page checks it when the item is added, and the
// generation again before the invoice takes its number, so the user meets a
// problem before a number is spent on it.
struct ProblemaItem {
    QString campo;  // the field as the item page names it ("Quantidade", "Modalidade (ICMS)")
    QString motivo; // what is wrong with it, in a sentence
};

// Every problem of `item`, in the order of the item page; empty when the item
// can be written.
std::vector<ProblemaItem> ConferirItemNota(const ItemPedido &item);

// "Campo: motivo" lines of the problems, one per line.
QString TextoProblemas(const std::vector<ProblemaItem> &problemas);
