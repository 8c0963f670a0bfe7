#pragma once

#include "../transmission/geracao/CenarioGeracao.h"
#include "fluxo/FluxoNFe.h"
#include "support/certs/TestCerts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

// A workflow test: the fixture invoice 101 of "simples-homologacao" (issuer 1,
// state 35, items saved, sitNFe 0) in a fresh database, the program folder
// with the test company's certificate chosen, scripted dialogs, the clock at
// 10/04/2026 12:00, and the issuer's files folder <program folder>/arquivos.
struct CenarioFluxo {
    CenarioFluxo();

    QString pastaArquivos() const;
    // <files folder>/<mmyyyy of the clock>/<sub>
    QString pastaMes(const QString &sub) const;
    QString pastaMes(const QDateTime &quando, const QString &sub) const;
    void sql(const QString &script) { geracao.banco.executar(script); }
    QString valor(const QString &select) { return geracao.banco.valor(select); }
    QString coluna(const QString &nome, int codPedidos = 101)
    {
        return valor(QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(nome).arg(codPedidos));
    }
    // The LOGNFE rows of the invoice, oldest first, each as
    // "FNC_NFE|nNF|STATUS_TRANSMISSAO|STATUS_RETORNO|XML_TRANSMISSAO|XML_RETORNO|VERSAODLL".
    QStringList log(int codPedidos = 101);
    void configurar(const QString &chave, const QString &valor) { geracao.configurar(chave, valor); }
    ScriptedDialogs &dialogos() { return geracao.dialogos.d; }
    IBTransaction &tr() { return geracao.banco.tr; }
    // Copies every file under the files folder into $NFE_TEST_ARTIFACTS/<teste>.
    void guardarArtefatos(const QString &teste) const;

    CenarioGeracao geracao{"simples-homologacao"};
    TestCertStore certificados{QStringList{"empresa-b.pfx"}}; // the issuer's company (11.222.333)
};

// A panel and follow-up recorder for the chain's hooks.
struct Seguimentos {
    QStringList chamadas; // "painel:<rotulo>", "lista", "imprimir", "nota", "email", "erroRetorno", "erroConsulta"
    QList<PainelRetorno> paineis;
    SeguimentosFluxo ganchos();
};
