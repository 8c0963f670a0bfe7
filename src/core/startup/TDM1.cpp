#include "core/startup/TDM1.h"

#include "core/startup/ConexaoInicio.h"
#include "platform/db/CriarBanco.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFileInfo>

TDM1 *DM1 = nullptr;

TDM1::TDM1() : IBTransaction1(&IBDatabase1) {}

TDM1::~TDM1()
{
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
