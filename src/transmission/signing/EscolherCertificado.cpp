/*
 * Decides which certificate of a CertStore signs and sends for an issuer. The default file is
 * tried first and the installed picker is the fallback; the result is then checked against the
 * issuer's CNPJ base and remembered in the running command, so later choices for that issuer
 * repeat it. The picker and the running command are plain global pointers shared by these
 * functions. A separate path at the end takes the general default without ever asking the user.
 */
#include "transmission/signing/EscolherCertificado.h"

#include "core/helpers/Texto.h"
#include "platform/crypto/CertStore.h"
#include "platform/system/Clock.h"
#include "transmission/signing/CertificadoPadrao.h"

namespace {
// Whoever installs a picker must keep it alive, or install nullptr before destroying it, as the
// pointer is used at each choice that needs it.
SeletorCertificado *g_seletor = nullptr;
} // namespace

void installSeletorCertificado(SeletorCertificado *seletor)
{
    g_seletor = seletor;
}

SeletorCertificado *seletorCertificado()
{
    return g_seletor;
}

namespace {

// Top of a stack of live commands, linked through m_anterior; null when none is running.
ComandoCertificado *g_comando = nullptr;

// Gives "11.222.333/0001-81" for "11222333000181"; a text of any other length comes back
// unchanged.
QString cnpjFormatado(const QString &cnpj)
{
    if (cnpj.size() != 14)
        return cnpj;
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(cnpj.mid(0, 2), cnpj.mid(2, 3), cnpj.mid(5, 3), cnpj.mid(8, 4), cnpj.mid(12, 2));
}

// Whether the certificate at `posicao` can serve the issuer of CNPJ base
// `base`: any when the issuer is not known, else one of that base or one that
// carries no CNPJ.
bool serveEmitente(CertStore &store, int posicao, const QString &base)
{
    if (base.isEmpty())
        return true;
    const CertInfo &info = store.info(posicao);
    // An unreadable certificate passes, because it has no CNPJ to compare.
    return !info.readable || info.cnpj.isEmpty() || info.cnpjBase() == base;
}

// The position an entry of the default file designates, when the certificate
// there is still the one recorded; -1 otherwise.
int posicaoGuardada(CertStore &store, int posicao, const QString &sha256)
{
    if (posicao < 0 || posicao >= store.count())
        return -1;
    const CertInfo &info = store.info(posicao);
    return info.readable && info.sha256Hex() == sha256 ? posicao : -1;
}

EscolhaCertificado aceita(int posicao)
{
    EscolhaCertificado e;
    e.aceito = true;
    e.posicao = posicao;
    return e;
}

EscolhaCertificado escolher(CertStore &store, const QString &base)
{
    const CertificadoPadrao padrao = lerCertificadoPadrao();
    // A damaged default file ends the choice with its error; the picker does not open to cover it.
    // A missing file is no error and leads to the picker.
    if (padrao.estado == CertificadoPadrao::Estado::Invalido) {
        EscolhaCertificado e;
        e.erro = padrao.erro;
        return e;
    }
    if (padrao.estado == CertificadoPadrao::Estado::Lido) {
        const int posicao = PosicaoPadraoEmitente(store, padrao, base);
        if (posicao >= 0)
            return aceita(posicao);
        // A file of older versions whose position names no certificate: nothing.
        if (padrao.sha256.isEmpty() && (padrao.posicao < 0 || padrao.posicao >= store.count()))
            return aceita(-1);
    }
    // Reached when there is no default file, or when what it names has changed or cannot serve
    // this issuer.
    SeletorCertificado *seletor = seletorCertificado();
    if (!seletor) {
        EscolhaCertificado e;
        e.semSeletor = true;
        return e;
    }
    EscolhaCertificado e = base.isEmpty() ? seletor->exibir(store) : seletor->exibirParaEmitente(store, base);
    e.seletorExibido = true;
    return e;
}

} // namespace

int PosicaoPadraoEmitente(CertStore &store, const CertificadoPadrao &padrao, const QString &cnpjBase)
{
    if (padrao.estado != CertificadoPadrao::Estado::Lido)
        return -1;
    if (!cnpjBase.isEmpty()) {
        const auto empresa = padrao.porCnpj.constFind(cnpjBase);
        if (empresa != padrao.porCnpj.cend()) {
            // A company entry that no longer matches its certificate is not the end: the general
            // default below still gets its chance.
            const int posicao = posicaoGuardada(store, empresa->posicao, empresa->sha256);
            if (posicao >= 0 && serveEmitente(store, posicao, cnpjBase))
                return posicao;
        }
    }
    if (padrao.posicao < 0 || padrao.posicao >= store.count())
        return -1;
    // A file of older versions (no fingerprint): its position as it stands.
    if (!padrao.sha256.isEmpty() && posicaoGuardada(store, padrao.posicao, padrao.sha256) < 0)
        return -1;
    return serveEmitente(store, padrao.posicao, cnpjBase) ? padrao.posicao : -1;
}

// m_anterior takes the outer command before the body replaces g_comando. The destructor puts it
// back, so commands must end in the reverse order of their creation, as local variables do.
ComandoCertificado::ComandoCertificado(const QString &cnpjEmitente)
    : m_cnpj(documentoLimpo(cnpjEmitente.trimmed())), m_anterior(g_comando)
{
    g_comando = this;
}

ComandoCertificado::~ComandoCertificado()
{
    g_comando = m_anterior;
}

ComandoCertificado *ComandoCertificado::atual()
{
    return g_comando;
}

QString baseCnpj(const QString &documento)
{
    const QString limpo = documentoLimpo(documento.trimmed());
    // The length tells a CNPJ from a CPF, which has 11 digits: "11.222.333/0001-81" gives
    // "11222333", a CPF gives an empty text.
    if (limpo.size() != 14)
        return {};
    for (QChar c : limpo)
        if (!c.isDigit())
            return {};
    return limpo.left(8);
}

EscolhaCertificado EscolherCertificado(CertStore &store)
{
    return EscolherCertificado(store, g_comando ? g_comando->cnpjEmitente() : QString());
}

EscolhaCertificado EscolherCertificado(CertStore &store, const QString &cnpjEmitente)
{
    const QString cnpj = documentoLimpo(cnpjEmitente.trimmed());
    const QString base = baseCnpj(cnpj);
    // Only the innermost command is looked at, and the whole CNPJ must match, not just its base. A
    // choice for another issuer inside the command is therefore made anew and not remembered.
    ComandoCertificado *comando = g_comando && g_comando->m_cnpj == cnpj ? g_comando : nullptr;
    if (comando && comando->m_feita)
        return comando->m_escolha;

    EscolhaCertificado e = escolher(store, base);
    if (e.escolhido() && !base.isEmpty()) {
        const CertInfo &info = store.info(e.posicao);
        // Catches a row picked by the user, since a position from the default file has already
        // passed serveEmitente with this base. Setting `erro` is enough to refuse: escolhido()
        // turns false although the position stays filled in.
        if (info.readable && !info.cnpj.isEmpty() && info.cnpjBase() != base) {
            const QString nome = info.subjectCommonName.isEmpty() ? info.subjectOrganization : info.subjectCommonName;
            e.erro = QStringLiteral("O certificado digital escolhido (%1, CNPJ %2) é de outra empresa: o emitente "
                                    "da nota tem o CNPJ %3. Nada foi numerado nem enviado; escolha o certificado "
                                    "do emitente.")
                         .arg(nome, cnpjFormatado(info.cnpj), cnpjFormatado(cnpj));
        }
    }
    // Refusals and cancellations are kept as well, which is what stops a second question within
    // the same command.
    if (comando) {
        comando->m_escolha = e;
        comando->m_feita = true;
    }
    return e;
}

QString RecusaCertificadoEmitente(const QString &cnpjEmitente)
{
    CertStore store;
    const EscolhaCertificado e = EscolherCertificado(store, cnpjEmitente);
    // The order of these tests matters: a missing picker is let through, then a specific error
    // goes before the general text for a cancelled selection.
    if (e.escolhido() || e.semSeletor)
        return {};
    if (!e.erro.isEmpty())
        return e.erro;
    if (e.seletorExibido && !e.aceito)
        return QStringLiteral("Nenhum certificado digital foi escolhido (seleção cancelada): nada foi numerado nem "
                              "enviado.");
    return QStringLiteral("O certificado digital padrão não está mais na lista de certificados: escolha o "
                          "certificado do emitente.");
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
    // Has to precede the first info() and material() calls, which are where a certificate gets
    // opened.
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
