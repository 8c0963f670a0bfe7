/*
 * Sends one e-mail over SMTP through libcurl and reports the outcome as a kind of failure plus
 * text for the user. The message is first checked and built as a list of parts, text or open
 * attachment files, with its exact size summed on the way; this happens before any connection.
 * During the transfer curl pulls the bytes through a read callback, so attachments are encoded
 * block by block, while a debug callback records what the server answers. Afterwards curl's code,
 * the recorded answers and the count of bytes sent together decide the result. Reading uses up a
 * built message, so each send builds its own.
 */
#include "platform/net/EnvioEmail.h"

#include "platform/net/CurlComum.h"
#include "platform/net/HttpsPost.h"
#include "platform/system/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <utility>

using namespace curlcomum;

namespace {

// Accepts one '@' with text on both sides and no spaces, brackets, commas or quotes, so the
// address can go between '<' and '>' in headers and envelope without escaping. A domain without a
// dot, as in a@servidor, passes.
bool enderecoValido(const QString &e)
{
    static const QRegularExpression forma(QStringLiteral("^[^@\\s<>(),;:\"\\[\\]\\\\]+@[^@\\s<>(),;:\"\\[\\]\\\\]+$"));
    for (const QChar ch : e)
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x7f) // plain ASCII only: no SMTPUTF8
            return false;
    // In this pattern '$' also matches before a final line feed; the loop above has already
    // refused control characters, so none gets through here.
    return forma.match(e).hasMatch();
}

// True for an empty text. A tab counts as not printable, so a text holding one takes the encoded
// path in the callers.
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
    // A line break left in the text would end the header and let the rest be read as another
    // header, so both characters become spaces.
    texto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (asciiImprimivel(texto))
        return texto.toLatin1();
    QByteArray saida;
    QByteArray pedaco;
    // Writes the collected bytes as one encoded word. Words after the first go on a folded line;
    // readers drop the white space between adjacent encoded words, so the text joins up again
    // without a gap. With nothing collected it does nothing, which makes the closing call
    // harmless.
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
        // Both halves of a surrogate pair are converted together: a half converted alone has no
        // valid UTF-8 form and the character would be lost.
        if (texto[i].isHighSurrogate() && i + 1 < texto.size())
            ch += texto[++i];
        const QByteArray bytes = ch.toUtf8();
        // 45 bytes give 60 base64 characters, and the 12 of the wrapping make 72. With 46 bytes
        // base64 would need 64, making 76, over the limit of 75. Testing before the append keeps a
        // character's bytes in one word.
        if (pedaco.size() + bytes.size() > 45)
            fechar();
        pedaco += bytes;
    }
    fechar();
    return saida;
}

// Encoded words are not recognised inside quotes, so they are returned bare, while an ASCII name
// is quoted so that commas or dots in it do not break the address list.
QByteArray nomeExibido(const QString &nome)
{
    const QByteArray t = textoCabecalho(nome);
    if (t.startsWith("=?"))
        return t;
    QByteArray aspas = t;
    // Backslashes are doubled first; in the other order the ones added before the quotes would be
    // doubled too. Ana "X" becomes "Ana \"X\"".
    aspas.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + aspas + '"';
}

// The last line also ends in CRLF, so a boundary can follow directly. Empty input gives empty
// output. Any change to this layout must be repeated in tamanhoBase64EmLinhas, which predicts its
// length.
QByteArray base64EmLinhas(const QByteArray &dados)
{
    const QByteArray b64 = dados.toBase64();
    QByteArray saida;
    // Two bytes for each full line and two for a last short one: 100 characters reserve 104, just
    // what lines of 76 and 24 take.
    saida.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    // Appended in place: a large attachment has millions of lines.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        saida.append(b64.constData() + i, std::min<qsizetype>(76, b64.size() - i));
        saida.append("\r\n", 2);
    }
    return saida;
}

// Goes by the last suffix of the name, whatever its case, and not by the contents: nota.XML gives
// application/xml.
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
    // Characters that would need escaping inside the quotes are removed, not escaped, so the
    // quoted form below can take the name as it is.
    QString limpo = nome;
    limpo.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    if (asciiImprimivel(limpo))
        return QByteArray("; ") + parametro + "=\"" + limpo.toLatin1() + '"';
    // The name's UTF-8 bytes are percent-encoded: ação.pdf becomes a%C3%A7%C3%A3o.pdf.
    return QByteArray("; ") + parametro + "*=UTF-8''" + QUrl::toPercentEncoding(limpo);
}

// Day and month names come from the C locale because the header requires English ones, whatever
// the user's language.
QByteArray dataRfc5322(const QDateTime &momento)
{
    // In minutes, negative west of UTC. The sign is written apart and the digits use the absolute
    // value: -12600 seconds is -210 minutes, written -0330.
    const int desvio = momento.offsetFromUtc() / 60;
    const QString zona = QStringLiteral("%1%2%3")
                             .arg(desvio < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(desvio) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(desvio) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(momento, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zona).toLatin1();
}

// The bytes of an attachment read at once: whole lines of base64 (57 bytes
// make one line of 76 characters).
constexpr qint64 BlocoAnexo = 57 * 1024;

// The length base64EmLinhas would give, found without reading the file. For 100 bytes: 4 * 34 =
// 136 characters on 2 lines, so 140 with the line ends; 0 bytes give 0. It must match exactly,
// since the total is announced to curl before the data is read.
qint64 tamanhoBase64EmLinhas(qint64 bytes)
{
    const qint64 caracteres = 4 * ((bytes + 2) / 3);
    return caracteres + 2 * ((caracteres + 75) / 76);
}

// Read callback for curl. Returning 0 ends the upload; an error aborts it, and curl then reports
// CURLE_ABORTED_BY_CALLBACK while the reason waits in the message's erro().
size_t lerMensagem(char *destino, size_t tamanho, size_t quantidade, void *usuario)
{
    auto *m = static_cast<MensagemMime *>(usuario);
    const qint64 n = m->ler(destino, qint64(tamanho * quantidade));
    return n < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(n);
}

// The server's answers as curl reads them: the last refusal (a 4xx or 5xx
// answer, its lines joined) is kept.
struct RespostasServidor {
    QByteArray linhas; // of the answer being read (a multi-line one)
    // Starts with the three-digit code, whose first digit tells a temporary refusal from a lasting
    // one.
    QString recusa;
    bool aceitouDados = false; // the server answered DATA with 354: the message follows
};

// Joins the lines of an answer and judges it at its last one. "550-No such" followed by "550 user
// here" is kept as "550 No such user here". It returns 0 on every path, as curl requires of a
// debug callback.
int aoDepurar(CURL *, curl_infotype tipo, char *dados, size_t tamanho, void *usuario)
{
    if (tipo != CURLINFO_HEADER_IN)
        return 0;
    auto *r = static_cast<RespostasServidor *>(usuario);
    const QByteArray linha = QByteArray(dados, qsizetype(tamanho)).trimmed();
    if (linha.size() < 3)
        return 0;
    // A hyphen after the code announces more lines. A bare code such as "250" is a final line with
    // empty text.
    const bool continua = linha.size() > 3 && linha[3] == '-';
    const QByteArray texto = linha.mid(4).trimmed();
    if (r->linhas.isEmpty())
        r->linhas = linha.left(3) + (texto.isEmpty() ? QByteArray() : ' ' + texto);
    else if (!texto.isEmpty())
        r->linhas += ' ' + texto;
    if (continua)
        return 0;
    if (r->linhas.startsWith("354"))
        r->aceitouDados = true;
    // A success wipes an earlier refusal, so one that curl recovered from, such as a refused EHLO
    // followed by an accepted HELO, is not blamed for a later failure.
    if (r->linhas.startsWith('4') || r->linhas.startsWith('5'))
        r->recusa = QString::fromUtf8(r->linhas.left(300)).simplified();
    else if (!r->linhas.startsWith("221")) // a later success; the answer to QUIT says nothing
        r->recusa.clear();
    r->linhas.clear();
    return 0;
}

// Asked by curl about once a second (more often while bytes move), also
// while it waits for the server's answers: a cancel stops the transfer.
int aoProgredir(void *cancelar, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(cancelar)->load() ? 1 : 0;
}

// Closes the transfer's connection without a word to the server.
void fecharConexao(CURL *h)
{
    // The socket is shut down and not closed, because curl still owns the descriptor and closes it
    // itself. CURL_SOCKET_BAD means there is no live connection to stop.
    curl_socket_t s = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &s) == CURLE_OK && s != CURL_SOCKET_BAD)
        ::shutdown(s, SHUT_RDWR);
}

ResultadoEmail falha(ResultadoEmail::Falha tipo, const QString &erro, const QString &detalhe = {})
{
    ResultadoEmail r;
    r.falha = tipo;
    r.erro = erro;
    r.detalhe = detalhe;
    return r;
}

} // namespace

// Splits at commas and semicolons, trims, and drops empty pieces: "a@x; ,b@y" gives two addresses.
// Their form is not checked here and duplicates stay; montar does the checking.
QStringList enderecosDaLista(const QString &lista)
{
    QStringList enderecos;
    for (const QString &p : lista.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!p.trimmed().isEmpty())
            enderecos << p.trimmed();
    return enderecos;
}

// A part is an attachment when arquivo is set and text otherwise. The two counters are in raw file
// bytes, before base64.
struct MensagemMime::Parte {
    QByteArray texto;               // headers, body, boundaries
    std::unique_ptr<QFile> arquivo; // or an attachment, read as it goes
    qint64 tamanhoArquivo = 0;
    qint64 lidos = 0;
};

// Defined after Parte because destroying the list of parts needs the complete type.
MensagemMime::~MensagemMime() = default;

// Returns null with the reason in erro, if given, at the first thing that does not hold.
// Attachments are opened here and stay open, so an unreadable one is reported before the server is
// contacted.
std::unique_ptr<MensagemMime> MensagemMime::montar(const MensagemEmail &m, QString *erro)
{
    const auto recusar = [&](const QString &motivo) {
        if (erro)
            *erro = motivo;
        return std::unique_ptr<MensagemMime>();
    };
    if (!enderecoValido(m.remetente))
        return recusar(QStringLiteral("O endereço do remetente \"%1\" não é um endereço de e-mail.").arg(m.remetente));
    if (m.destinatarios.isEmpty())
        return recusar(QStringLiteral("A mensagem não tem destinatário."));
    // One bad address refuses the whole message, so it is not sent to just some of the recipients.
    for (const QString &d : m.destinatarios)
        if (!enderecoValido(d))
            return recusar(QStringLiteral("O endereço do destinatário \"%1\" não é um endereço de e-mail.").arg(d));

    std::unique_ptr<MensagemMime> mime(new MensagemMime);
    // Adds to the last text part, or starts a new one at the beginning and after an attachment.
    // Text appended to an attachment part would count in the size but not be sent, because
    // encherPendente reads just the file of such a part.
    const auto texto = [&](const QByteArray &bytes) {
        if (mime->m_partes.empty() || mime->m_partes.back().arquivo)
            mime->m_partes.emplace_back();
        mime->m_partes.back().texto += bytes;
        mime->m_tamanho += bytes.size();
    };

    // The body and attachments are base64, whose alphabet has no underscore, so the boundary
    // cannot occur inside them.
    const QByteArray fronteira = "=_VO_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray saida;
    // The conversion to Latin-1 loses nothing, as the addresses were checked to be plain ASCII.
    saida += "From: " + (m.nomeRemetente.trimmed().isEmpty() ? QByteArray() : nomeExibido(m.nomeRemetente) + ' ') +
             '<' + m.remetente.toLatin1() + ">\r\n";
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
    // All line ends are first reduced to LF and then expanded to CRLF; expanding directly would
    // turn an existing CRLF into CR CR LF.
    corpo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    corpo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    saida += "--" + fronteira + "\r\n";
    saida += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // Base64 keeps the lines short and in ASCII however long the user's paragraphs are.
    saida += base64EmLinhas(corpo.toUtf8());
    texto(saida);

    for (const AnexoEmail &a : m.anexos) {
        const QFileInfo info(a.arquivo);
        // A folder exists but is not a file, so it is refused with the same text as a missing one.
        if (a.arquivo.isEmpty() || !info.isFile())
            return recusar(QStringLiteral("O anexo \"%1\" não existe.").arg(a.arquivo));
        auto arquivo = std::make_unique<QFile>(a.arquivo);
        if (!arquivo->open(QIODevice::ReadOnly))
            return recusar(
                QStringLiteral("O anexo \"%1\" não pode ser lido: %2").arg(a.arquivo, arquivo->errorString()));
        const QString nome = a.nome.isEmpty() ? info.fileName() : a.nome;
        QByteArray cabecalho = "--" + fronteira + "\r\n";
        cabecalho += "Content-Type: " + tipoDoArquivo(nome) + parametroNome("name", nome) + "\r\n";
        cabecalho += "Content-Transfer-Encoding: base64\r\n";
        cabecalho += "Content-Disposition: attachment" + parametroNome("filename", nome) + "\r\n\r\n";
        texto(cabecalho);
        Parte parte;
        // The size is taken before the file pointer is moved away, and it stays the amount to send
        // even if the file grows later.
        parte.tamanhoArquivo = arquivo->size();
        parte.arquivo = std::move(arquivo);
        mime->m_tamanho += tamanhoBase64EmLinhas(parte.tamanhoArquivo);
        mime->m_partes.push_back(std::move(parte));
    }
    texto("--" + fronteira + "--\r\n");
    return mime;
}

// Loads the next piece of the message. True with m_pendente empty means the message has ended;
// false means an attachment gave fewer bytes than expected. ler calls it once the previous piece
// is used up, since that piece is discarded here.
bool MensagemMime::encherPendente()
{
    m_pendente.clear();
    m_posicao = 0;
    while (m_atual < m_partes.size()) {
        Parte &p = m_partes[m_atual];
        if (!p.arquivo) {
            // The text is moved out of its part, so it is not held twice; this is one reason the
            // message can be read just once.
            m_pendente = std::exchange(p.texto, QByteArray());
            ++m_atual;
            return true;
        }
        // Goes on to the next part instead of returning, because an empty piece would be taken for
        // the end of the message. An empty attachment comes straight here.
        if (p.lidos >= p.tamanhoArquivo) {
            p.arquivo.reset();
            ++m_atual;
            continue;
        }
        // Blocks before the last are multiples of 57 bytes, so base64 padding and a short line can
        // appear only at the file's end. A file of 100000 bytes is read as 58368 and then 41632.
        const qint64 pedir = std::min(BlocoAnexo, p.tamanhoArquivo - p.lidos);
        const QByteArray bloco = p.arquivo->read(pedir);
        // The file shrank or failed after montar measured it. The announced size can no longer be
        // met, so the transfer has to stop.
        if (bloco.size() != pedir) {
            m_erro = QStringLiteral("O anexo \"%1\" não pode ser lido por inteiro.").arg(p.arquivo->fileName());
            return false;
        }
        p.lidos += pedir;
        m_pendente = base64EmLinhas(bloco);
        return true;
    }
    return true;
}

// Fills the buffer from as many pieces as it takes, and returns less than maximo only at the end
// of the message. A failure returns -1 even if this call had already copied some bytes.
qint64 MensagemMime::ler(char *destino, qint64 maximo)
{
    qint64 copiados = 0;
    while (copiados < maximo) {
        if (m_posicao >= m_pendente.size()) {
            if (!encherPendente())
                return -1;
            if (m_pendente.isEmpty())
                break;
        }
        const qint64 n = std::min<qint64>(maximo - copiados, m_pendente.size() - m_posicao);
        std::memcpy(destino + copiados, m_pendente.constData() + m_posicao, size_t(n));
        m_posicao += n;
        copiados += n;
    }
    return copiados;
}

// Builds the message and throws it away, so it applies the same rules as a real send. Attachments
// are opened but their contents are not read.
bool conferirMensagem(const MensagemEmail &mensagem, QString *erro)
{
    return MensagemMime::montar(mensagem, erro) != nullptr;
}

// Blocks until the transfer ends. A null cancelar means it cannot be cancelled. After a failure
// the tests run from the most specific cause to the general codes, and their order matters, since
// one curl code can stand for several situations.
ResultadoEmail enviarEmail(const ServidorSmtp &servidor, const MensagemEmail &mensagem,
                           const std::atomic<bool> *cancelar)
{
    using F = ResultadoEmail::Falha;
    if (servidor.host.trimmed().isEmpty())
        return falha(F::Mensagem, QStringLiteral("O servidor de e-mail não está configurado."));
    if (servidor.porta <= 0 || servidor.porta > 65535)
        return falha(F::Mensagem, QStringLiteral("A porta %1 do servidor de e-mail não é válida.").arg(servidor.porta));
    QString erroMensagem;
    const std::unique_ptr<MensagemMime> mime = MensagemMime::montar(mensagem, &erroMensagem);
    if (!mime)
        return falha(F::Mensagem, erroMensagem);

    iniciarCurl();
    // Declared before the curl handle and so destroyed after it: aplicar gives curl this object's
    // address for the TLS callback.
    RaizesConfiaveis raizes;
    QString erroRaizes;
    if (!raizes.carregar(servidor.arquivoRaizes, erroRaizes))
        return falha(F::Tls, erroRaizes);
    Curl c(curl_easy_init());
    if (!c)
        return falha(F::Conexao, QStringLiteral("Falha ao preparar o envio de e-mail."));
    CURL *h = c.get();
    // Port 465 speaks TLS from the first byte; on other ports the connection starts plain and is
    // upgraded with STARTTLS.
    const bool implicito = servidor.porta == 465;
    // With a password and without permitirSemTls, TLS is demanded, and a server lacking STARTTLS
    // ends the transfer before the login. Without a password, TLS is tried and the sending goes on
    // in plain text if it is not offered.
    const bool comSenha = !servidor.usuario.isEmpty();
    QString host = servidor.host.trimmed();
    // An IPv6 address needs brackets, or its colons could not be told from the one before the
    // port: ::1 becomes [::1].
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
    // curl keeps a pointer to this list without copying it, so the owner must live through
    // curl_easy_perform. The strings inside were copied by curl_slist_append.
    Slist destinatarios(lista);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, lista);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &lerMensagem);
    curl_easy_setopt(h, CURLOPT_READDATA, mime.get());
    // The same total serves later to judge whether the whole message went out.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(mime->tamanho()));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(servidor.tempoConexao.count()));
    // The answer limit set next takes whole seconds, so it is rounded up and kept at 1 or more:
    // 1500 ms gives 2.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(servidor.tempoTotal.count()));
    // Also the wait for an answer while the connection is being closed (QUIT)
    // stays within the total.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     std::max(1L, long((servidor.tempoTotal.count() + 999) / 1000)));
    // Starts empty so that textoCurl falls back on the code's own text when curl writes nothing
    // here.
    char detalhe[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalhe);
    RespostasServidor respostas;
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &aoDepurar);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &respostas);
    // curl calls the debug function only in verbose mode; without this line no answer would be
    // recorded.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    if (cancelar) {
        // Progress calls are off by default, and aoProgredir would not run without this.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &aoProgredir);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, cancelar);
    }

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        ResultadoEmail r;
        r.ok = true;
        return r;
    }
    // The connection is of no further use: closed at once, without waiting
    // for the server to answer a QUIT.
    fecharConexao(h);
    const QString causa = textoCurl(rc, detalhe);
    const QString onde = QStringLiteral("%1:%2").arg(servidor.host).arg(servidor.porta);
    // A failed attachment read and a user's cancel share this code, so the read error is looked at
    // first.
    if (rc == CURLE_ABORTED_BY_CALLBACK && !mime->erro().isEmpty())
        return falha(F::Mensagem, mime->erro());
    // A refusal in words of the server: its code and text.
    if (!respostas.recusa.isEmpty() && rc != CURLE_LOGIN_DENIED && rc != CURLE_USE_SSL_FAILED) {
        // A 452 asks the user to try later; a 550 asks for corrections. Refused logins and missing
        // TLS skip this block because the switch below has more precise advice for them.
        const bool temporaria = respostas.recusa.startsWith(QLatin1Char('4'));
        return falha(F::Recusa,
                     temporaria
                         ? QStringLiteral("O servidor de e-mail recusou a mensagem por enquanto: tente novamente "
                                          "mais tarde.")
                         : QStringLiteral("O servidor de e-mail recusou a mensagem: confira os endereços do "
                                          "destinatário e o tamanho dos anexos."),
                     respostas.recusa);
    }
    // The whole message went out after the server's 354, and then no answer
    // came (silence, a dropped connection, or the user gave up waiting): the
    // server may have delivered it.
    curl_off_t enviados = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviados);
    // The 354 alone is not enough, since the connection may drop halfway through the data; both
    // signs are needed.
    const bool mensagemFoiToda = respostas.aceitouDados && qint64(enviados) >= mime->tamanho();
    // Tested before the cancel and the switch, whose texts say the e-mail was not sent. Here that
    // is unknown, and sending again could deliver it twice.
    if (mensagemFoiToda &&
        (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR ||
         rc == CURLE_GOT_NOTHING || rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_WEIRD_SERVER_REPLY))
        return falha(F::SemConfirmacao,
                     QStringLiteral("O e-mail pode ter sido entregue; o servidor recebeu a mensagem mas não "
                                    "confirmou: verifique antes de enviar de novo (servidor de e-mail %1).")
                         .arg(onde),
                     causa);
    if (rc == CURLE_ABORTED_BY_CALLBACK && cancelar && cancelar->load())
        return falha(F::Cancelado, QStringLiteral("O envio foi cancelado antes de a mensagem chegar ao servidor."));
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return falha(F::Conexao,
                     QStringLiteral("O servidor de e-mail %1 não foi encontrado: o e-mail não foi enviado. Confira o "
                                    "nome do servidor nas configurações e a conexão com a internet.")
                         .arg(onde),
                     causa);
    case CURLE_COULDNT_CONNECT:
        return falha(F::Conexao,
                     QStringLiteral("O servidor de e-mail %1 recusou a conexão ou não responde: o e-mail não foi "
                                    "enviado. Confira o servidor e a porta de e-mail nas configurações e a conexão "
                                    "com a internet.")
                         .arg(onde),
                     causa);
    case CURLE_OPERATION_TIMEDOUT:
        return falha(F::Conexao,
                     QStringLiteral("O servidor de e-mail %1 não respondeu a tempo: o e-mail não foi enviado. "
                                    "Verifique a conexão com a internet e o servidor e a porta de e-mail nas "
                                    "configurações, e tente novamente.")
                         .arg(onde),
                     causa);
    // Arises when TLS was demanded and the server did not offer it.
    case CURLE_USE_SSL_FAILED:
        return falha(F::SemTls,
                     QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (STARTTLS); a senha não é "
                                    "enviada sem ela: o e-mail não foi enviado. Use a porta do servidor que aceita "
                                    "conexão segura (465 ou 587).")
                         .arg(onde),
                     causa);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return falha(F::Tls,
                     QStringLiteral("A conexão segura com o servidor de e-mail %1 falhou: o e-mail não foi enviado. "
                                    "Confira o nome do servidor nas configurações e o arquivo %2 de certificados raiz "
                                    "ao lado do programa.")
                         .arg(onde, QString::fromLatin1(NomeArquivoRaizesExtras)),
                     causa);
    case CURLE_LOGIN_DENIED:
        return falha(F::Autenticacao,
                     QStringLiteral("O servidor de e-mail %1 recusou o usuário ou a senha: o e-mail não foi enviado. "
                                    "Confira o usuário e a senha de e-mail nas configurações.")
                         .arg(onde),
                     causa);
    // The same codes as in the unconfirmed case above, but here the message had not gone out
    // whole.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return falha(F::Conexao,
                     QStringLiteral("A conexão com o servidor de e-mail %1 foi perdida: o e-mail não foi enviado. "
                                    "Verifique a conexão com a internet e tente novamente.")
                         .arg(onde),
                     causa);
    // No refusal was recorded when this is reached, so the detail is curl's own text.
    default:
        return falha(F::Recusa,
                     QStringLiteral("O envio pelo servidor de e-mail %1 falhou: o e-mail não foi enviado. Confira as "
                                    "configurações de e-mail e tente novamente.")
                         .arg(onde),
                     causa);
    }
}
