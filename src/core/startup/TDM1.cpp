/*
 * Opens the program's database connection, replaces it when it dies and reopens it under new
 * settings. Conectar does the opening for start-up and for Reconectar, while RefazerConexaoPerdida
 * revives the connection with the parameters it already holds. Each new connection is followed by
 * StartTransaction, and both reconnecting paths clear perdaAvisada before calling aoReconectar,
 * whose queries need that transaction.
 */
#include "core/startup/TDM1.h"

#include "core/startup/ConexaoInicio.h"
#include "platform/db/CriarBanco.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFileInfo>

TDM1 *DM1 = nullptr;

// IBTransaction1 is given the address of IBDatabase1, so IBDatabase1 must stay declared first in
// the class.
TDM1::TDM1() : IBTransaction1(&IBDatabase1) {}

TDM1::~TDM1()
{
    // Another instance going away leaves the global pointer alone.
    if (DM1 == this)
        DM1 = nullptr;
}

void TDM1::Conectar(const ConexaoInicio &conexao)
{
    IBDatabase1.Params() = conexao.parametros();
    IBDatabase1.setDatabaseName(conexao.nomeBanco());
    if (!conexao.remota) {
        const QFileInfo arquivo(conexao.caminho);
        if (conexao.criarSeAusente)
            (void)criarBancoSeAusente(conexao.caminho, conexao.usuario);
        else if (!arquivo.exists())
            throw DbError(
                DbError::Kind::Connection,
                QStringLiteral("O banco de dados \"%1\" não existe%2.")
                    .arg(conexao.caminho, arquivo.dir().exists()
                                              ? QString()
                                              : QStringLiteral(" (nem a pasta %1)").arg(arquivo.absolutePath())));
    }
    if (!IBDatabase1.TestConnected()) {
        IBDatabase1.Open();
        IBTransaction1.StartTransaction();
    }
}

void TDM1::RefazerConexaoPerdida()
{
    // A server restarted while the program sat idle is only found by asking:
    // the ping fails at once on the closed socket and marks the connection lost,
    // so the command about to run gets the new one instead of failing first.
    const bool interrompido = IBDatabase1.ConnectionLost();
    // Goes on for a recorded loss, or for a connection that counts as open but fails the ping; one
    // never opened stays closed.
    if (!interrompido && (!IBDatabase1.Connected() || IBDatabase1.TestConnected()))
        return;
    IBDatabase1.Reconnect();
    IBTransaction1.StartTransaction();
    perdaAvisada = false;
    const QString texto = interrompido
                              ? QStringLiteral("O servidor voltou a responder e a conexão com o banco de dados foi "
                                               "refeita.\rO comando que a queda interrompeu não é repetido sozinho: "
                                               "confira o resultado e repita-o se preciso.")
                              : QStringLiteral("O servidor do banco de dados foi reiniciado ou a rede caiu desde o "
                                               "último comando: a conexão com o banco de dados foi refeita.");
    dialogs().messageBox(texto, QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
    if (aoReconectar)
        aoReconectar();
}

void TDM1::Reconectar(const ConexaoInicio &conexao)
{
    // Closing first matters: Conectar opens nothing while TestConnected still answers, so the old
    // database would stay in use.
    IBDatabase1.Close();
    Conectar(conexao);
    perdaAvisada = false;
    if (aoReconectar)
        aoReconectar();
}
