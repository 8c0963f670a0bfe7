#pragma once

// What the benchmarks that drive the real main window (offscreen) share: the
// program's data module on a benchmark database, and the window brought up.

#include "core/startup/ConexaoInicio.h"
#include "core/startup/TDM1.h"
#include "platform/db/CriarBanco.h"
#include "ui/main/TForm2.h"

#include <QTest>

#include <stdexcept>

// Connects `dm` to `caminho` (made when absent) as the program does, and makes
// it the program's data module. Returns whether the database was made now,
// that is whether it still needs its rows.
inline bool conectarBanco(TDM1 &dm, const QString &caminho)
{
    const bool novo = criarBancoSeAusente(caminho) == CriacaoBanco::Criado;
    ConexaoInicio conexao;
    conexao.caminho = caminho;
    conexao.usuario = QStringLiteral("SYSDBA");
    dm.Conectar(conexao);
    DM1 = &dm;
    return novo;
}

// Shows the window and waits until it is exposed and done with its activation.
inline void mostrarJanela(TForm2 &janela)
{
    janela.show();
    if (!QTest::qWaitForWindowExposed(&janela) || !QTest::qWaitFor([&] { return janela.ativacaoConcluida(); }))
        throw std::runtime_error("the window did not come up");
}
