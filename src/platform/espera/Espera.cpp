#include "platform/espera/Espera.h"

namespace {

class EsperaDireta final : public Espera {
public:
    void aguardar(const QString &, const std::function<void()> &trabalho) override { trabalho(); }
};

EsperaDireta g_direta;
Espera *g_instalada = nullptr;

} // namespace

Espera &espera()
{
    return g_instalada ? *g_instalada : static_cast<Espera &>(g_direta);
}

void installEspera(Espera *servico)
{
    g_instalada = servico;
}
