/*
 * Signs NF-e, event and voiding documents, either in a file that is rewritten in place or in a
 * document held in memory. Both ways meet in assinarCarregado, which picks the element, the
 * certificate and the key and signs; only the loading before it and the saving or serialising
 * after it differ. assinarXmlPath and assinarDocumento turn exceptions into a refusal with its
 * reason, and the functions AssinarArquivoXml and AssinarDocumentoXml put that result before the
 * user and answer with an empty value on failure.
 */
#include "transmission/signing/Assinatura.h"

#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/ArquivoRegular.h"
#include "platform/system/Clock.h"
#include "platform/xml/XmlDocument.h"
#include "transmission/comum/PassosComuns.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/signing/SelecaoCertificado.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace {

// The elements the readers read, in the NF-e namespace, with the form of
// their Id in the layout's schemas.
const std::vector<SignedElementKind> &elementosAssinados()
{
    // The digit counts must match the identifiers built elsewhere. For infInut the 41 digits are
    // state 2, year 2, CNPJ 14, model 2, series 3 and two numbers of 9, as IdInutilizacao lays
    // them out.
    static const QByteArray ns("http://www.portalfiscal.inf.br/nfe");
    static const std::vector<SignedElementKind> tipos{
        {"NFe", "infNFe", ns, QStringLiteral("NFe[0-9]{44}")},
        {"evento", "infEvento", ns, QStringLiteral("ID[0-9]{52}")},
        {"inutNFe", "infInut", ns, QStringLiteral("ID[0-9]{41}")},
    };
    return tipos;
}

ResultadoAssinatura recusada(const QString &motivo)
{
    return {AssinaturaRecusada, motivo};
}

void caixaErro(const QString &mensagem)
{
    dialogs().messageBox(QStringLiteral("Error: ") + mensagem, QStringLiteral("Error"), Dialogs::Icon::Error,
                         Dialogs::Ok, Dialogs::Ok);
}

// Backslashes become slashes first, so one search handles Windows and POSIX folders. A name
// without a folder comes back unchanged, and one ending in a separator gives an empty text.
QString nomeSemPasta(const QString &nomeArquivo)
{
    QString nome = nomeArquivo;
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1);
}

// The loaded document signed with the certificate of the one choice.
ResultadoAssinatura assinarCarregado(XmlSigner &assinador)
{
    // Checked before the certificate store is opened, so a document with nothing to sign never
    // makes the user choose a certificate.
    if (!assinador.selectElement(elementosAssinados()))
        return recusada(assinador.error());

    CertStore store;
    const EscolhaCertificado escolha = EscolherCertificado(store);
    // A failed choice and a choice not made are told apart: the first carries its own reason, the
    // second gets a fixed one.
    if (!escolha.erro.isEmpty())
        return recusada(escolha.erro);
    if (!escolha.escolhido())
        return recusada(QStringLiteral("Nenhum certificado selecionado."));

    QString erro;
    const auto material = store.material(escolha.posicao, &erro);
    if (!material)
        return recusada(erro);
    const CertInfo &info = store.info(escolha.posicao);
    // The expiry test runs in UTC, while the notice to the user takes local time. An expired
    // certificate is refused in either case; the notice is added only when the picker was not
    // shown.
    if (info.expiredAt(agoraUtc())) {
        if (!escolha.seletorExibido)
            dialogs().showMessage(avisoValidade(&info, agora()));
        return recusada(QStringLiteral("Certificado expirado em %1.").arg(textoDataHora(info.validTo)));
    }

    if (!assinador.sign(*material))
        return recusada(QStringLiteral("Erro ao tentar salvar assinatura. (%1)").arg(assinador.error()));
    return {AssinaturaFeita, QString()};
}

ResultadoAssinatura assinar(const QString &caminho)
{
    // A missing file has its own code and shows no box here, since AssinarArquivoXml words that
    // case itself.
    if (!QFileInfo(caminho).isFile())
        return {AssinaturaSemArquivo, QStringLiteral("Arquivo inexistente: ") + caminho};

    QString erroLeitura;
    // The content and the file's identity come from the same read. The identity is compared again
    // just before saving, so it has to belong to the bytes being signed.
    const std::optional<ArquivoLido> lido = lerArquivoRegular(caminho, TamanhoMaximoDocumento, &erroLeitura);
    if (!lido) {
        caixaErro(erroLeitura);
        return recusada(erroLeitura);
    }

    XmlSigner assinador;
    if (!assinador.loadBytes(lido->conteudo, QFileInfo(caminho).fileName())) {
        // Our sentence first, the parser's own (English) text below it.
        const QString motivo = QStringLiteral("o arquivo %1 não é um XML bem formado.\n%2")
                                   .arg(QFileInfo(caminho).fileName(), assinador.error());
        caixaErro(motivo);
        return recusada(motivo);
    }
    // Refusals from the signing itself show no error box at this point; the reason travels up in
    // the result. Failures to read, parse or save do show one.
    if (const ResultadoAssinatura r = assinarCarregado(assinador); r.codigo != AssinaturaFeita)
        return r;
    // The user may take a while in the picker: a file deleted or replaced
    // meanwhile is not recreated nor overwritten with what was read before.
    if (identidadeArquivo(caminho) != std::optional<IdentidadeArquivo>(lido->identidade)) {
        const QString motivo = QStringLiteral("O arquivo %1 foi alterado, substituído ou apagado durante a "
                                              "assinatura; a assinatura não foi gravada.")
                                   .arg(caminho);
        caixaErro(motivo);
        return recusada(motivo);
    }
    // The signed text replaces the unsigned one at the same path. Every refusal above returns
    // earlier and so leaves the file as it was.
    if (!assinador.save(caminho)) {
        caixaErro(assinador.error());
        return recusada(assinador.error());
    }
    return {AssinaturaFeita, QString()};
}

void caixaRecusa(const QString &motivo)
{
    // Used for files and for documents in memory, so a refusal reads the same whichever way the
    // signature was asked for.
    caixaFalha(QStringLiteral("-1 - Erro na assinatura digital do XML."), CausaFalha{motivo, QString()},
               QStringLiteral("Verifique e tente novamente..."));
}

} // namespace

ResultadoAssinatura assinarXmlPath(const QString &caminho)
{
    // Nothing thrown while signing leaves this function, so callers can rely on the code alone. An
    // exception becomes AssinaturaRecusada with its text as the reason.
    try {
        return assinar(caminho);
    } catch (const std::exception &e) {
        return recusada(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return recusada(QStringLiteral("Falha inesperada na assinatura."));
    }
}

int fncAssinarXMLPath(const QString &caminho)
{
    // Keeps the code and drops the reason; a caller that must explain a refusal needs
    // assinarXmlPath.
    return assinarXmlPath(caminho).codigo;
}

QString AssinarArquivoXml(const QString &pasta, const QString &nomeArquivo, const QString &tipoDocumento,
                          const QString &numeroNotaAtual)
{
    Q_UNUSED(tipoDocumento);
    QString resultado;
    // Only the last part of the name is joined to `pasta`, so a folder carried in `nomeArquivo`
    // has no effect on which file is signed.
    const QString caminho = pasta + QLatin1Char('/') + nomeSemPasta(nomeArquivo);
    // A folder is not the file: an empty name leaves the folder itself here.
    if (!QFileInfo(caminho).isFile())
        dialogs().showMessage(textoDataHora(agora()) + QStringLiteral(" Arquivo não existente: ") + caminho);
    try {
        // The notice above does not end the step: for the same path this call answers
        // AssinaturaSemArquivo, and its box follows.
        const ResultadoAssinatura assinatura = assinarXmlPath(caminho);
        switch (assinatura.codigo) {
        case AssinaturaSemArquivo:
            dialogs().messageBox(QStringLiteral("-3 - aminho do arquivo XML inexistente.\r"
                                                "Caminho do arquivo XML inexistente. Verifique: ") +
                                     caminho + QStringLiteral(" e tente novamente..."),
                                 QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
            break;
        case AssinaturaRecusada:
            caixaRecusa(assinatura.motivo);
            break;
        case AssinaturaFeita:
            // The name goes back exactly as received, with any folder it carried, and not as the
            // path that was signed.
            resultado = nomeArquivo;
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        dialogs().showMessage(textoComCausa(textoDataHora(agora()) + numeroNotaAtual +
                                                QStringLiteral(" - Erro na assinatura do arquivo .XML!"),
                                            causaDoErro(e)));
    }
    return resultado;
}

ResultadoAssinatura assinarDocumento(TXMLDocument &documento, QByteArray &assinado, const QByteArray *semAssinatura)
{
    // Emptied first, so that after any refusal or exception the caller finds no bytes from an
    // earlier signature.
    assinado.clear();
    try {
        XmlSigner assinador;
        if (!assinador.useDocument(documento.LibxmlDocument()))
            return recusada(assinador.error());
        if (const ResultadoAssinatura r = assinarCarregado(assinador); r.codigo != AssinaturaFeita)
            return r;
        assinado = semAssinatura ? assinador.toBytes(*semAssinatura) : assinador.toBytes();
        // An empty serialisation counts as a refusal, because AssinarDocumentoXml's callers know a
        // failure only by the empty array.
        if (assinado.isEmpty())
            return recusada(QStringLiteral("Não foi possível serializar o documento assinado."));
        return {AssinaturaFeita, QString()};
    } catch (const std::exception &e) {
        return recusada(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return recusada(QStringLiteral("Falha inesperada na assinatura."));
    }
}

QByteArray AssinarDocumentoXml(TXMLDocument &documento, const QString &numeroNotaAtual, const QByteArray *semAssinatura)
{
    QByteArray assinado;
    try {
        const ResultadoAssinatura r = assinarDocumento(documento, assinado, semAssinatura);
        // The user sees the reason here and the caller gets just the empty array, so the caller
        // need not show the refusal again.
        if (r.codigo != AssinaturaFeita) {
            caixaRecusa(r.motivo);
            assinado.clear();
        }
    } catch (const std::exception &e) {
        assinado.clear();
        dialogs().showMessage(textoComCausa(textoDataHora(agora()) + numeroNotaAtual +
                                                QStringLiteral(" - Erro na assinatura do arquivo .XML!"),
                                            causaDoErro(e)));
    }
    return assinado;
}
