#pragma once

#include <QWidget>
#include <functional>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class RadioGroup;

// The invoice list's search popup: a filter kind (number, recipient, date)
// and its input. Every change of the input narrows the list (the caller's
// `filtrar`); the popup keeps no state beyond its controls and is created
// once, then shown again each time.
class TFormPesquisa : public QWidget {
    Q_OBJECT
public:
    // `filtrar(kind, text, date)` runs the filter of that kind.
    using Filtro = std::function<void(int tipo, const QString &texto, const QDate &data)>;
    explicit TFormPesquisa(Filtro filtrar);

    // Shows the popup at `ponto` (screen coordinates).
    void mostrarEm(const QPoint &ponto);

    void sRadioGroup3Change();
    void sEdit111Change();
    void DateTimePicker1Change();

private:
    QFrame *sPanel41;
    RadioGroup *sRadioGroup3;
    QLabel *sLabel79;
    QLineEdit *sEdit111;
    QDateEdit *DateTimePicker1;
    Filtro m_filtrar;
};
