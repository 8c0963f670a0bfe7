/*
 * Holds the state and rules of the certificate picker apart from its window. The constructor turns
 * the store into rows, the window reports selection and check box, and then fechar() gives the
 * expiry warning, encerrar() writes the default file and escolha() reports the outcome. A row's
 * index is also the certificate's position in the store, and the position handed out relies on
 * that.
 */
#include "transmission/signing/SelecaoCertificado.h"

#include "platform/crypto/CertStore.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/Clock.h"
#include "transmission/signing/CertificadoPadrao.h"

#include <QStringList>

QString textoSerial(const QByteArray &serial)
{
    QStringList pares;
    // The cast matters where char is signed: byte A3 would otherwise be a negative number and not
    // print as two digits. The zero padding keeps byte 0A as "0A".
    for (char c : serial)
        pares << QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
    return pares.join(QLatin1Char(' '));
}

LinhaCertificado linhaCertificado(const CertInfo &info)
{
    LinhaCertificado l;
    // The early return leaves the serial and both dates empty.
    if (!info.readable) {
        l.empresaCertificada = info.fileName;
        l.empresaCertificadora = info.error;
        l.chavePrivada = QStringLiteral("Não");
        return l;
    }
    l.id = textoSerial(info.serial);
    l.empresaCertificada = info.subjectCommonName.isEmpty() ? info.subjectOrganization : info.subjectCommonName;
    l.empresaCertificadora = info.issuerCommonName.isEmpty() ? info.issuerOrganization : info.issuerCommonName;
    l.validoDe = textoDataHora(info.validFrom);
    l.validoAte = textoDataHora(info.validTo);
    l.chavePrivada = info.hasPrivateKey ? QStringLiteral("Sim") : QStringLiteral("Não");
    return l;
}

QString avisoValidade(const CertInfo *selecionado, const QDateTime &agora)
{
    if (!selecionado || !selecionado->readable || !selecionado->validTo.isValid() || !agora.isValid())
        return QStringLiteral("Erro ao testar data de validade do certificado selecionado.");
    const QDateTime agoraUtc = agora.toUTC();
    if (agoraUtc > selecionado->validTo)
        return QStringLiteral("ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade.");
    // With 14 days and 23 hours left this gives 14 and warns; with exactly 15 days there is no
    // warning. On the last day the message says 0.
    const qint64 dias = agoraUtc.secsTo(selecionado->validTo) / 86400; // whole days, fraction dropped
    if (dias < 15)
        return QStringLiteral("ATENÇÃO: O certificado selecionado expira em %1. Verifique a data de validade.")
            .arg(dias);
    return {};
}

SelecaoCertificado::SelecaoCertificado(CertStore &store, const QString &cnpjBase) : m_store(store)
{
    // Every certificate gets a row, unreadable ones included; skipping one would shift the later
    // rows away from their store positions.
    for (int i = 0; i < store.count(); ++i) {
        const CertInfo &info = store.info(i);
        m_linhas << linhaCertificado(info);
        if (m_selecionada < 0 && !cnpjBase.isEmpty() && info.readable && info.cnpjBase() == cnpjBase)
            m_selecionada = i;
    }
}

void SelecaoCertificado::selecionar(int linha)
{
    // An index outside the list becomes -1, so the other methods need only test for a negative
    // value before using the store.
    m_selecionada = linha >= 0 && linha < m_linhas.size() ? linha : -1;
}

const CertInfo *SelecaoCertificado::certificado() const
{
    return m_selecionada >= 0 ? &m_store.info(m_selecionada) : nullptr;
}

void SelecaoCertificado::fechar(bool ok)
{
    m_ok = ok;
    if (!ok || m_selecionada < 0)
        return;
    // The message only informs: m_ok stays set, so escolha() still reports an expired certificate
    // as accepted.
    const QString aviso = avisoValidade(certificado(), agora());
    if (!aviso.isEmpty())
        dialogs().showMessage(aviso);
}

void SelecaoCertificado::encerrar()
{
    if (!m_padrao || m_selecionada < 0)
        return;
    const CertInfo *c = certificado();
    QString erro;
    // An unreadable row has no fingerprint or CNPJ base to record, so just its position is passed
    // on.
    const bool legivel = c && c->readable;
    if (!gravarCertificadoPadrao(m_selecionada, legivel ? c->sha256Hex() : QString(), &erro,
                                 legivel ? c->cnpjBase() : QString()))
        dialogs().messageBox(QStringLiteral("Não foi possível gravar o certificado padrão: ") + erro,
                             QStringLiteral("Atenção!"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
}

EscolhaCertificado SelecaoCertificado::escolha() const
{
    // After Cancel the selected position is still reported, but `aceito` is false and so
    // escolhido() is too. The error text is for OK without a row, which would otherwise look like
    // an accepted choice with no reason given.
    EscolhaCertificado e;
    e.aceito = m_ok;
    e.posicao = m_selecionada;
    e.seletorExibido = true;
    if (m_ok && m_selecionada < 0)
        e.erro = QStringLiteral("Nenhum certificado foi selecionado na lista: escolha o certificado digital do "
                                "emitente e pressione OK.");
    return e;
}
