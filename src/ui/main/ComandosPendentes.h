#pragma once

#include <QStringList>

class QWidget;

// The buttons whose command this version does not have yet, by object name.
// They are shown disabled, whatever a page or mode would enable, so that a
// click never does nothing without a word. A button leaves this list when its
// command is built.
const QStringList &botoesSemComando();

// Disables those buttons among the descendants of `janela` and keeps them so.
void desabilitarBotoesSemComando(QWidget *janela);
