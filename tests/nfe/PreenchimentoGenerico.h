#pragma once

// Builds complete NF-e documents by walking the binding rows of each class in
// table order and filling every row: attributes and texts get a value valid
// for the official schema, children are filled in turn, lists get items. The
// document therefore comes out in table order, so validating it against the
// schema checks the names, kinds, nesting and order of every row reached.
//
// One document cannot hold every alternative of a choice at once: a case says
// which alternative each choice takes (per item for the item's groups).

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class IXMLTNFe;

// The choices of one item.
struct PlanoItem {
    QString icms;       // the ICMS alternative; empty: a service item (ISSQN in place of ICMS and II)
    QString ipi;        // IPITrib or IPINT
    QString pis;        // PISAliq, PISQtde, PISNT or PISOutr
    QString cofins;     // COFINSAliq, COFINSQtde, COFINSNT or COFINSOutr
    QString especifico; // veicProd, med, arma, comb, nRECOPI, or empty for none
    bool porUnidade;    // IPITrib, PISOutr, PISST, COFINSOutr, COFINSST by quantity instead of by rate
};

struct CasoNFe {
    QString nome;
    QString emitente;     // CNPJ or CPF of emit
    QString destinatario; // CNPJ, CPF or idEstrangeiro of dest
    QString pessoa;       // CNPJ or CPF of retirada, entrega, autXML, transporta and refNFP
    QString veiculo;      // veicTransp (with reboque), vagao or balsa
    QList<PlanoItem> itens;
};

// The cases that together take every alternative of every choice.
QList<CasoNFe> casosNFe();

// Rows as "Class/row" (Class: the binding class's C++ name).
struct CoberturaLinhas {
    QSet<QString> encontradas; // every row of every class met while building
    QSet<QString> preenchidas; // the rows filled
};

// A new document filled for the case, in table order.
std::shared_ptr<IXMLTNFe> construirNFe(const CasoNFe &caso, CoberturaLinhas *cobertura = nullptr);
