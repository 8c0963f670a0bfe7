#include "core/startup/TDM1.h"

#include "core/startup/ConexaoInicio.h"
#include "platform/db/CriarBanco.h"

TDM1 *DM1 = nullptr;

TDM1::TDM1()
    : IBTransaction1(&IBDatabase1)
{
}

TDM1::~TDM1()
{
    if (DM1 == this)
        DM1 = nullptr;
}

void TDM1::Conectar(const ConexaoInicio &conexao)
{
    IBDatabase1.Params() = conexao.parametros();
    IBDatabase1.setDatabaseName(conexao.nomeBanco());
    if (!conexao.remota)
        (void)criarBancoSeAusente(conexao.caminho, conexao.usuario);
    if (!IBDatabase1.TestConnected()) {
        IBDatabase1.Open();
        IBTransaction1.StartTransaction();
    }
}
