/*
 * Turns the [IBDB] settings into what start-up needs to connect: the database name, the login
 * parameters and the decision whether a missing file may be created. LerConexaoInicio fills the
 * structure; the two methods only format it.
 */
#include "core/startup/ConexaoInicio.h"

#include "core/settings/Configuracoes.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString ConexaoInicio::nomeBanco() const
{
    // With server "srv" and path "/d/b.gdb" a remote connection gives "srv:/d/b.gdb"; a local one
    // ignores the server.
    return remota ? servidor + QLatin1Char(':') + caminho : caminho;
}

QStringList ConexaoInicio::parametros() const
{
    return {QStringLiteral("user_name=") + usuario, QStringLiteral("password=") + senha};
}

ConexaoInicio LerConexaoInicio(const IniFile &ini, bool primeiraExecucao)
{
    const QString ibdb = QLatin1String(Config::IBDB);
    ConexaoInicio c;
    c.servidor = ini.ReadString(ibdb, QStringLiteral("QmFcIbServerName"), Config::fallbackServerNameInicio());
    c.caminho = ini.ReadString(ibdb, QStringLiteral("QmFcIbDBPath"), Config::fallbackDBPathInicio());
    c.remota = ini.ReadBool(ibdb, QStringLiteral("ConexaoRemota"), Config::FallbackConexaoRemotaInicio);
    c.usuario = ini.ReadString(ibdb, QStringLiteral("UserName"), QStringLiteral("SYSDBA"));
    c.senha = Config::lerTexto(ini, Config::IBDB, "Password");
    const QFileInfo padrao(Config::padrao(ibdb, QStringLiteral("QmFcIbDBPath")));
    // Compares cleaned absolute paths as text: "Banco/../Banco/x" equals "Banco/x", but a
    // difference in letter case counts as another place.
    const bool noPadrao = !c.caminho.isEmpty() && QDir::cleanPath(QFileInfo(c.caminho).absoluteFilePath()) ==
                                                      QDir::cleanPath(padrao.absoluteFilePath());
    // A missing default folder counts like a first start; a remote connection never allows
    // creation.
    c.criarSeAusente = !c.remota && noPadrao && (primeiraExecucao || !padrao.dir().exists());
    return c;
}
