#pragma once

// The one way this program parses XML bytes with libxml2, for the document
// model and the signer alike: a size limit, no NUL byte outside UTF-16/32,
// no DOCTYPE (refused as soon as the parser meets it, so no entity of a
// hostile document is ever expanded), no DTD loading, no network. Whitespace
// is kept as it is (the signer digests it).

#include <QByteArray>
#include <QString>

#include "platform/xml/PonteirosXml.h"

using XmlDocPtr = libxml::DocPtr;

struct LeituraXml {
    enum class Falha { Nenhuma, GrandeDemais, ByteNul, SemMemoria, Doctype, MalFormado };
    XmlDocPtr doc; // set when falha is Nenhuma
    Falha falha = Falha::Nenhuma;
    QString motivo; // the parser's own text for MalFormado (may be empty)
    int linha = 0;  // where the parser stopped, for MalFormado
    // MalFormado because elements nest deeper than the parser allows
    // (profundidadeMaxima levels).
    bool profundoDemais = false;
};

// `url` names the document in the parser's messages (may be empty).
LeituraXml lerXmlProtegido(const QByteArray &xml, qint64 tamanhoMaximo, const QByteArray &url = {});
