#pragma once

#include "platform/espera/Espera.h"

#include <QStringList>

// A waiting service for tests: records the step of every wait and runs the
// work on a thread of its own, as the window's service does, the caller
// blocked until it ends (so work that leans on the caller's thread shows up
// in tests below the window too).
class EsperaGravada final : public Espera {
public:
    void aguardar(const QString &passo, const std::function<void()> &trabalho) override;

    const QStringList &passos() const { return m_passos; }
    void limpar() { m_passos.clear(); }

private:
    QStringList m_passos;
};

// Installs an EsperaGravada for the lifetime of the object.
class ScopedEspera {
public:
    ScopedEspera() { installEspera(&e); }
    ~ScopedEspera() { installEspera(nullptr); }
    ScopedEspera(const ScopedEspera &) = delete;
    ScopedEspera &operator=(const ScopedEspera &) = delete;
    EsperaGravada e;
};
