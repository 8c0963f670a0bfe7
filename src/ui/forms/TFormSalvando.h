#pragma once

#include "core/atualizacao/Atualizacao.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The small borderless "Salvando..." form, centred on the main window: shown
// modally while a register or invoice save runs (with the busy indicator),
// and as the progress display of the program update (label and bar).
class TFormSalvando : public QDialog, public Atualizacao::Progresso {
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

    // The update's download: the bar counts kilobytes of `esperado`, the
    // label the percentage; the form closes when everything arrived. The
    // window repaints meanwhile, but takes no user input.
    void IdFTP1WorkBegin(qint64 esperado) override;
    void IdFTP1Work(qint64 recebidos) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_gravando = false;
    qint64 m_tamanhoDownload = 0;
};

// The newest "Salvando..." form, created when the main window is first shown.
extern TFormSalvando *FormSalvando;
