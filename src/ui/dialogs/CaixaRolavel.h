#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QDialog>
#include <QStringList>

class QAbstractButton;
class QDialogButtonBox;

// A message window whose body scrolls, for what a message box would stretch
// beyond the screen: a heading over a list of lines ("Itens não importados:"
// and the refused items), or a message too long for the screen. It takes the
// message box's icon, buttons and default button, and is never larger than
// the free area of the screen.
class CaixaRolavel : public QDialog {
    Q_OBJECT
public:
    // A heading and a list of lines.
    CaixaRolavel(const QString &caption, const QString &heading, const QStringList &lines, Dialogs::Icon icon,
                 QWidget *parent = nullptr);
    // A long text, with the buttons of a message box.
    CaixaRolavel(const QString &caption, const QString &text, Dialogs::Icon icon, Dialogs::Buttons buttons,
                 Dialogs::Button defaultButton, QWidget *parent = nullptr);

    // Shows the window modally; the button pressed, or the message box's
    // answer to Esc (Cancel, else No, else OK) when the window is closed.
    Dialogs::Button perguntar();

    // True when `text` in a message box would be taller than the screen lets
    // a message box be.
    static bool grandeDemais(const QString &text, const QWidget *referencia);

private:
    void montar(const QString &caption, const QString &heading, QWidget *corpo, Dialogs::Icon icon,
                Dialogs::Buttons buttons, Dialogs::Button defaultButton);

    QDialogButtonBox *m_botoes = nullptr;
    Dialogs::Button m_resposta = Dialogs::NoButton;
    Dialogs::Button m_escape = Dialogs::Ok;
};
