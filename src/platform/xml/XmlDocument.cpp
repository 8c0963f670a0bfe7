/*
 * Owns a libxml2 tree together with the node objects that represent its elements, and creates,
 * reads and writes it. Reading goes from file to bytes to the guarded parser, whose failures
 * become XmlError messages for the user. BindRoot registers a factory for a root name, creates the
 * root of an empty document or finds the wanted element inside the wrappers allowed, and returns
 * its object. An element has at most one object, made on first request and reachable through the
 * element's _private field. Appending and detaching raise a version number, and detached elements
 * live as long as the document, so objects bound to them stay usable.
 */
#include "platform/xml/XmlDocument.h"

#include "platform/xml/LeituraProtegida.h"
#include "platform/xml/PonteirosXml.h"

#include "platform/system/ArquivoRegular.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlWriter.h"

#include <QFile>
#include <QSaveFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

using namespace xmlrt;

namespace {

const char *const soapNamespaces[] = {
    "http://schemas.xmlsoap.org/soap/envelope/", // SOAP 1.1
    "http://www.w3.org/2003/05/soap-envelope",   // SOAP 1.2
};

// A null namespace and an empty one are described alike, as none.
QString describe(const char *name, const char *ns)
{
    if (!ns || !*ns)
        return QStringLiteral("\"%1\" sem namespace").arg(QString::fromUtf8(name));
    return QStringLiteral("\"%1\" do namespace \"%2\"").arg(QString::fromUtf8(name), QString::fromUtf8(ns));
}

bool isElement(const xmlNode *node, const char *name, const char *ns)
{
    return node->type == XML_ELEMENT_NODE && nameMatches(node, name) && sameNamespace(namespaceOf(node), ns);
}

// Counts matches at any depth below parent, without parent itself. It also descends into a match,
// so an element X that holds another X counts as 2.
int countDescendants(const xmlNode *parent, const char *name, const char *ns)
{
    int count = 0;
    for (xmlNode *child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(child, name, ns))
            ++count;
        count += countDescendants(child, name, ns);
    }
    return count;
}

bool isResultWrapper(const xmlNode *node, const XmlRootWrappers &wrappers)
{
    for (const XmlElementName &wrapper : wrappers.resultWrappers) {
        if (isElement(node, wrapper.name, wrapper.ns))
            return true;
    }
    return false;
}

[[noreturn]] void throwAmbiguous(const char *name, const char *ns)
{
    throw XmlError(QStringLiteral("O documento tem o elemento %1 mais de uma vez e foi recusado por ser ambíguo: "
                                  "um documento traz um só. Confira se é o arquivo certo.")
                       .arg(describe(name, ns)));
}

// The element where a wrapper may hold it: a child of `holder`, or a child of
// a result wrapper that is a child of `holder`. Anywhere else it is not taken,
// and a second one anywhere below `holder` makes the document ambiguous.
xmlNode *childOrWrapped(xmlNode *holder, const char *name, const char *ns, const XmlRootWrappers &wrappers)
{
    // The count comes before the search, so a second match deeper down is refused even when the
    // first one stands in an accepted place.
    if (countDescendants(holder, name, ns) > 1)
        throwAmbiguous(name, ns);
    for (xmlNode *child = holder->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(child, name, ns))
            return child;
        // A result wrapper without the element does not end the search; the loop goes on to the
        // next sibling.
        if (isResultWrapper(child, wrappers)) {
            if (xmlNode *inner = findChild(child, name, ns))
                return inner;
        }
    }
    return nullptr;
}

// Tries the accepted outer forms in turn: the parent element, then, only if soapEnvelope is set, a
// bare result wrapper as root and an Envelope of either SOAP version. Null means that no form fits
// or that the element is not in its place, and BindRoot reports both as the wrong document.
xmlNode *unwrap(xmlNode *root, const char *name, const char *ns, const XmlRootWrappers &wrappers)
{
    // The parent element is expected in the same namespace as the element sought, whereas each
    // result wrapper carries its own.
    if (wrappers.parentElement && isElement(root, wrappers.parentElement, ns)) {
        if (countDescendants(root, name, ns) > 1)
            throwAmbiguous(name, ns);
        return findChild(root, name, ns);
    }
    if (!wrappers.soapEnvelope)
        return nullptr;
    if (isResultWrapper(root, wrappers)) {
        if (countDescendants(root, name, ns) > 1)
            throwAmbiguous(name, ns);
        return findChild(root, name, ns);
    }
    for (const char *soap : soapNamespaces) {
        if (!isElement(root, "Envelope", soap))
            continue;
        // Body must be in the same SOAP version's namespace as its Envelope.
        xmlNode *body = findChild(root, "Body", soap);
        return body ? childOrWrapped(body, name, ns, wrappers) : nullptr;
    }
    return nullptr;
}

void initialiseLibrary()
{
    // The initialiser of a local static runs once, even if several threads arrive here together.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

} // namespace

struct TXMLDocument::Impl {
    struct RootRegistration {
        QByteArray name;
        QByteArray ns;
        XmlNodeFactory factory;
    };
    // Node objects first, then the memory they were made in, then detached
    // elements, then the tree.
    libxml::DocPtr doc;
    // Elements taken out by detach, which no longer belong to the tree and so are not freed with
    // it. They must go before doc, because freeing a node consults the dictionary of its document;
    // members are destroyed in reverse order of declaration, which gives that order.
    std::vector<libxml::NodePtr> detached;
    // The first block is 16 KiB, 16384 bytes. Such a resource returns memory only when it is
    // destroyed itself, so single objects are never deallocated.
    std::pmr::monotonic_buffer_resource memory{16 * 1024};
    std::vector<TXMLNode *> objects;
    std::vector<RootRegistration> rootRegistrations;
    QString encoding;
    // Grows with each structural change, so code that remembered an earlier value can tell that
    // what it derived from the tree is out of date.
    quint64 structureVersion = 0;
    // The dictionary's entries of the element names appendElement was given
    // last, by where the caller's name lies (the bindings give literals); an
    // entry counts only while that name still reads the same.
    struct InternedName {
        const char *name = nullptr;
        const xmlChar *entry = nullptr;
    };
    std::array<InternedName, 256> internedNames{}; // by the top 8 bits of a hash of the address

    Impl() = default;
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    ~Impl()
    {
        // The objects were built inside memory, so only their destructors are called here, never
        // delete. The newest goes first, while the tree and the detached elements still exist.
        for (auto object = objects.rbegin(); object != objects.rend(); ++object)
            (*object)->~TXMLNode();
    }
};

TXMLDocument::TXMLDocument() : d(std::make_unique<Impl>()) {}

TXMLDocument::~TXMLDocument() = default;

std::shared_ptr<TXMLDocument> TXMLDocument::Create(const QString &version)
{
    initialiseLibrary();
    std::shared_ptr<TXMLDocument> document(new TXMLDocument);
    document->d->doc.reset(xmlNewDoc(bytes(version.toUtf8().constData())));
    if (!document->d->doc)
        throw XmlError(
            QStringLiteral("Sem memória para criar um documento XML: feche outros programas e tente de novo."));
    // Element and attribute names are kept once, in the document's dictionary,
    // as a parsed document keeps them.
    document->d->doc->dict = xmlDictCreate();
    // The document has no root yet; BindRoot creates it on first use.
    return document;
}

std::shared_ptr<TXMLDocument> TXMLDocument::Load(const QString &fileName)
{
    QString error;
    // The size limit already applies while the file is read, and LoadFromXML then uses the file
    // name in its messages.
    const std::optional<ArquivoLido> file = lerArquivoRegular(fileName, TamanhoMaximoDocumento, &error);
    if (!file)
        throw XmlError(error);
    return LoadFromXML(file->conteudo, fileName);
}

std::shared_ptr<TXMLDocument> TXMLDocument::LoadFromXML(const QByteArray &xml, const QString &sourceName)
{
    initialiseLibrary();
    LeituraXml lida = lerXmlProtegido(xml, TamanhoMaximoDocumento);
    // Every failure throws, so past the switch lida.doc holds a parsed tree with a root element.
    switch (lida.falha) {
    case LeituraXml::Falha::Nenhuma:
        break;
    case LeituraXml::Falha::GrandeDemais:
        throw XmlError(QStringLiteral("\"%1\" tem mais que os %2 bytes que um documento pode ter e não foi lido: "
                                      "confira se é o arquivo certo.")
                           .arg(sourceName)
                           .arg(TamanhoMaximoDocumento));
    case LeituraXml::Falha::ByteNul:
        throw XmlError(
            QStringLiteral("\"%1\" contém um byte nulo (NUL): não é um documento XML e não foi lido. Confira se é o "
                           "arquivo certo.")
                .arg(sourceName));
    case LeituraXml::Falha::SemMemoria:
        throw XmlError(
            QStringLiteral("Sem memória para ler \"%1\": feche outros programas e tente de novo.").arg(sourceName));
    case LeituraXml::Falha::Doctype:
        throw XmlError(QStringLiteral("\"%1\" traz uma declaração DOCTYPE, que nenhum documento de NF-e nem resposta "
                                      "da SEFAZ tem, e não foi lido: confira se é o arquivo certo.")
                           .arg(sourceName));
    case LeituraXml::Falha::MalFormado:
        if (lida.profundoDemais)
            throw XmlError(
                QStringLiteral("\"%1\" tem elementos encaixados uns nos outros em mais de %2 níveis (linha %3), "
                               "o que nenhum documento de NF-e tem, e não foi lido: confira se é o arquivo "
                               "certo.\nDetalhe: %4")
                    .arg(sourceName)
                    .arg(profundidadeMaxima())
                    .arg(lida.linha)
                    .arg(lida.motivo));
        throw XmlError(juntarDetalhe(QStringLiteral("\"%1\" não é um documento XML bem formado (erro na linha %2): "
                                                    "confira se o arquivo está completo e é o certo.")
                                         .arg(sourceName)
                                         .arg(lida.linha),
                                     lida.motivo));
    }
    xmlDoc *parsed = lida.doc.release();
    std::shared_ptr<TXMLDocument> document(new TXMLDocument);
    document->d->doc.reset(parsed);
    // The encoding the file declared is kept apart from the tree, where SetEncoding can change it.
    document->d->encoding = text(parsed->encoding);
    return document;
}

xmlDoc *TXMLDocument::doc() const
{
    return d->doc.get();
}

QString TXMLDocument::Encoding() const
{
    return d->encoding;
}

void TXMLDocument::SetEncoding(const QString &encoding)
{
    // Changes only the text that Encoding returns; the encoding field of the tree stays as it was.
    d->encoding = encoding;
}

QString TXMLDocument::Version() const
{
    return text(doc()->version);
}

void TXMLDocument::SetVersion(const QString &version)
{
    // The tree owns its version string and xmlFreeDoc releases it with xmlFree, so the old one is
    // freed here and the new one is a copy made by xmlStrdup.
    if (doc()->version)
        xmlFree(const_cast<xmlChar *>(doc()->version));
    doc()->version = xmlStrdup(bytes(version.toUtf8().constData()));
}

QByteArray TXMLDocument::SaveToXML() const
{
    QByteArray out;
    // Elements, attributes and text, what this program builds, are written
    // here; anything else through libxml2, with the same bytes.
    if (!saveDocumentUtf8(doc(), out))
        throw XmlError(QStringLiteral("Não foi possível montar o texto do documento XML."));
    return out;
}

void TXMLDocument::SaveToFile(const QString &fileName) const
{
    // Written as it is serialised, into a temporary file that replaces the
    // old one only once complete. The explicit flush matters: commit() does
    // not notice a failure of its own final flush.
    QSaveFile file(fileName);
    // Cleared so that a number read after a failure comes from this save and not from an earlier
    // call.
    errno = 0;
    // The chain stops at the first step that fails, so commit, which replaces the old file, is
    // reached only after everything was written and flushed.
    if (file.open(QIODevice::WriteOnly) && saveDocumentUtf8(doc(), file) && file.flush() && file.commit())
        return;
    // The error number, state and text are all taken before cancelWriting, which can change them.
    const int number = errno;
    const bool writeFailed = file.error() != QFileDevice::NoError;
    const QString error = file.errorString();
    file.cancelWriting();
    // If the file itself reports no error, the serialisation failed, and the message must not
    // blame the disk.
    if (!writeFailed)
        throw XmlError(QStringLiteral("Não foi possível montar o texto do documento XML."));
    throw XmlError(QStringLiteral("Não foi possível gravar o arquivo XML \"%1\": %2")
                       .arg(fileName, causaGravacao(fileName, number, error)));
}

std::shared_ptr<IXMLNode> TXMLDocument::DocumentElement()
{
    xmlNode *root = xmlDocGetRootElement(doc());
    if (!root)
        return nullptr;
    TXMLNode *object = objectFor(root);
    // The pointer shares ownership of the document but points to the node object, so holding the
    // root keeps the whole document alive. The node has no reference count of its own.
    return std::shared_ptr<IXMLNode>(shared_from_this(), object);
}

TXMLNode *TXMLDocument::BindRoot(const char *name, const char *ns, XmlNodeFactory factory,
                                 const XmlRootWrappers &wrappers)
{
    bool replaced = false;
    // A name and namespace pair is registered once, and a later call replaces its factory. This
    // affects only objects not made yet.
    for (Impl::RootRegistration &registration : d->rootRegistrations) {
        if (registration.name == name && sameNamespace(registration.ns.constData(), ns)) {
            registration.factory = factory;
            replaced = true;
        }
    }
    if (!replaced)
        d->rootRegistrations.push_back({QByteArray(name), QByteArray(ns), factory});

    xmlNode *root = xmlDocGetRootElement(doc());
    if (!root) {
        root = xmlNewDocNode(doc(), nullptr, bytes(name), nullptr);
        // The null prefix makes this the default namespace, so the root is written without a
        // prefix.
        xmlSetNs(root, xmlNewNs(root, bytes(ns), nullptr));
        xmlDocSetRootElement(doc(), root);
        structureChanged();
    }
    // The root itself is tried first; wrappers matter only when it is not the element asked for.
    xmlNode *target = isElement(root, name, ns) ? root : unwrap(root, name, ns, wrappers);
    if (!target) {
        throw XmlError(QStringLiteral("O documento não é o esperado: o elemento raiz devia ser %1 e é %2. Confira se "
                                      "é o arquivo certo.")
                           .arg(describe(name, ns), describe(chars(root->name), namespaceOf(root))));
    }
    // An object made earlier is returned as it is, whatever factory was passed. A document should
    // therefore be bound before its element is reached in another way, or the object keeps the
    // type it was first given.
    if (TXMLNode *existing = existingObjectOf(target))
        return existing;
    return objectOf(target, factory);
}

TXMLNode *TXMLDocument::existingObjectOf(xmlNode *element) const
{
    // libxml2 leaves _private to the application; it is null until objectOf stores the object
    // there.
    return static_cast<TXMLNode *>(element->_private);
}

void *TXMLDocument::objectMemory(std::size_t size, std::size_t alignment)
{
    return d->memory.allocate(size, alignment);
}

void TXMLDocument::adoptObject(TXMLNode *object)
{
    // If the list cannot grow, nobody else would run the object's destructor, so it runs here. Its
    // memory stays with the resource until the document goes.
    try {
        d->objects.push_back(object);
    } catch (...) {
        object->~TXMLNode();
        throw;
    }
}

TXMLNode *TXMLDocument::objectOf(xmlNode *element, XmlNodeFactory factory)
{
    if (TXMLNode *existing = existingObjectOf(element))
        return existing;
    // Without a factory the element gets a plain TXMLNode.
    TXMLNode *object = factory ? factory(d->memory) : makeXmlNode<TXMLNode>(d->memory);
    // The object is adopted before it is linked, so if adopting throws, the element is not left
    // pointing to a destroyed object.
    adoptObject(object);
    object->m_document = this;
    object->m_element = element;
    element->_private = object;
    // Comes last, so the object already knows its document and element, and a lookup of this
    // element from inside the call finds this object instead of making a second one.
    object->AfterConstruction();
    return object;
}

TXMLNode *TXMLDocument::objectFor(xmlNode *element)
{
    if (TXMLNode *existing = existingObjectOf(element))
        return existing;
    xmlNode *parent = element->parent;
    // The parent's object decides what its child becomes, so missing ancestors are made first. For
    // c in b in root a, with no objects yet, the calls climb to a, and then a makes b and b makes
    // c.
    if (parent && parent->type == XML_ELEMENT_NODE)
        return objectFor(parent)->objectOfChild(element);
    // Reached for an element without a parent element: the root, or one that was detached.
    for (const Impl::RootRegistration &registration : d->rootRegistrations) {
        if (isElement(element, registration.name.constData(), registration.ns.constData()))
            return objectOf(element, registration.factory);
    }
    return objectOf(element, nullptr);
}

xmlNode *TXMLDocument::appendElement(xmlNode *parent, const char *name, const char *ns)
{
    xmlNode *element = nullptr;
    // A null namespace means the parent's. The new element then shares the parent's namespace
    // record and writes no declaration of its own.
    if (!ns || sameNamespace(namespaceOf(parent), ns)) {
        // As xmlNewDocNode, which looks the name up in the dictionary on
        // every call.
        const xmlChar *entry = nullptr;
        if (xmlDict *dict = doc()->dict) {
            const auto bits = quint64(reinterpret_cast<quintptr>(name));
            // The shift by 56 leaves the top 8 of 64 bits, a number from 0 to 255, which always
            // fits the 256 entries. Two addresses may share an entry; the later one then replaces
            // the earlier.
            Impl::InternedName &interned = d->internedNames[(bits * 0x9E3779B97F4A7C15ull) >> 56];
            // The address alone is not enough, since a buffer may hold another name by now, so the
            // text is compared too. An unused entry has a null name and fails the first test.
            if (interned.name == name && sameName(interned.entry, name)) {
                entry = interned.entry;
            } else if ((entry = xmlDictLookup(dict, bytes(name), -1))) {
                interned = {name, entry};
            }
        }
        // Without a dictionary, or if the lookup failed, libxml2 makes its own copy of the name.
        if (!entry) {
            element = xmlNewDocNode(doc(), parent->ns, bytes(name), nullptr);
        } else if ((element = xmlNewNodeEatName(parent->ns, const_cast<xmlChar *>(entry)))) {
            // Freeing a node looks for the dictionary through doc; only then is the shared name
            // recognised and left alone.
            element->doc = doc(); // what xmlNewDocNode adds to it
        }
    } else {
        element = xmlNewDocNode(doc(), nullptr, bytes(name), nullptr);
        // The declaration needs a node to hang on, so the element is created without a namespace
        // and receives it afterwards, as the default one.
        xmlSetNs(element, xmlNewNs(element, bytes(ns), nullptr));
    }
    structureChanged();
    return xmlAddChild(parent, element);
}

void TXMLDocument::detach(xmlNode *element)
{
    // The element is unlinked but not freed, because its node object and those of its descendants
    // may still be in use. It is released together with the document.
    xmlUnlinkNode(element);
    d->detached.emplace_back(element);
    structureChanged();
}

quint64 TXMLDocument::structureVersion() const
{
    return d->structureVersion;
}

void TXMLDocument::structureChanged()
{
    ++d->structureVersion;
}
