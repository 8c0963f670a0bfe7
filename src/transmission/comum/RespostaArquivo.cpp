/*
 * Finds the authority's answer inside a reply file and binds it to its message model. The
 * AbrirResposta functions go through abrir to lerElementoResposta, which reads the file, and on to
 * elementoResposta, which tries the XML extraction at each position where a document may begin.
 * Absence is reported as nullopt with a reason until abrir turns it into an XmlError.
 */
#include "transmission/comum/RespostaArquivo.h"

#include "platform/system/TextFile.h"
#include "platform/xml/XmlNode.h"
#include "transmission/soap/RespostaSoap.h"
#include "transmission/webservices/SelecionarWebServices.h"

#include <QList>

namespace {

// Where a document of the file may begin: the start, each XML declaration
// (a detailed reply holds two documents, each behind its own), and the line
// after the request envelope.
QList<qsizetype> inicios(const QByteArray &texto)
{
    QList<qsizetype> r{0};
    // The search starts at 1 because position 0 is already in the list; the -1 of a failed search
    // ends the loop.
    for (qsizetype i = texto.indexOf("<?xml", 1); i > 0; i = texto.indexOf("<?xml", i + 1))
        r << i;
    // Only the first line break counts. This start comes last, so an answer found at a declaration
    // is preferred.
    const qsizetype linha = texto.indexOf('\n');
    if (linha > 0 && linha + 1 < texto.size())
        r << linha + 1;
    return r;
}

// The namespace of the service whose result wrapper holds the answer `nome`.
QString namespaceDoServico(const QString &nome)
{
    // The status service is also the fallback: a name not listed below gets its namespace, so a
    // new kind of answer needs its own branch here.
    Servico servico = Servico::StatusServico;
    if (nome == QLatin1String("retEnvEvento"))
        servico = Servico::RecepcaoEvento;
    else if (nome == QLatin1String("retInutNFe"))
        servico = Servico::Inutilizacao;
    else if (nome == QLatin1String("retEnviNFe") || nome == QLatin1String("nfeResultMsg"))
        servico = Servico::Autorizacao;
    else if (nome == QLatin1String("retConsReciNFe"))
        servico = Servico::RetAutorizacao;
    return QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + nomeServico(servico);
}

template <class T, class I> std::shared_ptr<I> abrir(const QString &caminho, const char *nome)
{
    QString erro;
    const std::optional<QByteArray> elemento = lerElementoResposta(caminho, QLatin1String(nome), &erro);
    // The reason left in `erro` becomes the exception's text, so callers learn whether the file
    // was unreadable or merely lacked the answer.
    if (!elemento)
        throw XmlError(erro);
    return GetDocBinding<T, I>(TXMLDocument::LoadFromXML(*elemento, caminho), nome, NFeNamespace);
}

} // namespace

std::optional<QByteArray> elementoResposta(const QByteArray &texto, const QString &nome)
{
    // Each attempt takes the text from its start to the very end. A start that yields nothing just
    // leads to the next, and the first element found is returned.
    for (const qsizetype inicio : inicios(texto))
        if (std::optional<QByteArray> e =
                ExtrairElementoXml(texto.mid(inicio), nome, QString(), namespaceDoServico(nome)))
            return e;
    return std::nullopt;
}

std::optional<QByteArray> lerElementoResposta(const QString &caminho, const QString &nome, QString *erro)
{
    const std::optional<QByteArray> texto = lerTextoUtf8(caminho);
    if (!texto) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o arquivo de retorno %1.").arg(caminho);
        return std::nullopt;
    }
    if (std::optional<QByteArray> e = elementoResposta(*texto, nome))
        return e;
    if (erro)
        *erro = QStringLiteral("O arquivo de retorno %1 não contém a resposta %2 da SEFAZ.").arg(caminho, nome);
    return std::nullopt;
}

std::shared_ptr<IXMLTRetEnvEvento> AbrirRespostaEvento(const QString &caminho)
{
    return abrir<TXMLTRetEnvEvento, IXMLTRetEnvEvento>(caminho, "retEnvEvento");
}

std::shared_ptr<IXMLTRetInutNFe> AbrirRespostaInutilizacao(const QString &caminho)
{
    return abrir<TXMLTRetInutNFe, IXMLTRetInutNFe>(caminho, "retInutNFe");
}

std::shared_ptr<IXMLTRetConsStatServ> AbrirRespostaStatusServico(const QString &caminho)
{
    return abrir<TXMLTRetConsStatServ, IXMLTRetConsStatServ>(caminho, "retConsStatServ");
}
