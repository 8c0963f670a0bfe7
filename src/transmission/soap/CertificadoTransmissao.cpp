/*
 * Picks the client certificate for a post, loads its key material and checks its validity, in that
 * order, so that a post starts only with a usable certificate. Each step that fails returns
 * nullopt and puts its reason in `motivo`, which may be null.
 */
#include "transmission/soap/CertificadoTransmissao.h"

#include "core/helpers/DataHora.h"
#include "platform/crypto/CertStore.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/Clock.h"
#include "transmission/signing/EscolherCertificado.h"

std::optional<CertificadoCliente> PrepararRequisicaoCertificado(QString *motivo)
{
    // The chosen position is an index into this store, so the same object must serve the choice,
    // the material and the info.
    CertStore store;
    const EscolhaCertificado escolha = EscolherCertificado(store);
    if (!escolha.erro.isEmpty()) {
        dialogs().messageBox(escolha.erro, QStringLiteral("Atenção!"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
        if (motivo)
            *motivo = escolha.erro;
        return std::nullopt;
    }
    // No error and no choice means the user gave up, which gets a plain message instead of the
    // error box.
    if (!escolha.escolhido()) {
        dialogs().showMessage(QStringLiteral("ATENÇÃO: Nenhum certificado selecionado. O procedimento foi cancelado."));
        if (motivo)
            *motivo = QStringLiteral("Nenhum certificado selecionado. O procedimento foi cancelado.");
        return std::nullopt;
    }
    QString erro;
    const std::optional<CertMaterial> material = store.material(escolha.posicao, &erro);
    if (!material) {
        dialogs().showMessage(QStringLiteral("ATENÇÃO: Erro durante a transmissão. O procedimento foi cancelado."));
        if (motivo)
            *motivo = erro.isEmpty() ? QStringLiteral("O certificado escolhido não pôde ser lido.") : erro;
        return std::nullopt;
    }
    // The authority refuses an expired certificate in the TLS handshake, with
    // an alert that only names it vaguely: it is told here, and nothing is sent.
    const CertInfo &info = store.info(escolha.posicao);
    // Only `motivo` carries this reason: unlike the branches above, no box is shown here.
    if (info.expiredAt(agora())) {
        if (motivo)
            *motivo = QStringLiteral("O certificado digital escolhido (%1) venceu em %2: a SEFAZ recusa a conexão "
                                     "com certificado vencido.")
                          .arg(info.subjectCommonName.isEmpty() ? info.fileName : info.subjectCommonName,
                               textoDataHora(info.validTo));
        return std::nullopt;
    }
    return CertificadoCliente{material->leafAndChainPem(), material->privateKeyPem()};
}
