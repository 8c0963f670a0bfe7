#pragma once

// The NF-e 4.00 document model: one binding class per element type, declared
// from the table files in nfe/tables/ (see "Document models" in
// docs/ARCHITECTURE.md), the XML-signature element types, and the two
// document functions.

#include "nfe/signature/TransformsType.h"
#include "platform/xml/XmlBinding.h"

#include <QString>
#include <memory>

// The target namespace of the published NF-e schemas; every document of the
// system and of the tax authority's services has its root in it.
inline constexpr char NFeNamespace[] = "http://www.portalfiscal.inf.br/nfe";

#define VO_TABLE_LIST "nfe_tables.inc"
#include "platform/xml/binding/Declarations.inc"
#undef VO_TABLE_LIST

// Loads an NF-e file and returns its root `NFe` (NF-e namespace). A
// distribution file (root `nfeProc`) gives the `NFe` it holds; saving the
// document writes the whole file again. Throws XmlError on a missing,
// unreadable or malformed file, or on any other root (the message names the
// expected and the found root element).
std::shared_ptr<IXMLTNFe> AbrirDocumentoNFe(const QString &fileName);

// A new empty document (XML version "1.0", no encoding) whose root `NFe`
// declares the NF-e namespace as its default namespace.
std::shared_ptr<IXMLTNFe> CriarDocumentoNFe();
