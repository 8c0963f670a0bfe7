#pragma once

// The main window over a workflow scenario, with the tax-authority double
// installed for the program folder: the NF-e page with an invoice selected,
// ready for "Transmitir".

#include "JanelaTeste.h"

#include "../fluxo/CenarioFluxo.h"
#include "core/notas/DuplicarNota.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "support/sefaz/SefazDouble.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaNFe.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

struct JanelaFluxo : JanelaTeste {
    CenarioFluxo &c;

    JanelaFluxo(CenarioFluxo &cenario, SefazDouble &sefaz) : c(cenario)
    {
        sefaz.setScenario({});
        sefaz.installFor(programFolder());
        QFile::copy(sourceDir() + "/resources/reports/DANFE_Retrato.rav", programFolder() + "/DANFE_Retrato.rav");
        abrirBanco(c.geracao.banco.arquivo.path());
        mostrarAtivada();
        c.dialogos().clear();
    }
    ~JanelaFluxo()
    {
        w.reset();
        PastaArquivos.clear();
    }
    // The NF-e page with the invoice selected in the list.
    void selecionarNota(int codPedidos = 101)
    {
        w->sbtnNFeClick();
        IBQuery &pedidos = w->consultas().QryPedidos;
        pedidos.Close();
        pedidos.Open();
        while (!pedidos.Eof() && pedidos.FieldByName("COD_PEDIDOS").AsInteger() != codPedidos)
            pedidos.Next();
        QVERIFY(!pedidos.Eof());
        auto *lista = x<QTableView>(NomesPaginaNFe::GradeNotas);
        if (lista->model() && lista->model()->rowCount() > 0)
            lista->selectRow(0);
        controle<QPushButton>(&*w, NomesJanela::barra::Transmitir)
            ->setEnabled(true); // the list's command state for an invoice still to send
    }
    // The row of invoice `codPedidos` clicked in the list, as the user does;
    // false when the list does not hold it.
    bool clicarNaLista(int codPedidos)
    {
        auto *lista = x<QTableView>(NomesPaginaNFe::GradeNotas);
        auto *modelo = qobject_cast<ModeloListaNotas *>(lista->model());
        for (int linha = 0; modelo; ++linha) {
            while (linha >= modelo->rowCount() && modelo->canFetchMore({}))
                modelo->fetchMore({});
            if (linha >= modelo->rowCount())
                break;
            if (modelo->codPedidos(linha) != codPedidos)
                continue;
            const QModelIndex indice = modelo->index(linha, ModeloListaNotas::NumNf);
            lista->scrollTo(indice);
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(indice).center());
            return lista->currentIndex().row() == linha;
        }
        return false;
    }
};

// `quantidade` copies of invoice 101 as "Duplicar Nota" makes them, their keys
// in order. The fixture gives its rows fixed keys; the copies' rows take keys above them.
inline QList<int> copiasDaNota101(CenarioFluxo &c, int quantidade)
{
    QString sequencias;
    for (const char *s : {"GEN_PEDIDOS", "GEN_PEDIDOS_ITENS", "GEN_COBRANCA_NFE", "GEN_FORMA_PAGAMENTO",
                          "GEN_NOTA_REFERENCIADA", "GEN_IMPORTACAO_NFE", "GEN_ADICAO_IMPORTACAO_NFE"})
        sequencias += QStringLiteral("alter sequence %1 restart with 5000;\n").arg(QLatin1String(s));
    c.sql(sequencias);
    QList<int> copias;
    IBTransaction transacao(&c.geracao.banco.db);
    TransactionGuard guarda(transacao);
    for (int i = 0; i < quantidade; ++i)
        copias << DuplicarNota(transacao, 101);
    guarda.Commit();
    return copias;
}
