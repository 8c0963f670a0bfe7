#include "platform/xml/LeituraProtegida.h"
#include "platform/xml/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace {

void recusarDoctype(void *contexto, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(contexto);
    ctxt->_private = ctxt;
    xmlStopParser(ctxt);
}

// UTF-16 and UTF-32 texts hold NUL bytes in every character; any other
// document holds none, and the parser would ignore what follows one.
bool temNulSolto(const QByteArray &xml)
{
    if (!xml.contains('\0'))
        return false;
    return !(xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF") || xml.startsWith(QByteArray("<\0", 2)) ||
             xml.startsWith(QByteArray("\0<", 2)));
}

} // namespace

int profundidadeMaxima()
{
    return int(xmlParserMaxDepth);
}

LeituraXml lerXmlProtegido(const QByteArray &xml, qint64 tamanhoMaximo, const QByteArray &url)
{
    static const bool iniciada = [] {
        xmlInitParser();
        return true;
    }();
    (void)iniciada;
    LeituraXml r;
    if (xml.size() > tamanhoMaximo) {
        r.falha = LeituraXml::Falha::GrandeDemais;
        return r;
    }
    if (temNulSolto(xml)) {
        r.falha = LeituraXml::Falha::ByteNul;
        return r;
    }
    libxml::ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        r.falha = LeituraXml::Falha::SemMemoria;
        return r;
    }
    ctxt->sax->internalSubset = recusarDoctype;
    ctxt->_private = nullptr;
    // No DTD loading, no entity substitution (so external entities are never
    // fetched), no network; errors are collected instead of printed.
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), xml.constData(), int(xml.size()),
                                    url.isEmpty() ? nullptr : url.constData(), nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (ctxt->_private) {
        r.falha = LeituraXml::Falha::Doctype;
        return r;
    }
    if (!doc || !ctxt->wellFormed || !xmlDocGetRootElement(doc.get())) {
        r.falha = LeituraXml::Falha::MalFormado;
        const xmlError &e = ctxt->lastError;
        r.motivo = e.message ? QString::fromUtf8(e.message).trimmed() : QString();
        r.linha = e.line;
        r.profundoDemais = r.motivo.startsWith(QLatin1String("Excessive depth"));
        return r;
    }
    r.doc = std::move(doc);
    return r;
}
