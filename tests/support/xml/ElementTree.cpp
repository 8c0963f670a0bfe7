/*
 * Parses XML into a plain tree of elements and compares two such trees. parseElementTree moves the
 * stream reader to the root start tag and hands over to readElement, which recurses once per child
 * element. differenceAt walks two trees in step and stops at the first mismatch.
 */
#include "support/xml/ElementTree.h"

#include <QXmlStreamReader>
#include <stdexcept>

const ElementTree *ElementTree::find(const QString &localName, const QString &namespaceUri) const
{
    // The local name must match exactly, while the namespace ignores case. The pointer returned
    // points into this tree, so it lasts only while the tree lives and its child vectors stay
    // unchanged.
    if (name == localName && ns.compare(namespaceUri, Qt::CaseInsensitive) == 0)
        return this;
    for (const ElementTree &child : children) {
        if (const ElementTree *found = child.find(localName, namespaceUri))
            return found;
    }
    return nullptr;
}

// The reader must stand on the element's start tag. The call returns on the matching end tag,
// because each nested call consumes the end tag of its own child.
static void readElement(QXmlStreamReader &reader, ElementTree &element)
{
    element.ns = reader.namespaceUri().toString();
    element.name = reader.name().toString();
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        element.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    QString text;
    while (reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isEndElement())
            break;
        if (reader.isStartElement()) {
            element.children.emplace_back();
            readElement(reader, element.children.back());
        } else if (reader.isCharacters()) {
            text += reader.text();
        }
    }
    // Text pieces met between child elements are dropped here; a leaf keeps its pieces joined,
    // whitespace included.
    if (element.children.empty())
        element.text = text;
}

ElementTree parseElementTree(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    ElementTree root;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            readElement(reader, root);
            break;
        }
    }
    if (reader.hasError())
        throw std::runtime_error(reader.errorString().toStdString());
    return root;
}

static QString differenceAt(const ElementTree &a, const ElementTree &b, const QString &path)
{
    const QString here = path + QLatin1Char('/') + a.name;
    if (a.name != b.name || a.ns != b.ns)
        return QStringLiteral("%1: element {%2}%3 became {%4}%5").arg(here, a.ns, a.name, b.ns, b.name);
    if (a.attributes != b.attributes)
        return QStringLiteral("%1: attributes differ").arg(here);
    // Equal counts are settled first, since the loop below indexes both child vectors with one
    // index.
    if (a.children.size() != b.children.size())
        return QStringLiteral("%1: %2 child elements became %3")
            .arg(here)
            .arg(a.children.size())
            .arg(b.children.size());
    if (a.text != b.text)
        return QStringLiteral("%1: text \"%2\" became \"%3\"").arg(here, a.text, b.text);
    for (size_t i = 0; i < a.children.size(); ++i) {
        const QString difference = differenceAt(a.children[i], b.children[i], here);
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

QString treeDifference(const ElementTree &expected, const ElementTree &actual)
{
    return differenceAt(expected, actual, QString());
}
