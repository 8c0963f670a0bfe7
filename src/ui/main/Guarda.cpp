#include "ui/main/Guarda.h"

#include "core/startup/TDM1.h"
#include "platform/db/DbError.h"

namespace {

int g_comandosEmCurso = 0;

void mostrar(const QString &texto)
{
    dialogs().messageBox(texto, QCoreApplication::applicationName(), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
}

} // namespace

ConexaoDoComando::ConexaoDoComando() : m_externo(g_comandosEmCurso++ == 0) {}

ConexaoDoComando::~ConexaoDoComando()
{
    --g_comandosEmCurso;
}

bool ConexaoDoComando::pronta()
{
    if (!m_externo || !DM1)
        return true;
    try {
        DM1->RefazerConexaoPerdida();
    } catch (const std::exception &e) {
        mostrar(QStringLiteral("A conexão com o banco de dados caiu e ainda não pôde ser refeita; o comando não "
                               "foi executado. Tente de novo quando o servidor do banco de dados voltar.\n") +
                QString::fromUtf8(e.what()));
        return false;
    }
    m_perdidaAntes = DM1->ConexaoPerdida();
    return true;
}

void falhaMostrada(const QString &texto)
{
    if (DM1 && DM1->ConexaoPerdida() && texto.contains(QStringLiteral("a conexão com o banco de dados caiu")))
        DM1->perdaAvisada = true;
}

void ConexaoDoComando::mostrarFalha(const QString &texto)
{
    mostrar(texto);
    falhaMostrada(texto);
}

void ConexaoDoComando::terminou()
{
    if (!m_externo || !DM1 || m_perdidaAntes || !DM1->ConexaoPerdida() || DM1->perdaAvisada)
        return;
    DM1->perdaAvisada = true;
    mostrar(QStringLiteral("O comando não foi concluído: a conexão com o banco de dados caiu (o servidor parou ou "
                           "foi reiniciado, ou a rede falhou). O banco desfez o que o comando não chegou a "
                           "confirmar; a conexão será refeita no próximo comando: confira e repita-o."));
}
