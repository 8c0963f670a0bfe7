#include "platform/net/EnvioEmail.h"

#include "platform/net/CurlComum.h"
#include "platform/system/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace curlcomum;

namespace {

bool enderecoValido(const QString &e)
{
    static const QRegularExpression forma(QStringLiteral("^[^@\\s<>(),;:\"\\[\\]\\\\]+@[^@\\s<>(),;:\"\\[\\]\\\\]+$"));
    for (const QChar ch : e)
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x7f)   // plain ASCII only: no SMTPUTF8
            return false;
    return forma.match(e).hasMatch();
}

bool asciiImprimivel(const QString &t)
{
    for (const QChar ch : t)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7e)
            return false;
    return true;
}

// A header text as RFC 2047 encoded words (UTF-8, base64), cut on character
// boundaries so that no word passes 75 characters; plain ASCII stays as it is.
QByteArray textoCabecalho(QString texto)
{
    texto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (asciiImprimivel(texto))
        return texto.toLatin1();
    QByteArray saida;
    QByteArray pedaco;
    const auto fechar = [&] {
        if (pedaco.isEmpty())
            return;
        if (!saida.isEmpty())
            saida += "\r\n ";
        saida += "=?UTF-8?B?" + pedaco.toBase64() + "?=";
        pedaco.clear();
    };
    for (int i = 0; i < texto.size(); ++i) {
        QString ch(texto[i]);
        if (texto[i].isHighSurrogate() && i + 1 < texto.size())
            ch += texto[++i];
        const QByteArray bytes = ch.toUtf8();
        if (pedaco.size() + bytes.size() > 45)
            fechar();
        pedaco += bytes;
    }
    fechar();
    return saida;
}

QByteArray nomeExibido(const QString &nome)
{
    const QByteArray t = textoCabecalho(nome);
    if (t.startsWith("=?"))
        return t;
    QByteArray aspas = t;
    aspas.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + aspas + '"';
}

QByteArray base64EmLinhas(const QByteArray &dados)
{
    const QByteArray b64 = dados.toBase64();
    QByteArray saida;
    saida.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        saida += b64.mid(i, 76) + "\r\n";
    return saida;
}

QByteArray tipoDoArquivo(const QString &nome)
{
    const QString s = QFileInfo(nome).suffix().toLower();
    if (s == QLatin1String("pdf"))
        return "application/pdf";
    if (s == QLatin1String("xml"))
        return "application/xml";
    if (s == QLatin1String("txt") || s == QLatin1String("log"))
        return "text/plain";
    return "application/octet-stream";
}

// The file name parameters: plain when ASCII, RFC 2231 (and an encoded word
// for older readers) otherwise.
QByteArray parametroNome(const char *parametro, const QString &nome)
{
    QString limpo = nome;
    limpo.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    if (asciiImprimivel(limpo))
        return QByteArray("; ") + parametro + "=\"" + limpo.toLatin1() + '"';
    return QByteArray("; ") + parametro + "*=UTF-8''" + QUrl::toPercentEncoding(limpo);
}

QByteArray dataRfc5322(const QDateTime &momento)
{
    const int desvio = momento.offsetFromUtc() / 60;
    const QString zona = QStringLiteral("%1%2%3")
                             .arg(desvio < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(desvio) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(desvio) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(momento, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zona).toLatin1();
}

struct Leitura {
    const QByteArray *dados;
    qsizetype posicao = 0;
};

size_t lerMensagem(char *destino, size_t tamanho, size_t quantidade, void *usuario)
{
    auto *l = static_cast<Leitura *>(usuario);
    const qsizetype resta = l->dados->size() - l->posicao;
    const qsizetype n = std::min<qsizetype>(resta, qsizetype(tamanho * quantidade));
    if (n > 0) {
        std::memcpy(destino, l->dados->constData() + l->posicao, size_t(n));
        l->posicao += n;
    }
    return size_t(n);
}

ResultadoEmail falha(ResultadoEmail::Falha tipo, const QString &erro)
{
    ResultadoEmail r;
    r.falha = tipo;
    r.erro = erro;
    return r;
}

} // namespace

QStringList enderecosDaLista(const QString &lista)
{
    QStringList enderecos;
    for (const QString &p : lista.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!p.trimmed().isEmpty())
            enderecos << p.trimmed();
    return enderecos;
}

QByteArray montarMensagemMime(const MensagemEmail &m, QString *erro)
{
    const auto recusar = [&](const QString &motivo) {
        if (erro)
            *erro = motivo;
        return QByteArray();
    };
    if (!enderecoValido(m.remetente))
        return recusar(QStringLiteral("O endereço do remetente \"%1\" não é um endereço de e-mail.").arg(m.remetente));
    if (m.destinatarios.isEmpty())
        return recusar(QStringLiteral("A mensagem não tem destinatário."));
    for (const QString &d : m.destinatarios)
        if (!enderecoValido(d))
            return recusar(QStringLiteral("O endereço do destinatário \"%1\" não é um endereço de e-mail.").arg(d));

    const QByteArray fronteira = "=_VO_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray saida;
    saida += "From: " + (m.nomeRemetente.trimmed().isEmpty() ? QByteArray() : nomeExibido(m.nomeRemetente) + ' ')
           + '<' + m.remetente.toLatin1() + ">\r\n";
    saida += "To: " + m.destinatarios.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    saida += "Subject: " + textoCabecalho(m.assunto) + "\r\n";
    saida += "Date: " + dataRfc5322(agora()) + "\r\n";
    const QString dominio = m.remetente.mid(m.remetente.indexOf(QLatin1Char('@')) + 1);
    saida += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '@' + dominio.toLatin1() + ">\r\n";
    saida += "MIME-Version: 1.0\r\n";
    saida += "X-Priority: 3 (Normal)\r\n";
    saida += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    saida += "This is a multi-part message in MIME format.\r\n";

    QString corpo = m.corpo;
    corpo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    corpo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    saida += "--" + fronteira + "\r\n";
    saida += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    saida += base64EmLinhas(corpo.toUtf8());

    for (const AnexoEmail &a : m.anexos) {
        const QFileInfo info(a.arquivo);
        if (a.arquivo.isEmpty() || !info.isFile())
            return recusar(QStringLiteral("O anexo \"%1\" não existe.").arg(a.arquivo));
        QFile f(a.arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return recusar(QStringLiteral("O anexo \"%1\" não pode ser lido: %2").arg(a.arquivo, f.errorString()));
        const QByteArray dados = f.readAll();
        if (dados.size() != info.size())
            return recusar(QStringLiteral("O anexo \"%1\" não pode ser lido por inteiro.").arg(a.arquivo));
        const QString nome = a.nome.isEmpty() ? info.fileName() : a.nome;
        saida += "--" + fronteira + "\r\n";
        saida += "Content-Type: " + tipoDoArquivo(nome) + parametroNome("name", nome) + "\r\n";
        saida += "Content-Transfer-Encoding: base64\r\n";
        saida += "Content-Disposition: attachment" + parametroNome("filename", nome) + "\r\n\r\n";
        saida += base64EmLinhas(dados);
    }
    saida += "--" + fronteira + "--\r\n";
    return saida;
}

ResultadoEmail enviarEmail(const ServidorSmtp &servidor, const MensagemEmail &mensagem)
{
    using F = ResultadoEmail::Falha;
    if (servidor.host.trimmed().isEmpty())
        return falha(F::Mensagem, QStringLiteral("O servidor de e-mail não está configurado."));
    if (servidor.porta <= 0 || servidor.porta > 65535)
        return falha(F::Mensagem, QStringLiteral("A porta %1 do servidor de e-mail não é válida.").arg(servidor.porta));
    QString erroMensagem;
    const QByteArray dados = montarMensagemMime(mensagem, &erroMensagem);
    if (dados.isEmpty())
        return falha(F::Mensagem, erroMensagem);

    iniciarCurl();
    RaizesConfiaveis raizes;
    QString erroRaizes;
    if (!raizes.carregar(servidor.arquivoRaizes, erroRaizes))
        return falha(F::Tls, erroRaizes);
    Curl c(curl_easy_init());
    if (!c)
        return falha(F::Conexao, QStringLiteral("Falha ao preparar o envio de e-mail."));
    CURL *h = c.get();
    const bool implicito = servidor.porta == 465;
    const bool comSenha = !servidor.usuario.isEmpty();
    QString host = servidor.host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(servidor.porta)
                               .toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // The password travels only inside TLS, unless plain SMTP was allowed.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     long(implicito || (comSenha && !servidor.permitirSemTls) ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    raizes.aplicar(h);
    const QByteArray usuario = servidor.usuario.toUtf8();
    const QByteArray senha = servidor.senha.toUtf8();
    if (comSenha) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
    }
    const QByteArray de = '<' + mensagem.remetente.toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, de.constData());
    curl_slist *lista = nullptr;
    for (const QString &d : mensagem.destinatarios)
        lista = curl_slist_append(lista, ('<' + d.toUtf8() + '>').constData());
    Slist destinatarios(lista);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, lista);
    Leitura leitura{&dados};
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &lerMensagem);
    curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(servidor.tempoConexao.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(servidor.tempoTotal.count()));
    char detalhe[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalhe);

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        ResultadoEmail r;
        r.ok = true;
        return r;
    }
    long resposta = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta);
    const QString causa = QString::fromUtf8(detalhe[0] ? detalhe : curl_easy_strerror(rc)).trimmed();
    const QString onde = QStringLiteral("%1:%2").arg(servidor.host).arg(servidor.porta);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return falha(F::Conexao, QStringLiteral("O servidor de e-mail %1 não foi encontrado (%2).").arg(onde, causa));
    case CURLE_COULDNT_CONNECT:
        return falha(F::Conexao, QStringLiteral("O servidor de e-mail %1 recusou a conexão ou não responde (%2).")
                                     .arg(onde, causa));
    case CURLE_OPERATION_TIMEDOUT:
        return falha(F::Conexao, QStringLiteral("O servidor de e-mail %1 não respondeu a tempo (%2).").arg(onde, causa));
    case CURLE_USE_SSL_FAILED:
        return falha(F::SemTls, QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (STARTTLS); a "
                                               "senha não é enviada sem ela.")
                                    .arg(onde));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return falha(F::Tls, QStringLiteral("A conexão segura com o servidor de e-mail %1 falhou (%2).").arg(onde, causa));
    case CURLE_LOGIN_DENIED:
        return falha(F::Autenticacao, QStringLiteral("O servidor de e-mail %1 recusou o usuário ou a senha (%2).")
                                          .arg(onde, causa));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return falha(F::Conexao, QStringLiteral("A conexão com o servidor de e-mail %1 foi perdida (%2).").arg(onde, causa));
    default:
        return falha(F::Recusa, QStringLiteral("O servidor de e-mail %1 recusou a mensagem (%2%3).")
                                    .arg(onde, resposta ? QStringLiteral("resposta %1: ").arg(resposta) : QString(),
                                         causa));
    }
}
