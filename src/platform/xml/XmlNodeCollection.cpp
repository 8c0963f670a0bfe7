#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlNode.h"

#include <cstring>
#include <libxml/tree.h>

using namespace xmlrt;

[[noreturn]] static void throwIndexOutOfBounds(int index)
{
    throw XmlError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TXMLNodeCollection::SetItemTag(const char *itemName, bool textItems)
{
    m_itemName = QByteArray(itemName);
    m_textItems = textItems;
}

TXMLNode *TXMLNodeCollection::owner()
{
    return m_owner ? m_owner : this;
}

bool TXMLNodeCollection::isItem(xmlNode *child) const
{
    if (child->type != XML_ELEMENT_NODE || std::strcmp(chars(child->name), m_itemName.constData()) != 0)
        return false;
    // Bound items are registered in the owner's namespace; text items have no class to ask.
    return m_textItems || sameNamespace(namespaceOf(child), namespaceOf(element()));
}

int TXMLNodeCollection::Count()
{
    int count = 0;
    for (xmlNode *child = element()->children; child; child = child->next) {
        if (isItem(child))
            ++count;
    }
    return count;
}

xmlNode *TXMLNodeCollection::itemElement(int index)
{
    if (index >= 0) {
        int position = 0;
        for (xmlNode *child = element()->children; child; child = child->next) {
            if (isItem(child) && position++ == index)
                return child;
        }
    }
    throwIndexOutOfBounds(index);
}

xmlNode *TXMLNodeCollection::newItemElement()
{
    // The item takes the owner's namespace and prefix, like any created child.
    return xmlNewDocNode(element()->doc, element()->ns, bytes(m_itemName.constData()), nullptr);
}

TXMLNode *TXMLNodeCollection::AddItem()
{
    xmlNode *item = xmlAddChild(element(), newItemElement());
    return owner()->objectOfChild(item);
}

TXMLNode *TXMLNodeCollection::InsertItem(int position)
{
    int childCount = 0;
    xmlNode *before = nullptr;
    for (xmlNode *child = element()->children; child; child = child->next) {
        if (childCount == position)
            before = child;
        ++childCount;
    }
    if (position < 0 || position > childCount)
        throwIndexOutOfBounds(position);
    xmlNode *item = newItemElement();
    if (before)
        xmlAddPrevSibling(before, item);
    else
        xmlAddChild(element(), item);
    return owner()->objectOfChild(item);
}

TXMLNode *TXMLNodeCollection::ItemNode(int index)
{
    return owner()->objectOfChild(itemElement(index));
}

QString TXMLNodeCollection::ItemText(int index)
{
    return elementText(itemElement(index));
}

TXMLNode *TXMLNodeCollection::AddTextItem(const QString &text)
{
    TXMLNode *item = AddItem();
    item->SetText(text);
    return item;
}

TXMLNode *TXMLNodeCollection::InsertTextItem(int position, const QString &text)
{
    TXMLNode *item = InsertItem(position);
    item->SetText(text);
    return item;
}

std::shared_ptr<IXMLNode> TXMLNodeCollection::Nodes(int index)
{
    return askFor<IXMLNode>(ItemNode(index));
}

void TXMLNodeCollection::Clear()
{
    for (;;) {
        xmlNode *first = element()->children;
        while (first && !isItem(first))
            first = first->next;
        if (!first)
            return;
        m_document->detach(first);
    }
}

void TXMLNodeCollection::Delete(int index)
{
    m_document->detach(itemElement(index));
}

int TXMLNodeCollection::Remove(const std::shared_ptr<IXMLNode> &node)
{
    auto *object = dynamic_cast<TXMLNode *>(node.get());
    if (!object)
        return -1;
    int index = 0;
    for (xmlNode *child = element()->children; child; child = child->next) {
        if (!isItem(child))
            continue;
        if (child == object->element()) {
            m_document->detach(child);
            return index;
        }
        ++index;
    }
    return -1;
}
