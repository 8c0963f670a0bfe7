#include "transmission/geracao/NumeroAleatorio.h"

#include <QRandomGenerator>
#include <atomic>

namespace {

class FonteDoSistema final : public FonteAleatoria {
public:
    int abaixoDe(int limite) const override { return int(QRandomGenerator::system()->bounded(quint32(limite))); }
};

const FonteDoSistema fonteDoSistema;
std::atomic<const FonteAleatoria *> fonteInstalada{nullptr};

} // namespace

void instalarFonteAleatoria(const FonteAleatoria *fonte)
{
    fonteInstalada.store(fonte);
}

int NumeroAleatorio(int limite)
{
    if (limite < 2)
        return 0;
    const FonteAleatoria *fonte = fonteInstalada.load();
    const int n = (fonte ? fonte : &fonteDoSistema)->abaixoDe(limite);
    return n < 0 || n >= limite ? 0 : n;
}
