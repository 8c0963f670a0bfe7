#pragma once
// Owning handles of libxml2's objects, for every layer that talks to libxml2
// (the document model and the signer): one deleter that frees each type the
// way libxml2 wants it freed.

#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

namespace libxml {

struct Libera {
    void operator()(xmlDoc *p) const { xmlFreeDoc(p); }
    void operator()(xmlNode *p) const { xmlFreeNode(p); }
    void operator()(xmlChar *p) const { xmlFree(p); }
    void operator()(xmlParserCtxt *p) const { xmlFreeParserCtxt(p); }
    void operator()(xmlBuffer *p) const { xmlBufferFree(p); }
};

using DocPtr = std::unique_ptr<xmlDoc, Libera>;
using NodePtr = std::unique_ptr<xmlNode, Libera>;
using CharPtr = std::unique_ptr<xmlChar, Libera>;
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, Libera>;
using BufferPtr = std::unique_ptr<xmlBuffer, Libera>;

} // namespace libxml
