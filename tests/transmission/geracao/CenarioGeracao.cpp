/*
 * Prepares the surroundings of one generation in a set order: clock and random source, then the
 * issuers' rows, and for a named case its settings file and its invoice.
 */
#include "CenarioGeracao.h"

#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "transmission/geracao/GerarXmlNFe.h"

#include <QFile>

CenarioGeracao::CenarioGeracao(const QString &caso)
{
    installClock(&relogio);
    instalarFonteAleatoria(&fonte);
    banco.executarArquivo(arquivoFixture("emitentes.sql"));
    if (!caso.isEmpty()) {
        QFile::copy(arquivoFixture(caso + "/QmNFeConfig.ini"), programFolder() + "/QmNFeConfig.ini");
        banco.executarArquivo(arquivoFixture(caso + "/nota.sql"));
    }
}

CenarioGeracao::~CenarioGeracao()
{
    // The installed pointers refer to members of this object, so they are cleared before those
    // members are destroyed.
    instalarFonteAleatoria(nullptr);
    installClock(nullptr);
}

QString CenarioGeracao::gerar(int codPedidos)
{
    return GerarXmlNFe(banco.tr, codPedidos, "4.00", pastaMes(), numeroNotaAtual);
}

void CenarioGeracao::configurar(const QString &chave, const QString &valor)
{
    IniFile(programFolder() + "/QmNFeConfig.ini").WriteString("NFe", chave, valor);
}
