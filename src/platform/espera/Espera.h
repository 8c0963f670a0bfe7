#pragma once

#include <QString>
#include <atomic>
#include <functional>

// The waiting of a long call (a web-service post): the routine below the
// window layer hands over the work and the name of the step ("Transmitindo
// lote…"), and the service runs it while telling the user what is being
// waited for. The window layer installs the Qt implementation at start-up (a
// modal box with the step and the elapsed time, the work on a thread of its
// own, the window repainting meanwhile); tests install one that records the
// steps.
//
// The work may run on another thread: it touches no widget, no dialog, no
// database connection and no object the caller goes on using meanwhile; it
// reads what it was given and writes only its own result. `aguardar` returns
// only when the work has ended (an exception of the work comes out of
// `aguardar`), whatever happens meanwhile, the program being closed included.
class Espera {
public:
    virtual ~Espera() = default;
    virtual void aguardar(const QString &passo, const std::function<void()> &trabalho) = 0;
    // The same for work that can stop halfway (a mail): the user may also
    // press "Cancelar", which sets `cancelar`; the work reads it as often as
    // it can and ends early. It still returns only when the work has ended.
    // Services without such a button run it as `aguardar` does.
    virtual void aguardarCancelavel(const QString &passo, const std::function<void()> &trabalho,
                                    std::atomic<bool> &cancelar)
    {
        (void)cancelar;
        aguardar(passo, trabalho);
    }
};

// The installed service. Until something is installed the work runs at once
// on the calling thread, shown to nobody.
Espera &espera();
// Installs `servico` (not owned; nullptr restores running at once).
void installEspera(Espera *servico);
