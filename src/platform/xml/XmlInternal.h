#pragma once

// libxml2 helpers shared by the runtime's sources; never included outside platform/xml.

#include "platform/xml/XmlNode.h"

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>

namespace xmlrt {

inline QString text(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

inline const xmlChar *bytes(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

inline const char *chars(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

inline const char *namespaceOf(const xmlNode *node)
{
    return node->ns ? chars(node->ns->href) : nullptr;
}

// The names are equal. Names are short and siblings' names mostly differ in
// their first letters: compared here, without a call per sibling.
inline bool sameName(const xmlChar *a, const char *b)
{
    while (*a && *a == static_cast<unsigned char>(*b)) {
        ++a;
        ++b;
    }
    return *a == static_cast<unsigned char>(*b);
}

// Namespace URIs compare exactly (letter case counts, as in XML itself); no
// namespace equals the empty one.
bool sameNamespace(const char *a, const char *b);
// The qualified or the local name of the element equals `name`.
bool nameMatches(const xmlNode *element, const char *name);
QString qualifiedName(const xmlNode *element);

// The first child element of that name in that namespace, or null.
xmlNode *findChild(const xmlNode *parent, const char *name, const char *ns);

// The single text or CDATA node of an element; null when it has no content.
// Throws when the element holds anything else.
xmlNode *singleTextNode(const xmlNode *element);
QString elementText(const xmlNode *element);

// A text as NUL-terminated UTF-8 for the library, without a copy on the heap
// when it is short and ASCII (what most values are).
class Utf8 {
public:
    explicit Utf8(const QString &value);
    Utf8(const Utf8 &) = delete;
    Utf8 &operator=(const Utf8 &) = delete;
    const xmlChar *get() const { return bytes(m_data); }

private:
    char m_short[120];
    QByteArray m_long;
    const char *m_data = nullptr;
};

void setElementText(xmlNode *element, const QString &value);

} // namespace xmlrt
