#include "platform/xml/XmlWriter.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace xmlrt {

namespace {

const char *chars(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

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
            if (child->name && std::strcmp(chars(child->name), "textnoenc") == 0)   // written unescaped
                return false;
        } else if (child->type != XML_ELEMENT_NODE || !writable(child)) {
            return false;
        }
    }
    return true;
}

// Appends to the array through a pointer: the array grows by doubling and is
// cut to what was written at the end. With a device, the array is a small
// buffer handed to the device whenever it fills; a refused write is kept and
// ends the writing.
class Sink {
public:
    explicit Sink(QByteArray &out, QIODevice *device = nullptr)
        : m_out(out), m_device(device), m_used(out.size())
    {
    }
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

    // Hands what is buffered to the device (a part written is followed by
    // the rest, so that a full disk shows as the device's error); false once
    // a write was refused.
    bool flush()
    {
        if (!m_device)
            return true;
        for (qsizetype done = 0; done < m_used && !m_failed;) {
            const qint64 written = m_device->write(m_out.constData() + done, m_used - done);
            m_failed = written <= 0;
            done += qsizetype(std::max<qint64>(written, 0));
        }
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
void appendText(Sink &out, const xmlChar *text)
{
    const char *base = chars(text);
    const char *cur = base;
    for (; *cur; ++cur) {
        const char *entity = nullptr;
        switch (*cur) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '\r': entity = "&#13;"; break;
        default: continue;
        }
        out.put(base, cur - base);
        out.put(entity);
        base = cur + 1;
    }
    out.put(base, cur - base);
}

// An attribute value as xmlBufAttrSerializeTxtContent writes it for a
// document that declares its encoding.
void appendAttributeValue(Sink &out, const xmlChar *text)
{
    const char *base = chars(text);
    const char *cur = base;
    for (; *cur; ++cur) {
        const char *entity = nullptr;
        switch (*cur) {
        case '\n': entity = "&#10;"; break;
        case '\r': entity = "&#13;"; break;
        case '\t': entity = "&#9;"; break;
        case '"': entity = "&quot;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        default: continue;
        }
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
            appendAttributeValue(out, a->children->content);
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
            appendText(out, child->content);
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

}  // namespace

bool writeDocumentUtf8(const xmlDoc *doc, QByteArray &bytes)
{
    if (!writableDocument(doc))
        return false;
    Sink sink(bytes);
    writeDocument(sink, doc);
    return true;
}

namespace {

// libxml2's output callback: the serialiser's bytes appended to one array.
int appendToArray(void *context, const char *buffer, int length)
{
    try {
        static_cast<QByteArray *>(context)->append(buffer, length);
    } catch (...) {
        return -1;   // no exception crosses the library
    }
    return length;
}

// The same, straight to a device.
int writeToDevice(void *context, const char *buffer, int length)
{
    try {
        auto *device = static_cast<QIODevice *>(context);
        for (int done = 0; done < length;) {
            const qint64 written = device->write(buffer + done, length - done);
            if (written <= 0)
                return -1;
            done += int(written);
        }
        return length;
    } catch (...) {
        return -1;
    }
}

} // namespace

bool saveDocumentUtf8(_xmlDoc *doc, QByteArray &out)
{
    if (writeDocumentUtf8(doc, out))
        return true;
    // No XML_SAVE_FORMAT: nothing is indented and no line break goes between elements.
    xmlSaveCtxt *save = xmlSaveToIO(appendToArray, nullptr, &out, "UTF-8", 0);
    if (!save)
        return false;
    const long written = xmlSaveDoc(save, doc);
    return xmlSaveClose(save) >= 0 && written >= 0;
}

bool saveDocumentUtf8(_xmlDoc *doc, QIODevice &device)
{
    if (writableDocument(doc)) {
        QByteArray buffer;
        Sink sink(buffer, &device);
        writeDocument(sink, doc);
        return sink.flush();
    }
    xmlSaveCtxt *save = xmlSaveToIO(writeToDevice, nullptr, &device, "UTF-8", 0);
    if (!save)
        return false;
    const long written = xmlSaveDoc(save, doc);
    return xmlSaveClose(save) >= 0 && written >= 0;
}

}  // namespace xmlrt
