#pragma once

// What the benchmarks that start from the generation fixtures share: the
// fixture files (the target defines VO_BENCH_FIXTURES), a database seeded from
// them and a row copied under a new key.

#include "platform/db/CriarBanco.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBScript.h"
#include "platform/db/IBTransaction.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>

#include <stdexcept>

#ifdef VO_BENCH_FIXTURES
inline QString fixture(const QString &relativo)
{
    QFile f(QStringLiteral(VO_BENCH_FIXTURES "/") + relativo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relativo.toStdString());
    return QString::fromUtf8(f.readAll());
}

// Makes the database `caminho`, opens it in `db` (with the parameters the
// caller gave) and seeds it with the fixtures' issuers and their simplified
// regime invoice.
inline void abrirBancoSemeado(IBDatabase &db, const QString &caminho)
{
    (void)criarBancoSeAusente(caminho);
    db.setDatabaseName(caminho);
    db.Open();
    IBScript semente(db);
    semente.setScript(fixture(QStringLiteral("emitentes.sql"))
                      + fixture(QStringLiteral("simples-homologacao/nota.sql")));
    semente.ExecuteScript();
}
#endif

// Copies row `chave` of `tabela` as row `novaChave`, with the columns of `trocas` changed.
inline void copiarLinha(IBTransaction &tr, const QString &tabela, const QString &colunaChave, int chave,
                        int novaChave, const QList<QPair<QString, SqlValue>> &trocas)
{
    IBQuery origem(tr);
    origem.setSQL(QStringLiteral("select * from %1 where %2 = %3").arg(tabela, colunaChave).arg(chave));
    origem.Open();
    QStringList colunas, parametros;
    for (int i = 0; i < origem.FieldCount(); ++i) {
        const QString nome = origem.Fields(i).FieldName();
        colunas << nome;
        parametros << QLatin1Char(':') + nome;
    }
    IBQuery destino(tr);
    destino.setSQL(QStringLiteral("insert into %1 (%2) values (%3)").arg(tabela, colunas.join(QLatin1Char(',')),
                                                                          parametros.join(QLatin1Char(','))));
    for (const QString &nome : colunas)
        destino.ParamByName(nome).setValue(origem.FieldByName(nome).Value());
    destino.ParamByName(colunaChave).AsInteger(novaChave);
    for (const auto &[nome, valor] : trocas)
        destino.ParamByName(nome).setValue(valor);
    destino.ExecSQL();
}
