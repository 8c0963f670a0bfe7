#pragma once

#include "core/notas/CabecalhoNota.h"

#include <QString>
#include <functional>
#include <vector>

class IBDatabase;
class IBTransaction;

// An invoice is its header row and the rows that hang on it by COD_PEDIDOS:
// items, payments, billing installments, referenced documents, import
// declarations. Each of those kinds plugs into the invoice's save and load
// as one ParteNota; the header routines know nothing of them.
//
// The save (SalvarNota) runs everything in ONE transaction of its own: the
// header first (a new invoice's key comes back from INSERT ... RETURNING),
// then every part's `gravar` in registration order with that transaction and
// that key. A part must write only through `transacao` (an IBQuery built on
// it), must not commit or roll back, and throws to refuse: then nothing of the
// save stays in the database, header included. Rows the user removed while
// editing are deleted here too (`edicao` true: the invoice existed, so its
// old rows are to be replaced), never before the save on the window's
// transaction, where an uncommitted delete would hold locks the save waits on.
//
// The load (MostrarNotas) reads the header, then calls every part's
// `carregar` in the same order with the window's transaction and the key, so
// the part refills its list on the invoice pages. Loading never writes.
struct ParteNota {
    QString nome; // for messages: "itens", "pagamentos" ...
    std::function<void(IBTransaction &transacao, int codPedidos, bool edicao)> gravar;
    std::function<void(IBTransaction &transacao, int codPedidos)> carregar;
};

class PartesNota {
public:
    // Adds a part after those already there (the save and load order).
    void registrar(ParteNota parte) { m_partes.push_back(std::move(parte)); }
    const std::vector<ParteNota> &partes() const { return m_partes; }

private:
    std::vector<ParteNota> m_partes;
};

namespace Notas {

// Saves one invoice as described above, in a transaction of its own on
// `banco` (apart from the window's transaction, whose open lists stay
// open). Returns the invoice's key. Any failure (a value the database
// refuses, a constraint, a part that throws, the connection lost) rolls
// everything back and is thrown on to the caller, who shows it.
int SalvarNota(IBDatabase &banco, const Gravacao &gravacao, const PartesNota &partes);

// Calls every part's loader for invoice `codPedidos`.
void CarregarPartes(IBTransaction &transacao, int codPedidos, const PartesNota &partes);

} // namespace Notas
