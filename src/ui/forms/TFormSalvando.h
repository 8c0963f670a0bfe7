#pragma once

#include "core/atualizacao/Atualizacao.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small borderless "Salvando..." form, centred on the main window: shown
// modally while a register or invoice save runs (with the busy indicator),
// and as the progress display of the program update (label and bar).
class TFormSalvando : public QDialog, public Atualizacao::Progresso {
    Q_OBJECT
public:
    explicit TFormSalvando(QWidget *parent = nullptr);
    ~TFormSalvando() override;

    // Hides the bar and shows the busy indicator (a save), or the reverse.
    void modoGravacao(bool gravando);

    // While a save runs the form closes only when the save is done, never by Esc.
    void reject() override;

    // An update starts (the form shows "0%" with the cancel button, over the
    // whole program: no other input meanwhile) or ends (the form closes and
    // is as before).
    void iniciarAtualizacao();
    void encerrarAtualizacao();
    bool canceladoPeloUsuario() const { return m_cancelado; }

    // The update's download: the bar counts kilobytes of `esperado`, the
    // label the percentage; the form closes when everything arrived. The
    // window repaints meanwhile, but takes no user input.
    void IdFTP1WorkBegin(qint64 esperado) override;
    void IdFTP1Work(qint64 recebidos) override;
    // Lets pending events run (the cancel button among them while the form
    // is on screen); false once the user cancelled.
    bool continuar() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *sLabel1;
    QProgressBar *sProgressBar1;
    QProgressBar *sArcPreloader1;        // the busy indicator, hidden unless a save runs
    QPushButton *btnCancelarAtualizacao; // "Cancelar", shown only while an update runs
    bool m_gravando = false;
    bool m_atualizando = false;
    bool m_cancelado = false;
    qint64 m_tamanhoDownload = 0;
};

// The newest "Salvando..." form, created when the main window is first shown.
extern TFormSalvando *FormSalvando;
