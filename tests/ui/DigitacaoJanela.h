#pragma once

#include "JanelaTeste.h"
#include "transmission/geracao/CenarioGeracao.h"

#include <QString>
#include <QStringList>

class PaginaItens;
class QTreeWidget;

// The main window over a generation scenario's database, with the register
// rows a test adds, and the steps of typing an invoice as a clerk does:
// "Novo" with issuer, customer and place picked, the payment of the whole
// and "Salvar".
class DigitacaoJanela : public JanelaTeste {
public:
    // `registros`: SQL run on the scenario's database before the window opens.
    explicit DigitacaoJanela(const QString &registros);
    ~DigitacaoJanela();

    CenarioGeracao cenario;

    PaginaItens *p() const;
    // The item list of the invoice.
    QTreeWidget *itens() const;
    bool visivel(const char *painel) const;
    QStringList mensagens() const;
    // A tab of the invoice page.
    void aba(int i);
    // The first row of a one-column select, read by another transaction.
    QString umValor(const QString &sql);

    // "Novo" on the invoice page, with the issuer ("padaria"), customer ("bom
    // preco") and place of the operation picked, the operation's nature chosen
    // when given; ends on the items tab.
    void novaNota(const QString &natureza = {});
    // A cash payment of the whole invoice and "Salvar"; the new invoice's key,
    // empty when the payment or the save did not go through.
    QString pagarESalvar();
};

// Signs the document with the store's first certificate; the error, empty when signed.
QString assinar(const QString &arquivo);
