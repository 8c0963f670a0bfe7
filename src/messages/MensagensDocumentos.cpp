#include "messages/Mensagens.h"

namespace {

template <class T, class I> std::shared_ptr<I> criar(const char *root)
{
    return GetDocBinding<T, I>(TXMLDocument::Create(QStringLiteral("1.0")), root, NFeNamespace);
}

// The result wrapper of each service (SOAP 1.2, layout 4.00); the event
// service of the previous layout answered in its own wrapper, which replies
// kept from then still carry.
const std::vector<XmlElementName> &involucrosDaResposta(const char *root)
{
    static const std::vector<XmlElementName> status{
        {"nfeResultMsg", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"}};
    static const std::vector<XmlElementName> autorizacao{
        {"nfeResultMsg", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4"}};
    static const std::vector<XmlElementName> recibo{
        {"nfeResultMsg", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4"}};
    static const std::vector<XmlElementName> inutilizacao{
        {"nfeResultMsg", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4"}};
    static const std::vector<XmlElementName> evento{
        {"nfeResultMsg", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4"},
        {"nfeRecepcaoEventoResult", "http://www.portalfiscal.inf.br/nfe/wsdl/RecepcaoEvento"}};
    static const std::vector<XmlElementName> nenhum;
    const QByteArray nome(root);
    if (nome == "retConsStatServ")
        return status;
    if (nome == "retEnviNFe")
        return autorizacao;
    if (nome == "retConsReciNFe")
        return recibo;
    if (nome == "retInutNFe")
        return inutilizacao;
    if (nome == "retEnvEvento")
        return evento;
    return nenhum;
}

template <class T, class I> std::shared_ptr<I> abrirResposta(const QString &fileName, const char *root)
{
    XmlRootWrappers wrappers;
    wrappers.soapEnvelope = true;
    wrappers.resultWrappers = involucrosDaResposta(root);
    return GetDocBinding<T, I>(TXMLDocument::Load(fileName), root, NFeNamespace, wrappers);
}

} // namespace

std::shared_ptr<IXMLTConsStatServ> CriarDocumentoConsStatServ()
{
    return criar<TXMLTConsStatServ, IXMLTConsStatServ>("consStatServ");
}

std::shared_ptr<IXMLTConsReciNFe> CriarDocumentoConsReciNFe()
{
    return criar<TXMLTConsReciNFe, IXMLTConsReciNFe>("consReciNFe");
}

std::shared_ptr<IXMLTInutNFe> CriarDocumentoInutNFe()
{
    return criar<TXMLTInutNFe, IXMLTInutNFe>("inutNFe");
}

std::shared_ptr<IXMLTEvento_Canc> CriarDocumentoEventoCancNFe()
{
    return criar<TXMLTEvento_Canc, IXMLTEvento_Canc>("evento");
}

std::shared_ptr<IXMLTEvento> CriarDocumentoEventoCCe()
{
    return criar<TXMLTEvento, IXMLTEvento>("evento");
}

std::shared_ptr<IXMLTRetConsStatServ> AbrirDocumentoRetConsStatServ(const QString &fileName)
{
    return abrirResposta<TXMLTRetConsStatServ, IXMLTRetConsStatServ>(fileName, "retConsStatServ");
}

std::shared_ptr<IXMLTRetEnviNFe> AbrirDocumentoRetEnviNFe(const QString &fileName)
{
    return abrirResposta<TXMLTRetEnviNFe, IXMLTRetEnviNFe>(fileName, "retEnviNFe");
}

std::shared_ptr<IXMLTRetConsReciNFe> AbrirDocumentoRetConsReciNFe(const QString &fileName)
{
    return abrirResposta<TXMLTRetConsReciNFe, IXMLTRetConsReciNFe>(fileName, "retConsReciNFe");
}

std::shared_ptr<IXMLTRetInutNFe> AbrirDocumentoRetInutNFe(const QString &fileName)
{
    return abrirResposta<TXMLTRetInutNFe, IXMLTRetInutNFe>(fileName, "retInutNFe");
}

std::shared_ptr<IXMLTRetEnvEvento> AbrirDocumentoRetEnvEvento(const QString &fileName)
{
    return abrirResposta<TXMLTRetEnvEvento, IXMLTRetEnvEvento>(fileName, "retEnvEvento");
}
