/*
 * Lists the issuers of the register with the certificate each would get unasked, and changes that
 * certificate for one company. Both go through the default file: the list resolves it with the
 * same function the signing choice uses, and a change is checked against the store before it is
 * written. Positions are indexes into the CertStore passed in.
 */
#include "transmission/signing/CertificadosEmitentes.h"

#include "core/helpers/DataHora.h"
#include "core/helpers/Texto.h"
#include "platform/crypto/CertStore.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "transmission/signing/CertificadoPadrao.h"
#include "transmission/signing/EscolherCertificado.h"

#include <QSet>

namespace {

QString descricao(const CertInfo &info)
{
    if (!info.readable)
        return info.fileName;
    const QString nome = info.subjectCommonName.isEmpty() ? info.subjectOrganization : info.subjectCommonName;
    return QStringLiteral("%1 (válido até %2)").arg(nome, textoDataHora(info.validTo));
}

} // namespace

QList<CertificadoEmitente> CertificadosDosEmitentes(IBTransaction &transacao, CertStore &store)
{
    const CertificadoPadrao padrao = lerCertificadoPadrao();
    QList<CertificadoEmitente> linhas;
    QSet<QString> vistos;
    IBQuery q(transacao);
    q.setSQL(u"select CGC, NOME_CONTRIBUINTE from SINTEGRA_INFO order by COD_SINTEGRA_INFO");
    for (q.Open(); !q.Eof(); q.Next()) {
        // Duplicates are looked for on the cleaned CNPJ, so the same number stored with and
        // without punctuation gives one row, the first in register order. A CPF or an empty field
        // has no base and is left out.
        const QString cnpj = documentoLimpo(q.FieldByName(u"CGC").AsString().trimmed());
        if (baseCnpj(cnpj).isEmpty() || vistos.contains(cnpj))
            continue;
        vistos.insert(cnpj);
        CertificadoEmitente l;
        l.cnpj = cnpj;
        l.nome = q.FieldByName(u"NOME_CONTRIBUINTE").AsString().trimmed();
        l.posicao = PosicaoPadraoEmitente(store, padrao, baseCnpj(cnpj));
        l.certificado = l.posicao >= 0 ? descricao(store.info(l.posicao))
                                       : QStringLiteral("Nenhum certificado padrão: será perguntado na transmissão");
        linhas << l;
    }
    return linhas;
}

QString DefinirCertificadoEmitente(CertStore &store, const QString &cnpj, int posicao)
{
    const QString base = baseCnpj(cnpj);
    // Checked first, since the position indexes the store just below; -1, for no row, ends here
    // too.
    if (posicao < 0 || posicao >= store.count())
        return QStringLiteral("Selecione um certificado da lista.");
    const CertInfo &info = store.info(posicao);
    if (!info.readable)
        return QStringLiteral("O certificado %1 não pôde ser lido: %2").arg(info.fileName, info.error);
    // The base is compared, not the whole number, so a certificate of 11222333000181 serves the
    // branch 11222333000262. One that carries no CNPJ is accepted.
    if (!base.isEmpty() && !info.cnpj.isEmpty() && info.cnpjBase() != base)
        return QStringLiteral("O certificado escolhido é da empresa de CNPJ %1, não do emitente de CNPJ %2: "
                              "escolha o certificado do emitente.")
            .arg(info.cnpj, documentoLimpo(cnpj));
    QString erro;
    if (!gravarPadraoEmpresa(base, posicao, info.sha256Hex(), &erro))
        return QStringLiteral("Não foi possível gravar o certificado padrão: ") + erro;
    return {};
}
