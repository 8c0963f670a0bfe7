#include "transmission/signing/EscolherCertificado.h"

#include "platform/crypto/CertStore.h"
#include "platform/system/Clock.h"
#include "transmission/signing/CertificadoPadrao.h"

namespace {
SeletorCertificado *g_seletor = nullptr;
}

void installSeletorCertificado(SeletorCertificado *seletor)
{
    g_seletor = seletor;
}

SeletorCertificado *seletorCertificado()
{
    return g_seletor;
}

EscolhaCertificado EscolherCertificado(CertStore &store)
{
    const CertificadoPadrao padrao = lerCertificadoPadrao();
    if (padrao.estado == CertificadoPadrao::Estado::Invalido) {
        EscolhaCertificado e;
        e.erro = padrao.erro;
        return e;
    }
    if (padrao.estado == CertificadoPadrao::Estado::Lido) {
        const bool naLista = padrao.posicao >= 0 && padrao.posicao < store.count();
        if (padrao.sha256.isEmpty()) {
            EscolhaCertificado e;
            e.aceito = true;
            e.posicao = naLista ? padrao.posicao : -1;
            return e;
        }
        if (naLista && store.info(padrao.posicao).readable && store.info(padrao.posicao).sha256Hex() == padrao.sha256) {
            EscolhaCertificado e;
            e.aceito = true;
            e.posicao = padrao.posicao;
            return e;
        }
    }
    if (!g_seletor)
        return {};
    EscolhaCertificado e = g_seletor->exibir(store);
    e.seletorExibido = true;
    return e;
}

std::optional<CertMaterial> certificadoSemPerguntar()
{
    return certificadoSemPerguntar(lerCertificadoPadrao(), CertStore::defaultFolder(), agora());
}

std::optional<CertMaterial> certificadoSemPerguntar(const CertificadoPadrao &padrao, const QString &pasta,
                                                    const QDateTime &agora)
{
    if (padrao.estado != CertificadoPadrao::Estado::Lido)
        return std::nullopt;
    CertStore store(pasta);
    store.setAskPassword(false);
    if (padrao.posicao < 0 || padrao.posicao >= store.count())
        return std::nullopt;
    const CertInfo &info = store.info(padrao.posicao);
    if (!info.readable || info.expiredAt(agora))
        return std::nullopt;
    if (!padrao.sha256.isEmpty() && info.sha256Hex() != padrao.sha256)
        return std::nullopt;
    return store.material(padrao.posicao);
}
