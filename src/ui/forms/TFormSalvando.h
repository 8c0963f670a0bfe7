#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The small borderless "Salvando..." form, centred on the main window: shown
// modally while a register or invoice save runs (with the busy indicator),
// and as the progress display of the program update (label and bar).
class TFormSalvando : public QDialog {
    Q_OBJECT
public:
    explicit TFormSalvando(QWidget *parent = nullptr);
    ~TFormSalvando() override;

    QLabel *sLabel1;
    QProgressBar *sProgressBar1;
    QProgressBar *sArcPreloader1;   // the busy indicator, hidden unless a save runs

    // Hides the bar and shows the busy indicator (a save), or the reverse.
    void modoGravacao(bool gravando);

    // While a save runs the form closes only when the save is done, never by Esc.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_gravando = false;
};

// The newest "Salvando..." form, created when the main window is first shown.
extern TFormSalvando *FormSalvando;
