#pragma once

#include <QString>
#include <QStringList>

class IBTransaction;
class Registro;

// An invoice not yet authorised is issued with its issuer's data as the
// issuer register holds them when the invoice is generated: a correction made
// in the register after the invoice was saved (or took its number) reaches it.
//
// Compares the issuer copy of `pedido` (the PEDIDOS row as LerNotaGeracao
// read it) with the issuer register's row COD_EMITENTE and, for every field
// that differs, sets the register's value in `pedido` and writes it to the
// invoice's row in `transacao` (the caller commits). The CNPJ is kept without
// ".", "-" and "/", as the invoice page keeps it; the documents, CEP and phone
// are compared by their letters and digits alone (punctuation is no change). An invoice whose issuer row
// is gone keeps its copy. Returns the captions of the fields that changed, in
// the order of the issuer page; empty when the copy was already current.
// Throws DbError.
QStringList AtualizarEmitenteDaNota(IBTransaction &transacao, Registro &pedido);

// The issuer copy of invoice `codPedidos` differs from its issuer register
// row as AtualizarEmitenteDaNota would find it (nothing is written): a
// document generated from the copy is out of date. Throws DbError.
bool EmitenteDaNotaMudou(IBTransaction &transacao, int codPedidos);
