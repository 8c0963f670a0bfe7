#include "platform/dialogs/Dialogs.h"

#include <QSet>
#include <cstdio>

namespace {

// Messages break their lines with a carriage return, as the Windows message
// box showed them; in a terminal a bare CR would send the next line back over
// the first, so each becomes a line break.
QString comoLinhas(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

class ConsoleDialogs final : public Dialogs {
public:
    Button messageBox(const QString &text, const QString &caption, Icon, Buttons, Button defaultButton) override
    {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(comoLinhas(text)));
        return defaultButton == NoButton ? Ok : defaultButton;
    }
    void showMessage(const QString &text) override { std::fprintf(stderr, "%s\n", qUtf8Printable(comoLinhas(text))); }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> askPassword(const QString &, const QString &) override { return std::nullopt; }
};

ConsoleDialogs g_console;
Dialogs *g_installed = nullptr;
QSet<QString> g_errosMostrados;

} // namespace

Dialogs &dialogs()
{
    return g_installed ? *g_installed : static_cast<Dialogs &>(g_console);
}

void installDialogs(Dialogs *service)
{
    g_installed = service;
    g_errosMostrados.clear();
}

void mostrarErroUmaVez(const QString &text, const QString &caption)
{
    if (g_errosMostrados.contains(text))
        return;
    g_errosMostrados.insert(text);
    dialogs().messageBox(text, caption, Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
}
