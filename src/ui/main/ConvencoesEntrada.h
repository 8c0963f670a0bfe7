#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLabel;
class QObject;
class QPlainTextEdit;
class QWidget;

// The data-entry conventions shared by the register, invoice and settings
// pages. Each call attaches the behaviour to one control; the control owns it.
namespace Entrada {

// The focused control turns aqua and gets its own colours back on leaving.
void focoAqua(QWidget *w);
// Enter moves to the next control, Esc to the previous one; the key itself is swallowed.
void moverComEnterEsc(QWidget *w);
// Typed characters other than the digits 0 to 9 are swallowed (editing keys
// pass); Enter and Esc move as above.
void somenteDigitos(QWidget *w);
// As somenteDigitos, and the letters A to Z and a to z pass too.
void digitosELetras(QWidget *w);
// focoAqua and moverComEnterEsc: what most edits and combos carry.
void padrao(QWidget *w);
// The fields of a form laid out over tab pages, in reading order: that is
// their tab order, and Tab, Enter (Backtab, Esc) go to the next (previous)
// field that can take the focus, opening the tab pages it lies on; hidden
// fields, disabled ones and those of hidden tabs are passed over. Edits and
// lists of the way move with Enter and Esc; a button of the way is pressed
// with Enter. `dono` keeps the way.
void percurso(const QList<QWidget *> &campos, QObject *dono);
// Enter presses the button, as the space bar does.
void enterPressiona(QAbstractButton *botao);
// Delete or Backspace in a lookup takes its value away (no entry chosen).
void apagarComDelete(QComboBox *lookup);
// The memo keeps at most `limite` characters, whatever is typed or pasted into
// it: a longer text is cut there and the cursor put at its end.
void limitarMemo(QPlainTextEdit *m, int limite);

// The colour a focused control takes (aqua).
QColor corFoco();

// A label of a required field: the caption followed by a red "*".
QLabel *rotuloObrigatorio(const QString &texto, QWidget *parent = nullptr);

} // namespace Entrada

// Marks the label of a missing required field (red, bold); a group box whose
// list is missing takes the same mark on its title.
void CamposNaoPreenchidos(QWidget *rotulo);
// Gives a required field's label (or a group box's title) its normal look back.
void CamposPreenchidos(QWidget *rotulo);
