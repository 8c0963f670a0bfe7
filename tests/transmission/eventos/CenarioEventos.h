#pragma once

#include "../AmbienteTransmissao.h"
#include "../geracao/BancoGeracao.h"

#include <QString>

// An event, voiding or status test: the transmission environment (program
// folder, certificate, dialogs, fixed clock, the double) and a fresh database
// whose one transaction stands for the window's, holding issuer 1 (CNPJ
// 12.345.678/0001-95, state 35) and its authorised invoice 501, number 77.
struct CenarioEventos {
    explicit CenarioEventos(SefazDouble &sefaz);

    // <program folder>/arquivos: the issuer's files folder.
    QString pastaArquivos() const;
    QString pastaMes(const QString &sub) const; // <files folder>/<mmyyyy>/<sub>
    // Sets a key of the settings file.
    void configurar(const QString &secao, const QString &nome, const QString &valor);
    // Runs statements and commits them; the first column of a query (committed data).
    void sql(const QString &script) { banco.executar(script); }
    QString valor(const QString &select) { return banco.valor(select); }
    int contar(const QString &tabela) { return valor("select count(*) from " + tabela).toInt(); }
    // Copies every file under the files folder into $NFE_TEST_ARTIFACTS/<teste>.
    void guardarArtefatos(const QString &teste) const;

    // What ends the names of invoice 501's event files: "_" + its key + "_homologacao".
    QString marca() const { return "_" + chave + "_homologacao"; }

    AmbienteTransmissao amb;
    BancoGeracao banco;
    QString chave; // of invoice 501
};
