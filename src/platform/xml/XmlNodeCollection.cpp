#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlNode.h"

#include <cstring>
#include <libxml/tree.h>

using namespace xmlrt;

[[noreturn]] static void throwIndexOutOfBounds(int index)
{
    throw XmlError(QStringLiteral("A lista não tem a posição %1").arg(index));
}

void TXMLNodeCollection::SetItemTag(const char *itemName, bool textItems)
{
    m_itemName = itemName;
    m_textItems = textItems;
}

TXMLNode *TXMLNodeCollection::owner()
{
    return m_owner ? m_owner : this;
}

bool TXMLNodeCollection::isItem(xmlNode *child) const
{
    if (child->type != XML_ELEMENT_NODE || std::strcmp(chars(child->name), m_itemName) != 0)
        return false;
    // Bound items are registered in the owner's namespace; text items have no class to ask.
    return m_textItems || sameNamespace(namespaceOf(child), namespaceOf(element()));
}

const std::vector<xmlNode *> &TXMLNodeCollection::items()
{
    const quint64 version = m_document->structureVersion();
    if (m_itemsVersion != version) {
        m_items.clear();
        for (xmlNode *child = element()->children; child; child = child->next) {
            if (isItem(child))
                m_items.push_back(child);
        }
        m_itemsVersion = version;
    }
    return m_items;
}

int TXMLNodeCollection::Count()
{
    return int(items().size());
}

xmlNode *TXMLNodeCollection::itemElement(int index)
{
    const std::vector<xmlNode *> &all = items();
    if (index < 0 || size_t(index) >= all.size())
        throwIndexOutOfBounds(index);
    return all[size_t(index)];
}

xmlNode *TXMLNodeCollection::newItemElement()
{
    // The item takes the owner's namespace and prefix, like any created child.
    return xmlNewDocNode(element()->doc, element()->ns, bytes(m_itemName), nullptr);
}

TXMLNode *TXMLNodeCollection::AddItem()
{
    xmlNode *item = xmlAddChild(element(), newItemElement());
    m_document->structureChanged();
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
    m_document->structureChanged();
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
    // First item first; the list is taken before, as detaching changes it.
    const std::vector<xmlNode *> all = items();
    for (xmlNode *item : all)
        m_document->detach(item);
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
    const std::vector<xmlNode *> &all = items();
    for (size_t index = 0; index < all.size(); ++index) {
        if (all[index] == object->element()) {
            m_document->detach(all[index]);
            return int(index);
        }
    }
    return -1;
}
