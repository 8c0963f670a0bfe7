#pragma once

// What the generated binding classes build on: the runtime, the list templates
// every list row expands to, and the namespaces of the documents.
//
// How a table file becomes classes is described in docs/ARCHITECTURE.md
// ("Document models") and in binding/Declarations.inc.

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <memory>

inline constexpr char XmlDsigNamespace[] = "http://www.w3.org/2000/09/xmldsig#";

// The interface of a list of bound items: add, insert (index), item (index).
template <class IItem> class IXMLBindingList : public virtual IXMLNodeCollection {
public:
    // A new item appended as the last child of the list's element.
    virtual std::shared_ptr<IItem> Add() = 0;
    // A new item at that position among all child nodes of the list's element.
    virtual std::shared_ptr<IItem> Insert(int index) = 0;
    virtual std::shared_ptr<IItem> Get_Item(int index) = 0;
};

// The interface of a list of text-only items.
class IXMLTextList : public virtual IXMLNodeCollection {
public:
    virtual std::shared_ptr<IXMLNode> Add(const QString &text) = 0;
    virtual std::shared_ptr<IXMLNode> Insert(int index, const QString &text) = 0;
    virtual QString Get_Item(int index) = 0;
};

template <class IItem, class IList> class TXMLBindingList : public TXMLNodeCollection, public IList {
public:
    std::shared_ptr<IItem> Add() override { return askFor<IItem>(AddItem()); }
    std::shared_ptr<IItem> Insert(int index) override { return askFor<IItem>(InsertItem(index)); }
    std::shared_ptr<IItem> Get_Item(int index) override { return askFor<IItem>(ItemNode(index)); }
};

template <class IList> class TXMLTextList : public TXMLNodeCollection, public IList {
public:
    std::shared_ptr<IXMLNode> Add(const QString &text) override { return askFor<IXMLNode>(AddTextItem(text)); }
    std::shared_ptr<IXMLNode> Insert(int index, const QString &text) override
    {
        return askFor<IXMLNode>(InsertTextItem(index, text));
    }
    QString Get_Item(int index) override { return ItemText(index); }
};
