#pragma once

#include "platform/espera/Espera.h"

#include <QDialog>
#include <QElapsedTimer>

#include <atomic>

class QLabel;
class QPushButton;

// The box shown while a web-service call runs: the step ("Transmitindo
// lote…") and the time gone since it began, over the whole program (modal:
// no second command meanwhile). It has no close button; Esc and the window's
// closing are refused while the call runs. Given a cancel flag it also shows
// "Cancelar" (object name "btnCancelarEspera"), which sets the flag: the box
// then says "Cancelando…" and stays until the work has stopped.
class CaixaEspera : public QDialog {
    Q_OBJECT
public:
    explicit CaixaEspera(const QString &passo, QWidget *parent = nullptr, std::atomic<bool> *cancelar = nullptr);

    QString passo() const;
    QString tempo() const; // "Tempo decorrido: 12 s"

    // Shows the time gone (a timer calls it while the call runs).
    void atualizarTempo();
    // The call ended: the box may close.
    void encerrar();

    void reject() override;

    // "12 s", "2 min 05 s".
    static QString textoTempo(qint64 milissegundos);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_passo = nullptr;
    QLabel *m_tempo = nullptr;
    QPushButton *m_cancelar = nullptr;
    QElapsedTimer m_relogio;
    bool m_encerrada = false;
};

// The waiting service of the program: the work runs on a thread of its own
// while the window thread shows CaixaEspera and goes on processing events
// (repaints, timers). A request to close the program meanwhile is held back
// until the call has ended (or its time-out fired) and then made again; a
// program made to leave at once still waits for the call before going on
// (work that can stop is told to stop first).
class QtEspera final : public Espera {
public:
    void aguardar(const QString &passo, const std::function<void()> &trabalho) override;
    void aguardarCancelavel(const QString &passo, const std::function<void()> &trabalho,
                            std::atomic<bool> &cancelar) override;

private:
    void executar(const QString &passo, const std::function<void()> &trabalho, std::atomic<bool> *cancelar);
};
