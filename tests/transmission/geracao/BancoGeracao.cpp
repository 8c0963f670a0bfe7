#include "BancoGeracao.h"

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
}

void BancoGeracao::executarArquivo(const QString &caminho)
{
    QFile f(caminho);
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
