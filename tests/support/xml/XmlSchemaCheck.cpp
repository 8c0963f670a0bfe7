/*
 * Compiles an XSD with libxml2, keeps it for later calls and validates XML held in memory against
 * it. schemaErrors gets the schema from compiled, parses the document and runs the validator; the
 * collect callback gathers messages from both schema compilation and validation into one list.
 */
#include "support/xml/XmlSchemaCheck.h"

#include <QFile>
#include <QHash>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <memory>

namespace {

struct SchemaFree {
    void operator()(xmlSchema *schema) const { xmlSchemaFree(schema); }
};
struct SchemaParserFree {
    void operator()(xmlSchemaParserCtxt *ctxt) const { xmlSchemaFreeParserCtxt(ctxt); }
};
struct SchemaValidFree {
    void operator()(xmlSchemaValidCtxt *ctxt) const { xmlSchemaFreeValidCtxt(ctxt); }
};
struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// libxml2 calls this back for each structured error; userData is the QStringList registered
// together with the callback.
void collect(void *userData, xmlError *error)
{
    auto *errors = static_cast<QStringList *>(userData);
    errors->append(QStringLiteral("line %1: %2").arg(error->line).arg(QString::fromUtf8(error->message).trimmed()));
}

// Compiling the NF-e schema takes a while; each one is compiled once per test run.
xmlSchema *compiled(const QString &xsdPath, QStringList *errors)
{
    static QHash<QString, std::shared_ptr<xmlSchema>> cache;
    if (auto found = cache.constFind(xsdPath); found != cache.constEnd())
        return found->get();
    std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
        xmlSchemaNewParserCtxt(QFile::encodeName(xsdPath).constData()));
    xmlSchemaSetParserStructuredErrors(parser.get(), &collect, errors);
    std::shared_ptr<xmlSchema> schema(xmlSchemaParse(parser.get()), SchemaFree());
    // A failed compilation is not cached, so the next call for that path compiles again and
    // reports the messages again. On success the cache keeps ownership and callers get a plain
    // pointer they must not free.
    if (!schema)
        return nullptr;
    cache.insert(xsdPath, schema);
    return schema.get();
}

} // namespace

QStringList schemaErrors(const QByteArray &xml, const QString &xsdPath)
{
    QStringList errors;
    xmlSchema *schema = compiled(xsdPath, &errors);
    if (!schema)
        return errors << QStringLiteral("schema %1 does not compile").arg(xsdPath);
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        return errors << QStringLiteral("the document is not well-formed XML");
    std::unique_ptr<xmlSchemaValidCtxt, SchemaValidFree> validator(xmlSchemaNewValidCtxt(schema));
    xmlSchemaSetValidStructuredErrors(validator.get(), &collect, &errors);
    // The validator returns a positive code for an invalid document and -1 for an internal
    // failure. The extra line keeps either from looking like a valid document when no message was
    // collected.
    if (xmlSchemaValidateDoc(validator.get(), doc.get()) != 0 && errors.isEmpty())
        errors << QStringLiteral("the document is not valid");
    return errors;
}
