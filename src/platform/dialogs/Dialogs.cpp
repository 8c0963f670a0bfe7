#include "platform/dialogs/Dialogs.h"

#include <cstdio>

namespace {

class ConsoleDialogs final : public Dialogs {
public:
    Button messageBox(const QString &text, const QString &caption, Icon, Buttons, Button defaultButton) override
    {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return defaultButton == NoButton ? Ok : defaultButton;
    }
    void showMessage(const QString &text) override { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> askPassword(const QString &, const QString &) override { return std::nullopt; }
};

ConsoleDialogs g_console;
Dialogs *g_installed = nullptr;

} // namespace

Dialogs &dialogs()
{
    return g_installed ? *g_installed : static_cast<Dialogs &>(g_console);
}

void installDialogs(Dialogs *service)
{
    g_installed = service;
}
