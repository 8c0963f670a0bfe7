#pragma once

// The document-model runtime: typed views over the elements of one XML document.
//
// A node object (`TXMLNode`) views one element; every value lives in the
// document and nowhere else. Node objects belong to their document: the same
// element always gives the same node object, and any handle (`std::shared_ptr`)
// to a node, list or document keeps the whole document alive.
//
// Reaching an absent child element creates it as the last child of its parent,
// when reading as well as when writing, so the element order of a written
// document is the order of first touch. Reading an absent attribute creates it
// with an empty value. Values are texts; nothing is checked.
//
// Failure: every operation throws XmlError (files that cannot be read, parsed
// or written, a root that is not the expected one, the text of an element that
// holds more than one text node, a list index out of bounds).

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <vector>

struct _xmlNode;
class TXMLDocument;
class TXMLNode;
class TXMLNodeCollection;
class IXMLNodeCollection;

class XmlError : public std::runtime_error {
public:
    explicit XmlError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class IXMLDocument {
public:
    virtual ~IXMLDocument() = default;
    // The encoding named by the declaration: empty for a new document until set,
    // the declared one for a loaded document.
    virtual QString Encoding() const = 0;
    virtual void SetEncoding(const QString &encoding) = 0;
    virtual QString Version() const = 0;
    virtual void SetVersion(const QString &version) = 0;
    // The whole document as UTF-8, without indentation, with a declaration that
    // names UTF-8 (the bytes always are UTF-8, whatever Encoding says).
    virtual QByteArray SaveToXML() const = 0;
    // Writes SaveToXML() to the file atomically, replacing it.
    virtual void SaveToFile(const QString &fileName) const = 0;
    virtual std::shared_ptr<class IXMLNode> DocumentElement() = 0;
};

// A walk over the elements below one element, in document order, for passes
// that look at every value of a document without making node objects.
class XmlElementWalker {
public:
    virtual ~XmlElementWalker() = default;
    // An element opens: its local name and namespace URI (empty when none).
    virtual void Open(QStringView localName, QStringView namespaceUri) = 0;
    // The element last opened closes. `leaf`: it has no child element; its
    // text is then the content of its text and CDATA nodes, joined (comments
    // and processing instructions left out), and empty otherwise.
    virtual void Close(bool leaf, const QString &text) = 0;
};

class IXMLNode {
public:
    virtual ~IXMLNode() = default;
    // Elements bound through this interface live in the namespace of their parent.
    static constexpr const char *ElementNamespace = nullptr;

    virtual QString NodeName() const = 0; // qualified name
    virtual QString LocalName() const = 0;
    virtual QString NamespaceURI() const = 0;
    virtual QString Prefix() const = 0;

    // The content of the element's single text (or CDATA) node; empty when it
    // has no content. Throws when the element holds anything else.
    virtual QString Text() = 0;
    virtual void SetText(const QString &text) = 0;

    // The attribute (without namespace) of that name, created empty when absent.
    virtual QString Attribute(const QString &name) = 0;
    // Creates the attribute or replaces its value; an empty text keeps it, empty.
    virtual void SetAttribute(const QString &name, const QString &value) = 0;
    virtual bool HasAttribute(const QString &name) const = 0;

    // The first child element of that name (qualified or local) in this element's
    // namespace, created as the last child when absent.
    virtual std::shared_ptr<IXMLNode> ChildNode(const QString &name) = 0;
    // The same lookup without creation: null when absent.
    virtual std::shared_ptr<IXMLNode> FindChildNode(const QString &name) = 0;
    // The same lookup by a UTF-8 name, which is not copied.
    virtual std::shared_ptr<IXMLNode> FindChildNode(const char *name) = 0;
    virtual bool HasChildNodes() const = 0;
    // Number of child element nodes.
    virtual int ChildElementCount() const = 0;
    // Null for the root.
    virtual std::shared_ptr<IXMLNode> ParentNode() = 0;
    virtual std::shared_ptr<IXMLDocument> OwnerDocument() = 0;
    // This element and its content as UTF-8 markup.
    virtual QByteArray XML() const = 0;
    // Walks the elements below this one (not this one), opening and closing
    // each in document order.
    virtual void WalkElements(XmlElementWalker &walker) const = 0;
};

// Count, node at an index, clear, delete at an index, remove a node.
class IXMLNodeCollection : public virtual IXMLNode {
public:
    virtual int Count() = 0;
    virtual std::shared_ptr<IXMLNode> Nodes(int index) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    // Returns the node's former index among the items, or -1 when it is none of them.
    virtual int Remove(const std::shared_ptr<IXMLNode> &node) = 0;
};

enum class XmlRowKind { Attribute, Text, Child, List, TextList };

// One row of a binding class's element table, with its accessors, so that a
// document can be walked generically through the bindings (import checks, tests).
struct XmlBindingRow {
    XmlRowKind kind;
    const char *name;
    QString (*get)(IXMLNode &self);                              // Attribute, Text
    void (*set)(IXMLNode &self, const QString &value);           // Attribute, Text
    std::shared_ptr<IXMLNode> (*child)(IXMLNode &self);          // Child
    std::shared_ptr<IXMLNodeCollection> (*list)(IXMLNode &self); // List, TextList
};
using XmlBindingRows = std::vector<XmlBindingRow>;

// Makes a node object in the memory of its document (which destroys it).
using XmlNodeFactory = TXMLNode *(*)(std::pmr::memory_resource &memory);

template <class T> TXMLNode *makeXmlNode(std::pmr::memory_resource &memory)
{
    return new (memory.allocate(sizeof(T), alignof(T))) T();
}

// One row of a binding class's table of child classes: child elements `name`
// in namespace `ns` (null: the element's own) are viewed through the class
// the factory makes. A table ends with a row whose name is null; it lives as
// long as the program, shared by every node object of the class.
struct XmlChildClass {
    const char *name;
    XmlNodeFactory factory;
    const char *ns;
};

// A plain element view, and the base of every binding class.
class TXMLNode : public virtual IXMLNode {
public:
    TXMLNode();
    ~TXMLNode() override;
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;

    QString NodeName() const override;
    QString LocalName() const override;
    QString NamespaceURI() const override;
    QString Prefix() const override;
    QString Text() override;
    void SetText(const QString &text) override;
    QString Attribute(const QString &name) override;
    void SetAttribute(const QString &name, const QString &value) override;
    bool HasAttribute(const QString &name) const override;
    std::shared_ptr<IXMLNode> ChildNode(const QString &name) override;
    std::shared_ptr<IXMLNode> FindChildNode(const QString &name) override;
    std::shared_ptr<IXMLNode> FindChildNode(const char *name) override;
    bool HasChildNodes() const override;
    int ChildElementCount() const override;
    std::shared_ptr<IXMLNode> ParentNode() override;
    std::shared_ptr<IXMLDocument> OwnerDocument() override;
    QByteArray XML() const override;
    void WalkElements(XmlElementWalker &walker) const override;

    // The element table of the binding class (empty for a plain node).
    virtual const XmlBindingRows &BindingRows() const;

    // Child elements of that name in that namespace (null: this element's own)
    // are viewed through the class the factory makes; a later registration of
    // the same name and namespace replaces the earlier one (and any row of the
    // class's table for them).
    void RegisterChildNode(const char *name, XmlNodeFactory factory, const char *ns = nullptr);

protected:
    // The construction step: binding classes name their table of child
    // classes and make their lists here, then call the base.
    virtual void AfterConstruction();
    // The class's table of child classes (see XmlChildClass), in table order;
    // of two rows with the same name and namespace the later one counts.
    void SetChildClasses(const XmlChildClass *table) { m_childClasses = table; }

    // Accessor building blocks of the binding classes.
    QString ChildText(const char *name);
    void SetChildText(const char *name, const QString &value);
    QString AttributeText(const char *name);
    void SetAttributeText(const char *name, const QString &value);
    // The child element (found or created) through its node object, asked for I.
    template <class I> std::shared_ptr<I> ChildAs(const char *name)
    {
        return askFor<I>(childObject(name, I::ElementNamespace));
    }
    // Makes a list view of this element's `itemName` children (a name that
    // lives as long as the program), owned by the document.
    template <class L> L *CreateCollection(const char *itemName, bool textItems = false)
    {
        L *list = new (objectMemory(sizeof(L), alignof(L))) L();
        adoptCollection(list, itemName, textItems);
        return list;
    }

    template <class I> std::shared_ptr<I> share(I *object) const
    {
        return std::shared_ptr<I>(documentHandle(), object);
    }
    template <class I> std::shared_ptr<I> askFor(TXMLNode *node) const
    {
        if (!node)
            return nullptr;
        I *view = dynamic_cast<I *>(node);
        if (!view)
            throwInterfaceNotSupported(node);
        return share(view);
    }

    TXMLNode *childObject(const char *name, const char *ns);
    TXMLNode *findChildObject(const char *name, const char *ns);
    [[noreturn]] static void throwInterfaceNotSupported(const TXMLNode *node);
    std::shared_ptr<TXMLDocument> documentHandle() const;

    _xmlNode *element() const { return m_element; }

private:
    friend class TXMLDocument;
    friend class TXMLNodeCollection;
    struct Registration;

    void *objectMemory(std::size_t size, std::size_t alignment);
    void adoptCollection(TXMLNodeCollection *list, const char *itemName, bool textItems);
    // The node object of a child element, made through this node's registrations.
    TXMLNode *objectOfChild(_xmlNode *child);
    XmlNodeFactory childFactory(const _xmlNode *child) const;

    TXMLDocument *m_document = nullptr;
    _xmlNode *m_element = nullptr;
    const XmlChildClass *m_childClasses = nullptr;
    std::vector<Registration> m_registrations;
};

// A live view of the repeated children of one element that carry one name: it
// stores no items, it finds them in the element each time. Indexes are 0-based
// among the items only; other children between them are skipped.
class TXMLNodeCollection : public TXMLNode, public virtual IXMLNodeCollection {
public:
    int Count() override;
    std::shared_ptr<IXMLNode> Nodes(int index) override;
    void Clear() override;
    void Delete(int index) override;
    int Remove(const std::shared_ptr<IXMLNode> &node) override;

protected:
    // Element lists (an element whose content is its items) set these in their
    // construction step; list views get them from their owner. `itemName`
    // lives as long as the program (a literal).
    void SetItemTag(const char *itemName, bool textItems = false);

    // A new item element appended as the last child of the owner.
    TXMLNode *AddItem();
    // A new item element placed at `position` among ALL child nodes of the
    // owner (0: before the first; the number of child nodes: at the end).
    TXMLNode *InsertItem(int position);
    TXMLNode *ItemNode(int index);
    QString ItemText(int index);
    TXMLNode *AddTextItem(const QString &text);
    TXMLNode *InsertTextItem(int position, const QString &text);

private:
    friend class TXMLNode;
    bool isItem(_xmlNode *child) const;
    // The item elements in document order, found again after any change of
    // the document's element structure.
    const std::vector<_xmlNode *> &items();
    _xmlNode *itemElement(int index);
    _xmlNode *newItemElement();
    TXMLNode *owner();

    const char *m_itemName = "";
    bool m_textItems = false;
    TXMLNode *m_owner = nullptr; // null: the collection is its own element
    std::vector<_xmlNode *> m_items;
    quint64 m_itemsVersion = ~quint64(0);
};
