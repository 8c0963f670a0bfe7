/*
 * Builds the batch text and works out, before sending, how large the authorisation post around an
 * NF-e will be and whether it passes the limit. medirNFe supplies the NF-e's own bytes,
 * tamanhoMensagemAutorizacao adds the frame around them, and recusaTamanhoMensagem compares the
 * sum with the limit and words the refusal. The frame is measured by running montarLoteNFe itself
 * on an empty NF-e, so a change to the batch layout carries over to the estimate.
 */
#include "transmission/lote/TamanhoLote.h"

#include "core/helpers/Texto.h"
#include "platform/system/TextFile.h"
#include "transmission/soap/EnvelopeSoap.h"
#include "transmission/webservices/SelecionarWebServices.h"

#include <QLocale>

#include <cstring>

namespace {

// The first `padrao` in `texto` from `de` on, or -1, found by glibc's memmem,
// which goes through the document of a thousand items that is measured on
// every generation at a fraction of QByteArray's search.
qsizetype achar(QByteArrayView texto, const char *padrao, qsizetype de = 0)
{
    // `de` equal to the size is a valid empty search. Beyond it the remaining length would be
    // negative and turn into a huge size_t.
    if (de < 0 || de > texto.size())
        return -1;
    const size_t tamanho = std::strlen(padrao);
    const void *p = memmem(texto.data() + de, size_t(texto.size() - de), padrao, tamanho);
    // The position counts from the start of `texto`, not from `de`.
    return p ? qsizetype(static_cast<const char *>(p) - texto.data()) : -1;
}

QString kb(qsizetype bytes)
{
    // Rounded to whole KB with Brazilian grouping: 512,000 bytes show as "500" and 1,048,576 as
    // "1.024".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(bytes) / 1024.0, 'f', 0);
}

} // namespace

qsizetype limiteMensagemAutorizacao()
{
    bool ok = false;
    // An unset variable reads as empty text, which fails the conversion and so falls back to the
    // constant, as do zero and negative values.
    const qint64 v = qEnvironmentVariable("VO_LIMITE_MENSAGEM_AUTORIZACAO").toLongLong(&ok);
    return ok && v > 0 ? qsizetype(v) : LimiteMensagemAutorizacao;
}

QByteArray montarLoteNFe(const QString &versao, qint64 numeroLote, const QByteArray &nfe)
{
    QByteArray lote;
    // Room for one more byte per line break, for LF becoming CR LF, plus the tags around.
    lote.reserve(nfe.size() + nfe.count('\n') + 256);
    lote += "<enviNFe xmlns=\"" + QByteArray(NamespaceNFe) + "\" versao=\"" + versao.toUtf8() + "\">";
    lote += "<idLote>" + PreencherZerosEsquerda(QString::number(numeroLote), 15).toUtf8() + "</idLote>";
    lote += "<indSinc>0</indSinc>";
    lote += comoLinhasCrLf(nfe, false);
    lote += "</NFe></enviNFe>";
    return lote;
}

qsizetype tamanhoMensagemAutorizacao(qsizetype bytesNFe, const QString &versao)
{
    // The envelope and batch around an empty NF-e, as the post builds them;
    // the closing "</NFe>" is counted in `bytesNFe`.
    const QString ns = QLatin1String(NamespaceNFe) + QStringLiteral("/wsdl/") + nomeServico(Servico::Autorizacao);
    // The batch number 0 costs as much as any other because idLote is padded to 15 digits. sizeof
    // counts the terminating zero, hence each -1: 6 bytes leave for "</NFe>" and 2 come in for the
    // final CR LF.
    const qsizetype moldura = MontarEnvelopeSoap(ns, montarLoteNFe(versao, 0, QByteArray())).size() -
                              qsizetype(sizeof("</NFe>") - 1) + qsizetype(sizeof("\r\n") - 1);
    return moldura + bytesNFe;
}

MedidaNFe medirNFe(const QByteArray &documento, qsizetype assinatura)
{
    MedidaNFe m;
    const qsizetype inicio = achar(documento, "<NFe");
    const qsizetype fim = inicio < 0 ? -1 : achar(documento, "</NFe>", inicio);
    if (fim < 0)
        return m;
    m.encontrada = true;
    const QByteArrayView nfe = QByteArrayView(documento).sliced(inicio, fim - inicio);
    m.bytesNFe = nfe.size() + qsizetype(sizeof("</NFe>") - 1) + assinatura;
    // Only the growth is added, so a text with ten bare LF counts ten bytes more.
    if (nfe.contains('\n') || nfe.contains('\r'))
        m.bytesNFe += comoLinhasCrLf(nfe.toByteArray(), false).size() - nfe.size();
    // The space after "<det" keeps elements such as detPag from being counted as items.
    const qsizetype primeiro = achar(nfe, "<det ");
    const qsizetype ultimo = nfe.lastIndexOf("</det>");
    if (primeiro >= 0 && ultimo > primeiro) {
        m.bytesItens = ultimo + qsizetype(sizeof("</det>") - 1) - primeiro;
        for (qsizetype p = primeiro; p >= 0 && p < ultimo; p = achar(nfe, "<det ", p + 1))
            ++m.itens;
    }
    return m;
}

QString recusaTamanhoMensagem(qsizetype tamanho, qsizetype bytesItens, int itens)
{
    const qsizetype limite = limiteMensagemAutorizacao();
    if (tamanho <= limite)
        return {};
    QString texto = QStringLiteral("A mensagem de envio desta NF-e à SEFAZ teria %1 KB, acima do limite de %2 KB "
                                   "que a SEFAZ aceita (rejeição 214); ela não foi enviada.")
                        .arg(kb(tamanho), kb(limite));
    if (itens > 0 && bytesItens > 0) {
        // With a limit of 512,000, a message of 614,400 and 500 items taking 600,000 bytes, an
        // item averages 1,200 and the rest is 14,400; 497,600 / 1,200 gives 414 after truncation.
        // When the rest alone reaches the limit the answer is 0.
        const double porItem = double(bytesItens) / itens;
        const qsizetype resto = tamanho - bytesItens;
        const int cabem = resto >= limite ? 0 : int(double(limite - resto) / porItem);
        texto += QStringLiteral("\nEsta nota tem %1 itens; cabem cerca de %2 itens numa nota como esta. Divida os "
                                "itens em mais de uma nota.")
                     .arg(itens)
                     .arg(cabem);
    }
    return texto;
}
