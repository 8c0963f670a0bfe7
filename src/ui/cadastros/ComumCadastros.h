#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class IBDatabase;
class IBQuery;
class QGridLayout;
class QLabel;
class QWidget;

// What the three register pages share: their field grid, the marking of the
// required fields and the "Atenção!" message.
namespace Cadastros {

// Labels of a page by their caption, for the required-field marks.
using Rotulos = QHash<QString, QLabel *>;

// One field of a page grid: its caption `texto` and control `campo`, placed at
// row `linha` in column pair `coluna` and spanning `extensao` column pairs. The
// caption carries the red "*" when `obrigatorio`.
struct CampoGrade {
    int linha = 0;
    int coluna = 0;
    QString texto;
    QWidget *campo = nullptr;
    bool obrigatorio = false;
    int extensao = 1;
};

// Puts the field's control with its label in the grid. Returns the label
// (owned by the grid's widget).
QLabel *colocar(QGridLayout *grade, const CampoGrade &c);
// As colocar, and keeps the label in `rotulos` by its caption.
QLabel *adicionar(QGridLayout *grade, Rotulos &rotulos, const CampoGrade &c);

// Gives every tested label its normal look, marks the missing ones, and
// shows `mensagem` when any is missing. True when none is.
bool marcarObrigatorios(const Rotulos &rotulos, const QStringList &testados, const QStringList &faltam,
                        const QString &mensagem);

// The message box captioned "Atenção!" with the information icon.
void aviso(const QString &texto);

// The connection a window query runs on: the register saves write through it.
// Throws DbError when the query has no transaction (no connection).
IBDatabase &conexao(IBQuery &consulta);

} // namespace Cadastros
