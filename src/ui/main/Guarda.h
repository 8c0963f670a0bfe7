#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <exception>

// The database connection around each user command: a command that starts
// after the connection was lost first gets a new one (false: it could not be
// made, the user was told, and the command does not run); a command during
// which the connection died is reported as not done (once), unless what it
// showed already said so. Commands nested in another leave both to it.
class ConexaoDoComando {
public:
    ConexaoDoComando();
    ~ConexaoDoComando();
    ConexaoDoComando(const ConexaoDoComando &) = delete;
    ConexaoDoComando &operator=(const ConexaoDoComando &) = delete;

    bool pronta();
    // Shows the failure that ended the command.
    void mostrarFalha(const QString &texto);
    // The command ended: tells of a connection that died under it unnoticed.
    void terminou();

private:
    bool m_externo;
    bool m_perdidaAntes = false;
};

// A failure text was shown to the user: when it told of the lost
// connection, the command's end says nothing more of it.
void falhaMostrada(const QString &texto);

// Runs one user command. An exception that reaches here ends only that
// command: its text is shown in the application's message box, as the window
// framework always did, and the program goes on. Exceptions never leave a Qt slot.
template <typename F> void protegido(F &&comando)
{
    ConexaoDoComando conexao;
    if (!conexao.pronta())
        return;
    try {
        comando();
    } catch (const std::exception &e) {
        conexao.mostrarFalha(QString::fromUtf8(e.what()));
    } catch (...) {
        conexao.mostrarFalha(QStringLiteral("Erro desconhecido."));
    }
    conexao.terminou();
}
