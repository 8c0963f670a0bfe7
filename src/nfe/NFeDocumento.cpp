#include "nfe/NFe.h"

std::shared_ptr<IXMLTNFe> AbrirDocumentoNFe(const QString &fileName)
{
    XmlRootWrappers wrappers;
    wrappers.parentElement = "nfeProc";
    return GetDocBinding<TXMLTNFe, IXMLTNFe>(TXMLDocument::Load(fileName), "NFe", NFeNamespace, wrappers);
}

std::shared_ptr<IXMLTNFe> CriarDocumentoNFe()
{
    return GetDocBinding<TXMLTNFe, IXMLTNFe>(TXMLDocument::Create(QStringLiteral("1.0")), "NFe", NFeNamespace);
}
