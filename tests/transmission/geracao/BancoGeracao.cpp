/*
 * Feeds fixture SQL to an embedded test database and reads single values back. A script file takes
 * the same path as inline text, and scripts naming certain register tables also have those tables'
 * changes counted after they run.
 */
#include "BancoGeracao.h"

#include "core/cadastros/BuscaCadastro.h"
#include "platform/db/IBScript.h"
#include "support/TestEnv.h"

#include <QFile>

BancoGeracao::BancoGeracao()
{
    openEmbedded(db, arquivo.path());
}

void BancoGeracao::executar(const QString &script)
{
    IBScript s(db);
    s.setScript(script);
    s.ExecuteScript();
    // Written as another workstation's save: its registers' changes counted
    // once committed, so the window's searches load them again.
    for (const char *tabela : {"SINTEGRA_INFO", "CADASTRO", "PRODUTOS"})
        if (script.contains(QLatin1String(tabela), Qt::CaseInsensitive))
            contarMudanca(db, tabela);
}

void BancoGeracao::executarArquivo(const QString &caminho)
{
    QFile f(caminho);
    // Aborts the whole test run, so a wrong fixture path cannot pass for an empty script.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(caminho));
    executar(QString::fromUtf8(f.readAll()));
}

QString BancoGeracao::valor(const QString &select)
{
    return firstValue(db, select);
}

QString arquivoFixture(const QString &relativo)
{
    return sourceDir() + "/tests/transmission/geracao/fixtures/" + relativo;
}
