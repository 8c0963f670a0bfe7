#pragma once

// The main window over a fresh embedded database holding one issuer and
// three invoices, for the commands that act on the selected invoice:
//  - 701: authorised, number 5, with its signed NF-e (generation copy and
//    signed copy), the receipt-query reply holding its protocol, and one item;
//  - 702: saved, not transmitted, without a number, with two items;
//  - 703: authorised, number 6, whose signed copy is missing.
// Files live under <program folder>/arquivos/042026, as the workflow keeps them.

#include "JanelaTeste.h"

#include "platform/report/ReportOutput.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/db/TestDatabase.h"

#include <QStringList>

class QAction;

// What the DANFE routine hands to the preview.
class GravadorRelatorios final : public ReportOutput {
public:
    void show(const ReportDocument &document) override;
    QStringList titulos;
    QList<int> paginas;
};

struct CenarioComandos : JanelaTeste {
    CenarioComandos();
    ~CenarioComandos();

    // Runs statements and commits them (its own transaction).
    void sql(const QString &script);
    int contar(const QString &tabela, int codPedidos);

    // Shows the window, opens the NF-e page and selects invoice `cod` in the list.
    bool abrir();
    bool selecionar(int cod);
    QAction *acao(const char *nome);
    // Opens the list's pop-up menu as a right click does, and closes it.
    void abrirMenu();
    // <program folder>/arquivos and a path below it.
    QString pastaArquivos() const;
    QString arquivo(const QString &relativo) const;
    // Copies every file under the files folder into $NFE_TEST_ARTIFACTS/<teste>.
    void guardarArtefatos(const QString &teste) const;

    TempProgramFolder programa;
    TestCertStore certificados{QStringList{"empresa-a.pfx"}};
    ScopedDialogs dialogos;
    GravadorRelatorios relatorios;
    TestDatabaseFile banco;
    QString chave; // of invoice 701
    QString erro;  // set when the fixture could not be built
};
