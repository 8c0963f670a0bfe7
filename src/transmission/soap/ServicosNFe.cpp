/*
 * Runs the NF-e web-service calls: the functions that take a message return the answer as text,
 * and the Path ones do the same between two files. They all end in chamarServico, which looks up
 * the address, wraps the message, obtains the certificate, posts and extracts the answer. Failures
 * travel in the same text, as "-N ERRO: " and a cause, which causaDaResposta splits again. Whether
 * the last answer was lost is kept in one variable for the whole program, so calls must not
 * overlap.
 */
#include "transmission/soap/ServicosNFe.h"

#include "core/helpers/Texto.h"
#include "platform/net/HttpsPost.h"
#include "platform/net/ProxyConfig.h"
#include "platform/system/TextFile.h"
#include "transmission/soap/CertificadoTransmissao.h"
#include "transmission/soap/EnvelopeSoap.h"
#include "transmission/soap/PostagemAguardada.h"
#include "transmission/soap/RespostaSoap.h"
#include "transmission/webservices/SelecionarWebServices.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QByteArray DeclaracaoXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// causaDaResposta removes this text and PrefixoDetalhe again, so their wording and spaces are part
// of the format.
const QString PrefixoExcecao = QStringLiteral("-1 ERRO: Exception disparada durante transmissão. Mensagem: ");
const QString PrefixoDetalhe = QStringLiteral("Detalhe: ");

// A cause and, on the line below it, the library's or the server's own text.
QString comDetalhe(const QString &causa, const QString &detalhe)
{
    // Folding line breaks into blanks keeps the detail on one line, which is all that
    // causaDaResposta reads of it.
    const QString d = detalhe.simplified();
    return d.isEmpty() ? causa : causa + QStringLiteral("\r\n") + PrefixoDetalhe + d;
}

// Why a response that arrived holds no answer element, in words the user can act on.
QString semResposta(Servico servico, const char *elemento, const RespostaHttp &resposta, QString *detalhe)
{
    // Tests from the emptiest response to the fullest: no content, a SOAP fault, then anything
    // else without the element. Only the fault fills `detalhe`.
    const QString nome = nomeServico(servico);
    if (resposta.corpo.trimmed().isEmpty())
        return QStringLiteral("O serviço %1 respondeu sem conteúdo (resposta vazia, HTTP %2).")
            .arg(nome)
            .arg(resposta.statusHttp);
    const QString falha = MotivoFalhaSoap(resposta.corpo);
    if (!falha.isEmpty()) {
        *detalhe = falha;
        return QStringLiteral("O serviço %1 respondeu com uma falha SOAP (HTTP %2) em vez da resposta %3.")
            .arg(nome)
            .arg(resposta.statusHttp)
            .arg(QLatin1String(elemento));
    }
    return QStringLiteral("A resposta do serviço %1 não contém o elemento %2 (HTTP %3).")
        .arg(nome, QLatin1String(elemento))
        .arg(resposta.statusHttp);
}

// Whether the last call's message went out and its answer was lost (one call at a time).
bool respostaPerdida = false;

// What to look for in one service's response and how to return it.
struct Chamada {
    Servico servico;
    const char *elemento; // answer element sought
    const char *filho;    // a child it must hold (empty: none)
    bool dobrarAcentos;
};

// The authorisation keeps the nfeResultMsg wrapper and demands retEnviNFe in it; the others seek
// their answer element directly. Only the Inutilizacao answer has its accents folded.
Chamada chamada(Servico s)
{
    switch (s) {
    case Servico::Autorizacao:
        return {s, "nfeResultMsg", "retEnviNFe", false};
    case Servico::RetAutorizacao:
        return {s, "retConsReciNFe", "", false};
    case Servico::Inutilizacao:
        return {s, "retInutNFe", "", true};
    case Servico::StatusServico:
        return {s, "retConsStatServ", "", false};
    case Servico::RecepcaoEvento:
        return {s, "retEnvEvento", "", false};
    }
    // The empty name makes ExtrairElementoXml find nothing.
    return {s, "", "", false};
}

// The message without what may not stand inside nfeDadosMsg: a byte-order
// mark, an XML declaration, and line breaks around it.
QByteArray prepararMensagem(QByteArray m)
{
    // The mark goes first, since the test for "<?xml" looks at the very first bytes. Only the ends
    // are trimmed; the inside of the message, which may be signed, is untouched.
    if (m.startsWith("\xEF\xBB\xBF"))
        m.remove(0, 3);
    m = m.trimmed();
    if (m.startsWith("<?xml")) {
        const qsizetype fim = m.indexOf("?>");
        // A declaration that never closes is left in place.
        if (fim >= 0)
            m = m.mid(fim + 2).trimmed();
    }
    return m;
}

double segundosDoAmbiente(const char *variavel, double padrao)
{
    bool ok = false;
    const double v = qEnvironmentVariable(variavel).toDouble(&ok);
    // An unset, non-numeric, zero or negative value gives the default; "0.5" is accepted as half a
    // second.
    return ok && v > 0 ? v : padrao;
}

std::chrono::milliseconds ms(double segundos)
{
    // Fractions of a millisecond are cut off: 1.2345 s becomes 1234 ms.
    return std::chrono::milliseconds(qint64(segundos * 1000.0));
}

QByteArray chamarServico(Servico servico, const QByteArray &mensagem, const EnvioServico &envio)
{
    const int uf = envio.uf;
    const int ambiente = envio.ambiente;
    const int modoTransmissao = envio.modoTransmissao;
    const bool detalhado = envio.detalhado;
    // Cleared before the early returns, so a call that never sends anything does not report the
    // previous call's lost answer.
    respostaPerdida = false;
    ServicosWeb ws;
    const int rc = SelecionarWebServices(uf, ambiente, contingenciaDoModoTransmissao(modoTransmissao), ws);
    if (rc == WsAmbienteDesconhecido)
        return QStringLiteral("-3 ERRO: O ambiente %1 não existe: escolha o ambiente 1 (Produção) ou 2 "
                              "(Homologação) e tente novamente.")
            .arg(ambiente)
            .toUtf8();
    if (rc == WsUfDesconhecida)
        return QStringLiteral("-4 ERRO: A UF de código %1 não tem serviço de NF-e da SEFAZ no ambiente %2: escolha "
                              "a UF em que o emitente está inscrito e tente novamente.")
            .arg(uf)
            .arg(ambiente)
            .toUtf8();
    const EntradaServico &entrada = ws[servico];
    if (entrada.endereco.isEmpty())
        return (PrefixoExcecao + QStringLiteral("O serviço %1 não tem endereço para a UF %2, o ambiente %3 e o modo "
                                                "de transmissão %4.")
                                     .arg(nomeServico(servico))
                                     .arg(uf)
                                     .arg(ambiente)
                                     .arg(modoTransmissao))
            .toUtf8();

    // The request as sent: the envelope and a line break.
    const QByteArray requisicao = MontarEnvelopeSoap(entrada.namespaceServico, prepararMensagem(mensagem)) + "\r\n";

    // Asked for only once the address is known, so the user is not made to choose a certificate
    // for a call that cannot be made.
    QString motivo;
    const std::optional<CertificadoCliente> certificado = PrepararRequisicaoCertificado(&motivo);
    if (!certificado)
        return (PrefixoExcecao + motivo).toUtf8();

    PedidoSoap pedido;
    pedido.url = entrada.endereco;
    pedido.acaoSoap = entrada.acaoSoap;
    pedido.corpo = requisicao;
    pedido.certificado = certificado;
    ProxyHttp proxy;
    // Without a proxy configuration the request keeps its default proxy setting.
    if (LerConfiguracaoProxy(proxy.endereco, proxy.usuario, proxy.senha))
        pedido.proxy = proxy;
    pedido.tempoConexao = ms(tempoLimiteConexaoSegundos());
    pedido.tempoTotal = ms(tempoLimiteTotalSegundos());

    const RespostaHttp resposta = postarAguardando(servico, pedido);
    // The flag counts only for a failed post; it tells a message that may have arrived from one
    // that was not sent.
    respostaPerdida = !resposta.ok && resposta.respostaPerdida;
    if (!resposta.ok)
        return (PrefixoExcecao + comDetalhe(resposta.erro, resposta.detalhe)).toUtf8();

    const Chamada c = chamada(servico);
    const std::optional<QByteArray> elemento =
        ExtrairElementoXml(resposta.corpo, QLatin1String(c.elemento), QLatin1String(c.filho), entrada.namespaceServico);
    if (!elemento) {
        QString detalhe;
        // For the authorisation the message names the missing child retEnviNFe, not the wrapper
        // around it.
        const QString causa = semResposta(servico, *c.filho ? c.filho : c.elemento, resposta, &detalhe);
        // The cause and any detail come first, then the request and the raw response for
        // diagnosis. Without a detail the second line is the envelope, which lacks "Detalhe: " and
        // so is not mistaken for one.
        return (QStringLiteral("-2 ERRO: ") + comDetalhe(causa, detalhe)).toUtf8() + "\r\n" + requisicao +
               resposta.corpo;
    }
    // The full exchange is returned only after the answer was found, so errors look the same in
    // both modes.
    if (detalhado)
        return requisicao + resposta.corpo;
    if (c.dobrarAcentos) {
        const std::optional<QByteArray> dobrado = DobrarTextosXml(*elemento);
        // If the element cannot be rewritten, its raw text is folded instead, markup included.
        return DeclaracaoXml + (dobrado ? *dobrado : RemoverAcentos(QString::fromUtf8(*elemento)).toUtf8());
    }
    return DeclaracaoXml + *elemento;
}

int chamarServicoArquivo(Servico servico, const ArquivosServico &arquivos, const EnvioServico &envio)
{
    const QString &entrada = arquivos.entrada;
    const QString &saida = arquivos.saida;
    CausaFalha semCausa;
    // Callers may pass no place for the cause; a local one then takes the writes, which spares
    // null checks below.
    CausaFalha &c = arquivos.causa ? *arquivos.causa : semCausa;
    c = {};
    // Cleared here too, because the file checks can return before chamarServico runs.
    respostaPerdida = false;
    // The old answer goes first, so that a failure later on cannot leave it to be read as this
    // call's.
    if (QFileInfo::exists(saida) && !QFile::remove(saida)) {
        c.causa = QStringLiteral("Não foi possível apagar o arquivo de retorno anterior %1.").arg(saida);
        return ExcecaoNaGravacao;
    }
    if (!QFileInfo::exists(entrada)) {
        c.causa = QStringLiteral("Arquivo não encontrado: %1.").arg(entrada);
        return ArquivoEntradaInexistente;
    }
    const std::optional<QByteArray> mensagem = lerTextoUtf8(entrada);
    if (!mensagem) {
        c.causa = QStringLiteral("Não foi possível ler o arquivo %1.").arg(entrada);
        return ExcecaoNaGravacao;
    }
    QByteArray texto = chamarServico(servico, *mensagem, envio);
    int codigo = ArquivoRespostaGravado;
    // An error text starts with "-", while a successful one starts with "<" (the declaration or
    // the envelope).
    if (texto.startsWith('-')) {
        codigo = ErroNaTransmissao;
        c = causaDaResposta(QString::fromUtf8(texto));
    } else {
        (void)ConverterParaUtf8ComBom(texto);
    }
    QString erro;
    // Error texts are written to the output file as well, without the byte-order mark. If writing
    // fails, that replaces the earlier cause and code, even though the message may already have
    // been processed.
    if (!writeFileAtomically(saida, comoLinhasCrLf(texto, true), &erro)) {
        c.causa = QStringLiteral("Não foi possível gravar o arquivo de retorno %1.").arg(saida);
        c.detalhe = erro;
        return ExcecaoNaGravacao;
    }
    return codigo;
}

QString comoTexto(const QByteArray &b)
{
    return QString::fromUtf8(b);
}

} // namespace

CausaFalha causaDaResposta(const QString &textoErro)
{
    // Text without this prefix is no error text and gives an empty cause.
    static const QRegularExpression codigo(QStringLiteral("^-[0-9]+ ERRO: "));
    const QRegularExpressionMatch m = codigo.match(textoErro);
    if (!m.hasMatch())
        return {};
    const QStringList linhas = textoErro.mid(m.capturedLength()).split(QStringLiteral("\r\n"));
    CausaFalha c;
    c.causa = linhas.first().trimmed();
    // The rest of PrefixoExcecao after "-1 ERRO: " (9 characters, as for any one-digit code). Thus
    // "-1 ERRO: Exception disparada durante transmissão. Mensagem: Sem rede", followed by a line
    // "Detalhe: timeout", gives cause "Sem rede" and detail "timeout".
    const QString excecao = PrefixoExcecao.mid(m.capturedLength());
    if (c.causa.startsWith(excecao))
        c.causa = c.causa.mid(excecao.size()).trimmed();
    if (linhas.size() > 1 && linhas[1].startsWith(PrefixoDetalhe))
        c.detalhe = linhas[1].mid(PrefixoDetalhe.size()).trimmed();
    return c;
}

bool ultimaRespostaPerdida()
{
    // Valid until the next call starts, which clears it; read it right after the call in question.
    return respostaPerdida;
}

double tempoLimiteConexaoSegundos()
{
    // Read from the environment at each call, so a change applies to the next post; 20 seconds by
    // default.
    return segundosDoAmbiente("VO_WS_TEMPO_CONEXAO", 20);
}

double tempoLimiteTotalSegundos()
{
    return segundosDoAmbiente("VO_WS_TEMPO_TOTAL", 120);
}

QString fncNFeAutorizacao(const QByteArray &mensagem, const EnvioServico &envio)
{
    // A failure is not signalled apart: the caller must look for the "-N ERRO: " prefix in the
    // text.
    return comoTexto(chamarServico(Servico::Autorizacao, mensagem, envio));
}

QString fncNfeRetAutorizacao(const QByteArray &mensagem, const EnvioServico &envio)
{
    return comoTexto(chamarServico(Servico::RetAutorizacao, mensagem, envio));
}

QString fncNFeInutilizacao(const QByteArray &mensagem, const EnvioServico &envio)
{
    return comoTexto(chamarServico(Servico::Inutilizacao, mensagem, envio));
}

QString fncNFeStatusServico(const QByteArray &mensagem, const EnvioServico &envio)
{
    return comoTexto(chamarServico(Servico::StatusServico, mensagem, envio));
}

QString fncNFeRecepcaoEvento(const QByteArray &mensagem, const EnvioServico &envio)
{
    return comoTexto(chamarServico(Servico::RecepcaoEvento, mensagem, envio));
}

int fncNFeAutorizacaoPath(const ArquivosServico &arquivos, const EnvioServico &envio)
{
    // The Path functions return a status code; the cause goes to `arquivos.causa` when given.
    return chamarServicoArquivo(Servico::Autorizacao, arquivos, envio);
}

int fncNfeRetAutorizacaoPath(const ArquivosServico &arquivos, const EnvioServico &envio)
{
    return chamarServicoArquivo(Servico::RetAutorizacao, arquivos, envio);
}

int fncNFeInutilizacaoPath(const ArquivosServico &arquivos, const EnvioServico &envio)
{
    return chamarServicoArquivo(Servico::Inutilizacao, arquivos, envio);
}

int fncNFeStatusServicoPath(const ArquivosServico &arquivos, const EnvioServico &envio)
{
    return chamarServicoArquivo(Servico::StatusServico, arquivos, envio);
}

int fncNFeRecepcaoEventoPath(const ArquivosServico &arquivos, const EnvioServico &envio)
{
    return chamarServicoArquivo(Servico::RecepcaoEvento, arquivos, envio);
}
