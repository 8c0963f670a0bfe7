#include "platform/xml/XmlWriter.h"

#include "platform/xml/XmlInternal.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace xmlrt {

namespace {

bool hasQuote(const xmlChar *s)
{
    return s && std::strchr(chars(s), '"');
}

// Only elements, attributes holding one text (or nothing) and text nodes,
// with names and namespace URIs that need no quoting.
bool writable(const xmlNode *element)
{
    for (const xmlNs *ns = element->nsDef; ns; ns = ns->next) {
        if (ns->type != XML_NAMESPACE_DECL || hasQuote(ns->href))
            return false;
    }
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        if (a->type != XML_ATTRIBUTE_NODE)
            return false;
        const xmlNode *value = a->children;
        if (value && (value->next || value->type != XML_TEXT_NODE))
            return false;
    }
    for (const xmlNode *child = element->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            if (child->name && std::strcmp(chars(child->name), "textnoenc") == 0) // written unescaped
                return false;
        } else if (child->type != XML_ELEMENT_NODE || !writable(child)) {
            return false;
        }
    }
    return true;
}

// Writes all of `size` bytes: a part written is followed by the rest, so that
// a full disk shows as the device's error. False when a write is refused.
bool writeAll(QIODevice &device, const char *bytes, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 written = device.write(bytes + done, size - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Appends to the array through a pointer: the array grows by doubling and is
// cut to what was written at the end. With a device, the array is a small
// buffer handed to the device whenever it fills; a refused write is kept and
// ends the writing.
class Sink {
public:
    explicit Sink(QByteArray &out, QIODevice *device = nullptr) : m_out(out), m_device(device), m_used(out.size()) {}
    ~Sink() { m_out.truncate(m_used); }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    void put(const char *bytes, qsizetype size)
    {
        if (m_device && m_used + size > Chunk)
            flush();
        if (m_used + size > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_used + size + 4096));
        std::memcpy(m_out.data() + m_used, bytes, size_t(size));
        m_used += size;
    }
    void put(const char *text) { put(text, qsizetype(std::strlen(text))); }
    void put(char c) { put(&c, 1); }

    // Hands what is buffered to the device; false once a write was refused.
    bool flush()
    {
        if (!m_device)
            return true;
        m_failed = m_failed || !writeAll(*m_device, m_out.constData(), m_used);
        m_used = 0;
        return !m_failed;
    }

private:
    static constexpr qsizetype Chunk = 64 * 1024;
    QByteArray &m_out;
    QIODevice *m_device;
    qsizetype m_used;
    bool m_failed = false;
};

// Text content as xmlEscapeContent writes it.
const char *textEntity(char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

// An attribute value as xmlBufAttrSerializeTxtContent writes it for a
// document that declares its encoding.
const char *attributeEntity(char c)
{
    switch (c) {
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    case '\t':
        return "&#9;";
    case '"':
        return "&quot;";
    default:
        return textEntity(c);
    }
}

// The text with each character that has an entity written as that entity.
void appendEscaped(Sink &out, const xmlChar *text, const char *(*entityOf)(char))
{
    const char *base = chars(text);
    const char *cur = base;
    for (; *cur; ++cur) {
        const char *entity = entityOf(*cur);
        if (!entity)
            continue;
        out.put(base, cur - base);
        out.put(entity);
        base = cur + 1;
    }
    out.put(base, cur - base);
}

void appendName(Sink &out, const xmlNs *ns, const xmlChar *name)
{
    if (ns && ns->prefix) {
        out.put(chars(ns->prefix));
        out.put(':');
    }
    out.put(chars(name));
}

void appendElement(Sink &out, const xmlNode *element)
{
    out.put('<');
    appendName(out, element->ns, element->name);
    for (const xmlNs *ns = element->nsDef; ns; ns = ns->next) {
        if (!ns->href || (ns->prefix && std::strcmp(chars(ns->prefix), "xml") == 0))
            continue;
        out.put(" xmlns");
        if (ns->prefix) {
            out.put(':');
            out.put(chars(ns->prefix));
        }
        out.put("=\"");
        out.put(chars(ns->href));
        out.put('"');
    }
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        out.put(' ');
        appendName(out, a->ns, a->name);
        out.put("=\"");
        if (a->children && a->children->content)
            appendEscaped(out, a->children->content, attributeEntity);
        out.put('"');
    }
    if (!element->children) {
        out.put("/>");
        return;
    }
    out.put('>');
    for (const xmlNode *child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            appendElement(out, child);
        else if (child->content)
            appendEscaped(out, child->content, textEntity);
    }
    out.put("</");
    appendName(out, element->ns, element->name);
    out.put('>');
}

// Whether the writer here covers the whole document.
bool writableDocument(const xmlDoc *doc)
{
    if (!doc || doc->type != XML_DOCUMENT_NODE || doc->intSubset || doc->extSubset || hasQuote(doc->version))
        return false;
    const xmlNode *root = doc->children;
    return root && !root->next && root->type == XML_ELEMENT_NODE && writable(root);
}

void writeDocument(Sink &out, const xmlDoc *doc)
{
    out.put("<?xml version=");
    out.put('"');
    out.put(doc->version ? chars(doc->version) : "1.0");
    out.put("\" encoding=\"UTF-8\"");
    if (doc->standalone == 0)
        out.put(" standalone=\"no\"");
    else if (doc->standalone == 1)
        out.put(" standalone=\"yes\"");
    out.put("?>\n");
    appendElement(out, doc->children);
    out.put('\n');
}

// libxml2's output callbacks: the serialiser's bytes appended to one array,
// or written to a device. No exception crosses the library.
int appendToArray(void *context, const char *buffer, int length)
{
    try {
        static_cast<QByteArray *>(context)->append(buffer, length);
    } catch (...) {
        return -1;
    }
    return length;
}

int writeToDevice(void *context, const char *buffer, int length)
{
    try {
        return writeAll(*static_cast<QIODevice *>(context), buffer, length) ? length : -1;
    } catch (...) {
        return -1;
    }
}

// What the writer here does not cover, through libxml2's own serialiser. No
// XML_SAVE_FORMAT: nothing is indented and no line break goes between elements.
bool saveThroughLibxml2(xmlDoc *doc, xmlOutputWriteCallback write, void *context)
{
    xmlSaveCtxt *save = xmlSaveToIO(write, nullptr, context, "UTF-8", 0);
    if (!save)
        return false;
    const long written = xmlSaveDoc(save, doc);
    return xmlSaveClose(save) >= 0 && written >= 0;
}

} // namespace

bool saveDocumentUtf8(_xmlDoc *doc, QByteArray &out)
{
    if (!writableDocument(doc))
        return saveThroughLibxml2(doc, appendToArray, &out);
    Sink sink(out);
    writeDocument(sink, doc);
    return true;
}

bool saveElementUtf8(const _xmlNode *element, QByteArray &out)
{
    if (!element || element->type != XML_ELEMENT_NODE || !writable(element))
        return false;
    Sink sink(out);
    appendElement(sink, element);
    return true;
}

bool saveDocumentUtf8(_xmlDoc *doc, QIODevice &device)
{
    if (!writableDocument(doc))
        return saveThroughLibxml2(doc, writeToDevice, &device);
    QByteArray buffer;
    Sink sink(buffer, &device);
    writeDocument(sink, doc);
    return sink.flush();
}

} // namespace xmlrt
