/*
 * Reads and edits the elements of a libxml2 tree and hands out typed views of them. The xmlrt
 * helpers compare names and move text in and out of elements, and the TXMLNode methods apply them
 * to m_element. Reaching a child finds its element or has the document append one, then returns
 * the object the document already holds for it or a new one whose class childFactory picks.
 * Handles given to callers share ownership of the whole document. The accessors need m_document
 * and m_element, which the constructor leaves null, to be set first.
 */
#include "platform/xml/XmlNode.h"

#include "platform/xml/PonteirosXml.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlInternal.h"

#include <QHash>
#include <cstring>
#include <libxml/dict.h>
#include <libxml/tree.h>

namespace xmlrt {

bool sameNamespace(const char *a, const char *b)
{
    const char *left = a ? a : "";
    const char *right = b ? b : "";
    return std::strcmp(left, right) == 0;
}

bool nameMatches(const xmlNode *element, const char *name)
{
    // The local name is enough whatever the prefix: an element written p:item matches "item" here,
    // and "p:item" only by the comparison below.
    if (sameName(element->name, name))
        return true;
    if (!element->ns || !element->ns->prefix)
        return false;
    const char *prefix = chars(element->ns->prefix);
    const size_t prefixLength = std::strlen(prefix);
    // With prefix "ab" and name "ab:item", two characters match, index 2 is the colon and the
    // local name starts at index 3. A name shorter than the prefix already fails in strncmp, so
    // name[prefixLength] is not read past its end.
    return std::strncmp(name, prefix, prefixLength) == 0 && name[prefixLength] == ':' &&
           std::strcmp(name + prefixLength + 1, chars(element->name)) == 0;
}

QString qualifiedName(const xmlNode *element)
{
    if (element->ns && element->ns->prefix)
        return text(element->ns->prefix) + QLatin1Char(':') + text(element->name);
    return text(element->name);
}

xmlNode *findChild(const xmlNode *parent, const char *name, const char *ns)
{
    for (xmlNode *child = parent->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && nameMatches(child, name) && sameNamespace(namespaceOf(child), ns))
            return child;
    }
    return nullptr;
}

xmlNode *singleTextNode(const xmlNode *element)
{
    xmlNode *first = element->children;
    if (!first)
        return nullptr;
    // Exactly one node is accepted: text followed by CDATA or by a comment throws, since returning
    // the first node would pass over the rest of the content.
    if (!first->next && (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE))
        return first;
    throw XmlError(QStringLiteral("O elemento \"%1\" não contém um texto só").arg(qualifiedName(element)));
}

QString elementText(const xmlNode *element)
{
    const xmlNode *node = singleTextNode(element);
    return node ? text(node->content) : QString();
}

// Up to 119 UTF-16 units fit in the 120-byte buffer with their NUL. m_data may point into this
// object itself, so the pointer from get() is valid only as long as the object lives.
Utf8::Utf8(const QString &value)
{
    const qsizetype size = value.size();
    if (size < qsizetype(sizeof m_short)) {
        const ushort *units = value.utf16();
        qsizetype i = 0;
        // Stops at the first unit outside ASCII; i then stays below size, the partly filled buffer
        // is ignored and the whole text is converted below.
        for (; i < size && units[i] < 0x80; ++i)
            m_short[i] = char(units[i]);
        if (i == size) {
            m_short[size] = '\0';
            m_data = m_short;
            return;
        }
    }
    m_long = value.toUtf8();
    m_data = m_long.constData();
}

// A new text node. Short texts (codes, amounts, dates: most of a document)
// are kept once in the document's dictionary, as the parser keeps them; the
// tree frees such content with the dictionary.
static xmlNode *newTextNode(xmlDoc *doc, const xmlChar *content)
{
    constexpr int ShortText = 64;
    const int length = xmlStrlen(content);
    // The limit counts UTF-8 bytes, not characters: 32 two-byte characters make 64 and already get
    // a copy owned by the node.
    if (!doc || !doc->dict || length >= ShortText)
        return xmlNewDocText(doc, content);
    const xmlChar *shared = xmlDictLookup(doc->dict, content, length);
    xmlNode *node = shared ? xmlNewDocText(doc, nullptr) : nullptr;
    if (!node)
        return xmlNewDocText(doc, content);
    // Nodes with equal short texts point at the same dictionary bytes. Change such a node by
    // replacing its content pointer, as xmlNodeSetContent does; writing into the bytes would alter
    // the other nodes too.
    node->content = const_cast<xmlChar *>(shared);
    return node;
}

void setElementText(xmlNode *element, const QString &value)
{
    const Utf8 utf8(value);
    // Throws before anything is changed, so an element that holds child elements keeps them.
    xmlNode *node = singleTextNode(element);
    if (node) {
        // Text-node content is stored raw (escaped on output), so any text goes.
        xmlNodeSetContent(node, utf8.get());
        return;
    }
    // An empty value also adds a text node, after which HasChildNodes returns true.
    xmlAddChild(element, newTextNode(element->doc, utf8.get()));
}

} // namespace xmlrt

using namespace xmlrt;

// A child class chosen on one object at run time. The namespace is stored already resolved, so a
// null argument has become that of the element.
struct TXMLNode::Registration {
    QByteArray name;
    QByteArray ns;
    XmlNodeFactory factory;
};

TXMLNode::TXMLNode() = default;
TXMLNode::~TXMLNode() = default;

void TXMLNode::AfterConstruction() {}

const XmlBindingRows &TXMLNode::BindingRows() const
{
    // Static because callers get a reference, which must outlive the call.
    static const XmlBindingRows none;
    return none;
}

// Acts only on children that have no node object yet: objectOfChild returns an existing object
// without asking for a factory. A null namespace is read from m_element, which must be set by
// then.
void TXMLNode::RegisterChildNode(const char *name, XmlNodeFactory factory, const char *ns)
{
    const QByteArray space(ns ? ns : namespaceOf(m_element));
    for (Registration &registration : m_registrations) {
        if (registration.name == name && sameNamespace(registration.ns.constData(), space.constData())) {
            registration.factory = factory;
            return;
        }
    }
    m_registrations.push_back({QByteArray(name), space, factory});
}

// Registrations made on this object are asked first and win over the table of the class. Null
// means that neither names a class for the child.
XmlNodeFactory TXMLNode::childFactory(const xmlNode *child) const
{
    const char *childNamespace = namespaceOf(child);
    for (const Registration &registration : m_registrations) {
        if (nameMatches(child, registration.name.constData()) &&
            sameNamespace(childNamespace, registration.ns.constData()))
            return registration.factory;
    }
    if (!m_childClasses)
        return nullptr;
    const char *own = namespaceOf(m_element);
    const XmlChildClass *found = nullptr;
    for (const XmlChildClass *row = m_childClasses; row->name; ++row) {
        const char *rowNamespace = row->ns ? row->ns : own;
        // Once a row matches, later rows are compared with that row and not with the child. For
        // rows item, other, item, a child "item" takes the first and then the third. A later row
        // spelled "p:item" would not replace "item", though both can match the same child.
        if (!found) {
            if (nameMatches(child, row->name) && sameNamespace(childNamespace, rowNamespace))
                found = row;
        } else if (std::strcmp(row->name, found->name) == 0 &&
                   sameNamespace(rowNamespace, found->ns ? found->ns : own)) {
            found = row; // registered again further down: the later row counts
        }
    }
    return found ? found->factory : nullptr;
}

TXMLNode *TXMLNode::objectOfChild(xmlNode *child)
{
    // Looked up first, so that an element keeps one object and the factory search runs only on
    // first access.
    if (TXMLNode *existing = m_document->existingObjectOf(child))
        return existing;
    return m_document->objectOf(child, childFactory(child));
}

TXMLNode *TXMLNode::childObject(const char *name, const char *ns)
{
    xmlNode *child = findChild(m_element, name, ns ? ns : namespaceOf(m_element));
    // The append changes the document even when the caller only reads; findChildObject is the way
    // to look without creating. A null namespace is passed on as it is, and the new element then
    // takes its parent's.
    if (!child)
        child = m_document->appendElement(m_element, name, ns);
    return objectOfChild(child);
}

TXMLNode *TXMLNode::findChildObject(const char *name, const char *ns)
{
    xmlNode *child = findChild(m_element, name, ns ? ns : namespaceOf(m_element));
    return child ? objectOfChild(child) : nullptr;
}

void TXMLNode::throwInterfaceNotSupported(const TXMLNode *node)
{
    throw XmlError(QStringLiteral("O elemento \"%1\" não é do tipo que o programa esperava").arg(node->NodeName()));
}

std::shared_ptr<TXMLDocument> TXMLNode::documentHandle() const
{
    // Needs a shared_ptr that owns the document: shared_from_this throws std::bad_weak_ptr inside
    // the document's constructor or destructor.
    return m_document->shared_from_this();
}

void *TXMLNode::objectMemory(std::size_t size, std::size_t alignment)
{
    return m_document->objectMemory(size, alignment);
}

// The list views the same element as its owner, so its NodeName is the owner's name. It cannot be
// used before this has run, because its document and element are still null.
void TXMLNode::adoptCollection(TXMLNodeCollection *list, const char *itemName, bool textItems)
{
    m_document->adoptObject(list);
    list->m_document = m_document;
    list->m_element = m_element;
    list->m_owner = this;
    list->SetItemTag(itemName, textItems);
}

QString TXMLNode::NodeName() const
{
    return qualifiedName(m_element);
}

QString TXMLNode::LocalName() const
{
    return text(m_element->name);
}

QString TXMLNode::NamespaceURI() const
{
    return text(m_element->ns ? m_element->ns->href : nullptr);
}

QString TXMLNode::Prefix() const
{
    // Empty both for an element without a namespace and for one in a default namespace.
    return text(m_element->ns ? m_element->ns->prefix : nullptr);
}

QString TXMLNode::Text()
{
    return elementText(m_element);
}

void TXMLNode::SetText(const QString &value)
{
    setElementText(m_element, value);
}

static xmlAttr *findAttribute(const xmlNode *element, const char *name)
{
    for (xmlAttr *attribute = element->properties; attribute; attribute = attribute->next) {
        // Attributes with a prefix, such as xml:lang, are passed over even when their local name
        // matches.
        if (!attribute->ns && std::strcmp(chars(attribute->name), name) == 0)
            return attribute;
    }
    return nullptr;
}

QString TXMLNode::AttributeText(const char *name)
{
    xmlAttr *attribute = findAttribute(m_element, name);
    if (!attribute) {
        // After this read HasAttribute returns true and the attribute appears in the saved
        // document.
        xmlNewNsProp(m_element, nullptr, bytes(name), bytes(""));
        return QString();
    }
    // The library returns a newly allocated string, which must be released with xmlFree once it is
    // decoded.
    xmlChar *value = xmlNodeGetContent(reinterpret_cast<xmlNode *>(attribute));
    const QString result = text(value);
    xmlFree(value);
    return result;
}

void TXMLNode::SetAttributeText(const char *name, const QString &value)
{
    xmlSetNsProp(m_element, nullptr, bytes(name), Utf8(value).get());
}

QString TXMLNode::ChildText(const char *name)
{
    // Works on the tree directly, without making a node object for the child.
    xmlNode *child = findChild(m_element, name, namespaceOf(m_element));
    if (!child)
        child = m_document->appendElement(m_element, name, nullptr);
    return elementText(child);
}

void TXMLNode::SetChildText(const char *name, const QString &value)
{
    xmlNode *child = findChild(m_element, name, namespaceOf(m_element));
    if (!child)
        child = m_document->appendElement(m_element, name, nullptr);
    setElementText(child, value);
}

QString TXMLNode::Attribute(const QString &name)
{
    // The temporary UTF-8 bytes live until the end of the full expression, so the pointer stays
    // valid during the call.
    return AttributeText(name.toUtf8().constData());
}

void TXMLNode::SetAttribute(const QString &name, const QString &value)
{
    SetAttributeText(name.toUtf8().constData(), value);
}

bool TXMLNode::HasAttribute(const QString &name) const
{
    return findAttribute(m_element, name.toUtf8().constData()) != nullptr;
}

std::shared_ptr<IXMLNode> TXMLNode::ChildNode(const QString &name)
{
    return askFor<IXMLNode>(childObject(name.toUtf8().constData(), nullptr));
}

std::shared_ptr<IXMLNode> TXMLNode::FindChildNode(const QString &name)
{
    const Utf8 utf8(name);
    return askFor<IXMLNode>(findChildObject(chars(utf8.get()), nullptr));
}

std::shared_ptr<IXMLNode> TXMLNode::FindChildNode(const char *name)
{
    return askFor<IXMLNode>(findChildObject(name, nullptr));
}

bool TXMLNode::HasChildNodes() const
{
    // Text and comments count as well: an element holding only text gives true here and 0 from
    // ChildElementCount.
    return m_element->children != nullptr;
}

int TXMLNode::ChildElementCount() const
{
    int count = 0;
    for (const xmlNode *child = m_element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            ++count;
    }
    return count;
}

std::shared_ptr<IXMLNode> TXMLNode::ParentNode()
{
    xmlNode *parent = m_element->parent;
    // The root's parent is the document node, which is not an element, so the root gives null.
    if (!parent || parent->type != XML_ELEMENT_NODE)
        return nullptr;
    return askFor<IXMLNode>(m_document->objectFor(parent));
}

// Goes through the tree with a loop instead of recursion, so nesting depth uses no stack. Below a
// root holding b with text 1 and c with an empty d, the calls are Open b, Close leaf "1", Open c,
// Open d, Close leaf, Close c. The walker must not change the tree meanwhile, because the loop
// keeps pointers into it.
void TXMLNode::WalkElements(XmlElementWalker &walker) const
{
    // Names and namespaces are few and repeat: each is made a text once per walk.
    QHash<const xmlChar *, QString> texts;
    // Keyed by address, not by content: equal names stored at two addresses merely get two
    // entries.
    const auto textOf = [&](const xmlChar *s) -> QString {
        auto it = texts.constFind(s);
        if (it == texts.constEnd())
            it = texts.insert(s, text(s));
        return it.value();
    };
    QByteArray content;
    QString empty;
    // This may be a text node or a comment. It gets no Open or Close, and the loop below moves on
    // to the first element.
    const xmlNode *node = m_element->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            const QString name = textOf(node->name);
            const QString ns = node->ns ? textOf(node->ns->href) : empty;
            walker.Open(name, ns);
            const xmlNode *first = node->children;
            while (first && first->type != XML_ELEMENT_NODE)
                first = first->next;
            if (first) {
                node = first; // into the first child element
                continue;
            }
            // A leaf: its text and CDATA content.
            content.clear();
            // The pieces are joined as bytes and decoded once, after the last one.
            for (const xmlNode *t = node->children; t; t = t->next)
                if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
                    content.append(chars(t->content));
            walker.Close(true, content.isEmpty() ? empty : QString::fromUtf8(content));
        }
        // The next element after `node`, closing the elements it leaves.
        for (;;) {
            const xmlNode *next = node->next;
            while (next && next->type != XML_ELEMENT_NODE)
                next = next->next;
            if (next) {
                node = next;
                break;
            }
            node = node->parent;
            // The starting element was never opened, so the climb ends there without closing it.
            if (node == m_element || !node) {
                node = nullptr;
                break;
            }
            walker.Close(false, empty);
        }
    }
}

std::shared_ptr<IXMLDocument> TXMLNode::OwnerDocument()
{
    return documentHandle();
}

QByteArray TXMLNode::XML() const
{
    libxml::BufferPtr buffer(xmlBufferCreate());
    // Level 0 and format 0 add no indentation, so the markup holds only the whitespace already in
    // the tree.
    xmlNodeDump(buffer.get(), m_element->doc, m_element, 0, 0);
    return QByteArray(chars(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}
