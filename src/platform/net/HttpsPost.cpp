#include "platform/net/HttpsPost.h"

#include "platform/system/ProgramFolder.h"

#include "platform/net/CurlComum.h"

#include <QByteArrayList>
#include <QRegularExpression>

#include <openssl/ssl.h>

using namespace curlcomum;

namespace {

// What the callbacks of one transfer share.
struct Transferencia {
    QByteArray corpo;
    qint64 limite = 0;
    bool excedeu = false;
};

size_t aoReceber(char *dados, size_t tamanho, size_t quantidade, void *contexto)
{
    auto *t = static_cast<Transferencia *>(contexto);
    const size_t n = tamanho * quantidade;
    if (t->corpo.size() + qint64(n) > t->limite) {
        t->excedeu = true;
        return 0; // makes curl stop with CURLE_WRITE_ERROR
    }
    t->corpo.append(dados, qsizetype(n));
    return n;
}

// The TLS alerts with which a server refuses the client's certificate. Under
// TLS 1.3 the alert comes after the handshake, on the first read, so curl
// reports it as a failed receive: only its text tells the cause.
bool certificadoRecusado(const QString &detalhe)
{
    static const char *const alertas[] = {
        "alert certificate required",    "alert bad certificate",     "alert unknown ca",
        "alert certificate unknown",     "alert certificate expired", "alert certificate revoked",
        "alert unsupported certificate", "alert access denied"};
    for (const char *a : alertas)
        if (detalhe.contains(QLatin1String(a), Qt::CaseInsensitive))
            return true;
    return false;
}

// What the TLS layer of one transfer saw of the server. curl keeps only its
// first error text, and under TLS 1.3 that is often not the alert (the
// server's close can make an earlier step fail first, such as reading the
// peer's address), so the alerts are watched as they arrive: a refusal of
// the client's certificate is named whichever text curl kept.
struct SinaisTls {
    RaizesConfiaveis *raizes = nullptr;
    bool certificadoRecusado = false; // a fatal alert that refuses the client's certificate arrived
};

bool alertaRecusaCertificado(int descricao)
{
    switch (descricao) {
    case SSL_AD_CERTIFICATE_REQUIRED:
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_ACCESS_DENIED:
        return true;
    default:
        return false;
    }
}

void aoMensagemTls(int escrita, int, int tipo, const void *dados, size_t tamanho, SSL *, void *contexto)
{
    const auto *b = static_cast<const unsigned char *>(dados);
    if (!escrita && tipo == SSL3_RT_ALERT && tamanho >= 2 && b[0] == SSL3_AL_FATAL && alertaRecusaCertificado(b[1]))
        static_cast<SinaisTls *>(contexto)->certificadoRecusado = true;
}

// The trusted store (as RaizesConfiaveis::aplicar gives it) plus the watch on the alerts.
CURLcode aoPrepararTls(CURL *, void *contextoTls, void *contexto)
{
    auto *sinais = static_cast<SinaisTls *>(contexto);
    X509_STORE *loja = sinais->raizes->loja();
    if (!loja)
        return CURLE_SSL_CACERT_BADFILE;
    auto *ctx = static_cast<SSL_CTX *>(contextoTls);
    SSL_CTX_set1_cert_store(ctx, loja);
    SSL_CTX_set_msg_callback(ctx, aoMensagemTls);
    SSL_CTX_set_msg_callback_arg(ctx, sinais);
    return CURLE_OK;
}

bool falhaDeTransporte(CURLcode rc)
{
    return rc == CURLE_SSL_CONNECT_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR ||
           rc == CURLE_GOT_NOTHING || rc == CURLE_SSL_CERTPROBLEM;
}

// The server refused the client's certificate: it said so in an alert, seen
// by the TLS layer or in curl's text.
bool recusouCertificado(CURLcode rc, const char *detalhe, const SinaisTls &sinais)
{
    return falhaDeTransporte(rc) && (sinais.certificadoRecusado || certificadoRecusado(QString::fromUtf8(detalhe)));
}

// The results of an HTTPS post that mean something of their own; the rest
// are the ones every transfer shares. Our text only: curl's goes apart.
QString traduzirErro(CURLcode rc, const char *detalhe, const PedidoSoap &pedido, const Transferencia &t,
                     const SinaisTls &sinais)
{
    const QString url = pedido.url;
    if (recusouCertificado(rc, detalhe, sinais))
        return QStringLiteral("O servidor %1 recusou o certificado digital do cliente (confira o certificado "
                              "escolhido: vencido, de outra empresa ou sem a cadeia da ICP-Brasil)")
            .arg(url);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Proxy não encontrado: %1").arg(pedido.proxy ? pedido.proxy->endereco : QString());
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_INITFAILED:
        return QStringLiteral("O certificado do cliente não pôde ser usado");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("A resposta de %1 excede o limite de %2 bytes").arg(url).arg(t.limite);
    case CURLE_WRITE_ERROR:
        return t.excedeu ? QStringLiteral("A resposta de %1 excede o limite de %2 bytes").arg(url).arg(t.limite)
                         : QStringLiteral("Falha ao receber a resposta de %1").arg(url);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Endereço não permitido (somente https): %1").arg(url);
    default:
        return motivoErro(rc, url, pedido.tempoConexao, pedido.tempoTotal);
    }
}

// What a refused page says, for the user to read under our message: its text
// without tags, blanks folded, cut short.
QString inicioDaPagina(const QByteArray &corpo)
{
    QString texto = QString::fromUtf8(corpo.left(4096));
    static const QRegularExpression marcas(QStringLiteral("<[^>]*>"));
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    texto.replace(marcas, QStringLiteral(" ")).replace(brancos, QStringLiteral(" "));
    texto = texto.trimmed();
    return texto.size() > 200 ? texto.left(200) + QStringLiteral("...") : texto;
}

RespostaHttp falha(const QString &erro)
{
    RespostaHttp r;
    r.erro = erro;
    return r;
}

} // namespace

QString arquivoRaizesExtras()
{
    return programFolder() + QLatin1Char('/') + QLatin1String(NomeArquivoRaizesExtras);
}

RespostaHttp postarSoap12(const PedidoSoap &pedido)
{
    if (pedido.url.trimmed().isEmpty())
        return falha(QStringLiteral("Endereço do serviço não definido"));
    iniciarCurl();

    Transferencia t;
    t.limite = pedido.tamanhoMaximoResposta;
    const QString arquivoRaizes = pedido.arquivoRaizes.isEmpty() ? arquivoRaizesExtras() : pedido.arquivoRaizes;
    RaizesConfiaveis raizes;
    QString erroRaizes;
    if (!raizes.carregar(arquivoRaizes, erroRaizes))
        return falha(erroRaizes);

    SinaisTls sinais; // outlives the handle, whose closing may still read an alert
    sinais.raizes = &raizes;
    Curl c(curl_easy_init());
    if (!c)
        return falha(QStringLiteral("Falha ao iniciar a comunicação (libcurl)"));
    char detalhe[CURL_ERROR_SIZE] = "";
    const QByteArray url = pedido.url.toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detalhe);
    curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, pedido.corpo.constData());
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(pedido.corpo.size()));

    const QByteArray acao = "SOAPAction: \"" + pedido.acaoSoap.toUtf8() + '"';
    Slist cabecalhos;
    for (const char *linha : {"Content-Type: application/soap+xml; charset=utf-8", acao.constData(), "Expect:"}) {
        curl_slist *nova = curl_slist_append(cabecalhos.get(), linha);
        if (!nova)
            return falha(QStringLiteral("Falha ao montar os cabeçalhos da requisição"));
        (void)cabecalhos.release();
        cabecalhos.reset(nova);
    }
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, cabecalhos.get());

    raizes.aplicar(c.get());
    curl_easy_setopt(c.get(), CURLOPT_SSL_CTX_FUNCTION, aoPrepararTls);
    curl_easy_setopt(c.get(), CURLOPT_SSL_CTX_DATA, &sinais);
    // The connection closes before the transfer returns: on closing, curl
    // reads what the server sent last, and under TLS 1.3 that may be the only
    // read of its alert (a write that met the server's reset came first).
    curl_easy_setopt(c.get(), CURLOPT_FORBID_REUSE, 1L);

    curl_blob blobCertificado{};
    curl_blob blobChave{};
    if (pedido.certificado && !pedido.certificado->vazio()) {
        blobCertificado = {const_cast<char *>(pedido.certificado->certificadoPem.constData()),
                           size_t(pedido.certificado->certificadoPem.size()), CURL_BLOB_COPY};
        blobChave = {const_cast<char *>(pedido.certificado->chavePrivadaPem.constData()),
                     size_t(pedido.certificado->chavePrivadaPem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c.get(), CURLOPT_SSLCERT_BLOB, &blobCertificado);
        curl_easy_setopt(c.get(), CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(c.get(), CURLOPT_SSLKEY_BLOB, &blobChave);
        curl_easy_setopt(c.get(), CURLOPT_SSLKEYTYPE, "PEM");
    }

    QByteArray proxy, usuario, senha;
    if (pedido.proxy && !pedido.proxy->endereco.trimmed().isEmpty()) {
        proxy = pedido.proxy->endereco.trimmed().toUtf8();
        curl_easy_setopt(c.get(), CURLOPT_PROXY, proxy.constData());
        if (!pedido.proxy->usuario.isEmpty()) {
            usuario = pedido.proxy->usuario.toUtf8();
            senha = pedido.proxy->senha.toUtf8();
            curl_easy_setopt(c.get(), CURLOPT_PROXYUSERNAME, usuario.constData());
            curl_easy_setopt(c.get(), CURLOPT_PROXYPASSWORD, senha.constData());
        }
    } else {
        // Not even the environment's proxy variables: the proxy file is the only proxy setting.
        curl_easy_setopt(c.get(), CURLOPT_PROXY, "");
    }

    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, long(pedido.tempoConexao.count()));
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, long(pedido.tempoTotal.count()));
    // An announced length above the limit ends the transfer before the body
    // arrives; the write callback catches a body that did not announce one.
    curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limite));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, aoReceber);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c.get());

    RespostaHttp r;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.statusHttp);
    const char *tipo = nullptr;
    if (curl_easy_getinfo(c.get(), CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo)
        r.tipoConteudo = QByteArray(tipo);
    if (rc != CURLE_OK) {
        r.erro = traduzirErro(rc, detalhe, pedido, t, sinais);
        r.detalhe = textoCurl(rc, detalhe);
        curl_off_t enviados = 0;
        curl_easy_getinfo(c.get(), CURLINFO_SIZE_UPLOAD_T, &enviados);
        r.respostaPerdida = enviados >= curl_off_t(pedido.corpo.size()) && pedido.corpo.size() > 0 &&
                            !recusouCertificado(rc, detalhe, sinais);
        return r;
    }
    r.corpo = std::move(t.corpo);
    // A SOAP fault comes with status 500 and is read like any other answer.
    if (r.statusHttp >= 300 && r.statusHttp != 500) {
        r.erro = QStringLiteral("O servidor %1 respondeu com o status HTTP %2").arg(pedido.url).arg(r.statusHttp);
        r.detalhe = inicioDaPagina(r.corpo);
        return r;
    }
    const QByteArray midia = r.tipoConteudo.split(';').first().trimmed().toLower();
    if (midia == "text/html" || midia == "text/plain") {
        r.erro = QStringLiteral("O servidor %1 respondeu com conteúdo %2 em vez de uma mensagem SOAP (HTTP %3)")
                     .arg(pedido.url, QString::fromLatin1(midia))
                     .arg(r.statusHttp);
        r.detalhe = inicioDaPagina(r.corpo);
        return r;
    }
    r.ok = true;
    return r;
}
