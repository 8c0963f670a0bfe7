#pragma once

// The web-service message models: the requests the program builds (status,
// receipt query, number voiding, cancellation and correction-letter events)
// and the replies it reads, declared from the table files in
// messages/tables/ (see "Document models" in docs/ARCHITECTURE.md). Each
// document unit is a C++ namespace; names that only one unit has are also
// available without it. The XML-signature types come with nfe/NFe.h.

#include "nfe/NFe.h"

#include <QString>
#include <memory>

#define VO_TABLE_LIST "messages_tables.inc"
#include "platform/xml/binding/Declarations.inc"
#undef VO_TABLE_LIST

using CCe_v100::IXMLTEvento;
using CCe_v100::TXMLTEvento;
using consReciNFe_v400::IXMLTConsReciNFe;
using consReciNFe_v400::TXMLTConsReciNFe;
using consStatServ_v400::IXMLTConsStatServ;
using consStatServ_v400::TXMLTConsStatServ;
using eventoCancNFe_v100::IXMLTEvento_Canc;
using eventoCancNFe_v100::TXMLTEvento_Canc;
using inutNFe_v400::IXMLTInutNFe;
using inutNFe_v400::TXMLTInutNFe;
using retConsReciNFe_v400::IXMLTProtNFeList;
using retConsReciNFe_v400::IXMLTRetConsReciNFe;
using retConsReciNFe_v400::TXMLTProtNFeList;
using retConsReciNFe_v400::TXMLTRetConsReciNFe;
using retConsStatServ_v400::IXMLTRetConsStatServ;
using retConsStatServ_v400::TXMLTRetConsStatServ;
using retEnvEvento_v100::IXMLTRetEnvEvento;
using retEnvEvento_v100::IXMLTRetEvento;
using retEnvEvento_v100::IXMLTRetEventoList;
using retEnvEvento_v100::TXMLTRetEnvEvento;
using retEnvEvento_v100::TXMLTRetEvento;
using retEnvEvento_v100::TXMLTRetEventoList;
using retEnviNFe_v400::IXMLInfRec;
using retEnviNFe_v400::IXMLTRetEnviNFe;
using retEnviNFe_v400::TXMLInfRec;
using retEnviNFe_v400::TXMLTRetEnviNFe;
using retInutNFe_v400::IXMLTRetInutNFe;
using retInutNFe_v400::TXMLTRetInutNFe;

// Requests: a new empty document (XML version "1.0", no encoding until the
// caller sets one) whose root, in the NF-e namespace, declares that namespace
// as its default one.
std::shared_ptr<IXMLTConsStatServ> CriarDocumentoConsStatServ();
std::shared_ptr<IXMLTConsReciNFe> CriarDocumentoConsReciNFe();
std::shared_ptr<IXMLTInutNFe> CriarDocumentoInutNFe();
std::shared_ptr<IXMLTEvento_Canc> CriarDocumentoEventoCancNFe();
std::shared_ptr<IXMLTEvento> CriarDocumentoEventoCCe();

// Replies: load the file and return its reply element. The element may be the
// document's root, the child of the service's result wrapper `nfeResultMsg`
// (in that service's namespace), or stand in the Body of a SOAP 1.1 or 1.2
// envelope as its child or inside that wrapper (as the services send it);
// names and namespaces match exactly. A file holding anything else, e.g. the
// request envelope followed by the response, a DOCTYPE, or the reply element
// twice, is refused. Throws XmlError on a missing, unreadable, oversized or
// malformed file, or when the reply element is not there in the NF-e
// namespace (the message names the expected and the found root element).
std::shared_ptr<IXMLTRetConsStatServ> AbrirDocumentoRetConsStatServ(const QString &fileName);
std::shared_ptr<IXMLTRetEnviNFe> AbrirDocumentoRetEnviNFe(const QString &fileName);
std::shared_ptr<IXMLTRetConsReciNFe> AbrirDocumentoRetConsReciNFe(const QString &fileName);
std::shared_ptr<IXMLTRetInutNFe> AbrirDocumentoRetInutNFe(const QString &fileName);
std::shared_ptr<IXMLTRetEnvEvento> AbrirDocumentoRetEnvEvento(const QString &fileName);
