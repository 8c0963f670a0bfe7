#pragma once

// The one way this program parses XML bytes with libxml2, for the document
// model and the signer alike: a size limit, no NUL byte outside UTF-16/32,
// no DOCTYPE (refused as soon as the parser meets it, so no entity of a
// hostile document is ever expanded), no DTD loading, no network. Whitespace
// is kept as it is (the signer digests it).

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>

struct LiberaXmlDoc {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, LiberaXmlDoc>;

struct LeituraXml {
    enum class Falha { Nenhuma, GrandeDemais, ByteNul, SemMemoria, Doctype, MalFormado };
    XmlDocPtr doc;                  // set when falha is Nenhuma
    Falha falha = Falha::Nenhuma;
    QString motivo;                 // the parser's own text for MalFormado (may be empty)
    int linha = 0;                  // where the parser stopped, for MalFormado
};

// `url` names the document in the parser's messages (may be empty).
LeituraXml lerXmlProtegido(const QByteArray &xml, qint64 tamanhoMaximo, const QByteArray &url = {});
