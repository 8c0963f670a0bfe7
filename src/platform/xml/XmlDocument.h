#pragma once

#include "platform/xml/XmlNode.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

struct _xmlDoc;

// The deepest nesting of elements a document read here may have.
int profundidadeMaxima();

// An element name in a namespace.
struct XmlElementName {
    const char *name = nullptr;
    const char *ns = nullptr;
};

// Where the element to bind may stand besides the root: files that come from
// outside sometimes wrap it. Names and namespaces match exactly, and a
// document holding the element more than once is refused as ambiguous.
struct XmlRootWrappers {
    // A SOAP 1.1 or 1.2 envelope whose Body holds the element as its child,
    // or inside one of `resultWrappers` that is the Body's child.
    bool soapEnvelope = false;
    // The services' result wrappers (`nfeResultMsg` of the service's
    // namespace) that may hold the element as their child, as the root or
    // as the child of an envelope's Body.
    std::vector<XmlElementName> resultWrappers;
    // A root of this name, in the element's namespace, holding the element as a child.
    const char *parentElement = nullptr;
};

// One XML document and the node objects that view its elements. Made only
// through Create/Load and held by std::shared_ptr; every node handle shares
// that ownership.
class TXMLDocument final : public IXMLDocument, public std::enable_shared_from_this<TXMLDocument> {
public:
    // An empty document with that XML version and no encoding.
    static std::shared_ptr<TXMLDocument> Create(const QString &version = QStringLiteral("1.0"));
    // Parses a file. Only a regular file of at most TamanhoMaximoDocumento
    // bytes is read; a document with a DOCTYPE declaration (which no NF-e nor
    // reply has: entities declared there would be expanded on every read) or
    // with anything after its root element is refused; the network is never
    // touched. Throws XmlError naming the file when it cannot be read, is
    // refused or is not well-formed.
    static std::shared_ptr<TXMLDocument> Load(const QString &fileName);
    static std::shared_ptr<TXMLDocument> LoadFromXML(const QByteArray &xml, const QString &sourceName = QString());
    ~TXMLDocument() override;

    QString Encoding() const override;
    void SetEncoding(const QString &encoding) override;
    QString Version() const override;
    void SetVersion(const QString &version) override;
    QByteArray SaveToXML() const override;
    void SaveToFile(const QString &fileName) const override;
    std::shared_ptr<IXMLNode> DocumentElement() override;

    // Binds the document element `name` in namespace `ns` to the class the
    // factory makes (creating it, with `ns` as its default namespace, in an empty
    // document) and returns its node object. Throws XmlError "Interface not
    // supported" naming the expected and the found root when the root is another
    // element and no allowed wrapper holds the expected one.
    TXMLNode *BindRoot(const char *name, const char *ns, XmlNodeFactory factory, const XmlRootWrappers &wrappers = {});

    // The libxml2 tree, for the signer, which signs a document built here in
    // place (platform/crypto XmlSigner::useDocument). This object keeps
    // owning it; node objects of elements removed there must not be used.
    _xmlDoc *LibxmlDocument() const { return doc(); }

private:
    friend class TXMLNode;
    friend class TXMLNodeCollection;
    struct Impl;

    TXMLDocument();
    // The node object of an element: the one already made, or a new one from the factory.
    TXMLNode *objectOf(_xmlNode *element, XmlNodeFactory factory);
    // Memory for node objects, given back all at once with the document.
    void *objectMemory(std::size_t size, std::size_t alignment);
    // The document destroys the object (made in objectMemory) before its tree.
    void adoptObject(TXMLNode *object);
    TXMLNode *existingObjectOf(_xmlNode *element) const;
    // The node object of any element, made the way its parent (or, for the
    // root, the document's binding) chooses its class.
    TXMLNode *objectFor(_xmlNode *element);
    // A new element named `name` appended to `parent`: in the parent's namespace
    // and prefix, or declaring `ns` as its default namespace when that differs.
    _xmlNode *appendElement(_xmlNode *parent, const char *name, const char *ns);
    // Takes an element out of the tree; it is freed with the document, so that
    // handles to it stay valid.
    void detach(_xmlNode *element);
    // Counts changes of the element structure, so that list views may keep
    // their items between changes.
    quint64 structureVersion() const;
    void structureChanged();
    _xmlDoc *doc() const;

    std::unique_ptr<Impl> d;
};

// Opens a file and binds its document element as class T, asked for interface I.
template <class T, class I>
std::shared_ptr<I> GetDocBinding(const std::shared_ptr<TXMLDocument> &document, const char *name, const char *ns,
                                 const XmlRootWrappers &wrappers = {})
{
    TXMLNode *root = document->BindRoot(name, ns, &makeXmlNode<T>, wrappers);
    I *view = dynamic_cast<I *>(root);
    if (!view)
        throw XmlError(QStringLiteral("O documento não é o esperado: o elemento raiz não é do tipo pedido."));
    return std::shared_ptr<I>(document, view);
}
