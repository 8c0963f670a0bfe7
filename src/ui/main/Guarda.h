#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <exception>

// Runs one user command. An exception that reaches here ends only that
// command: its text is shown in the application's message box, as the window
// framework always did, and the program goes on. Exceptions never leave a Qt slot.
template <typename F> void protegido(F &&comando)
{
    try {
        comando();
    } catch (const std::exception &e) {
        dialogs().messageBox(QString::fromUtf8(e.what()), QCoreApplication::applicationName(), Dialogs::Icon::Error,
                             Dialogs::Ok, Dialogs::Ok);
    } catch (...) {
        dialogs().messageBox(QStringLiteral("Erro desconhecido."), QCoreApplication::applicationName(),
                             Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
    }
}
