#include "messages/Mensagens.h"

namespace {

template<class T, class I>
std::shared_ptr<I> criar(const char *root)
{
    return GetDocBinding<T, I>(TXMLDocument::Create(QStringLiteral("1.0")), root, NFeNamespace);
}

template<class T, class I>
std::shared_ptr<I> abrirResposta(const QString &fileName, const char *root)
{
    XmlRootWrappers wrappers;
    wrappers.soapEnvelope = true;
    return GetDocBinding<T, I>(TXMLDocument::Load(fileName), root, NFeNamespace, wrappers);
}

}  // namespace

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
