/*
 * Builds the request by joining bytes: the message goes in unescaped, so it must already be UTF-8
 * XML without a declaration of its own.
 */
#include "transmission/soap/EnvelopeSoap.h"

QByteArray MontarEnvelopeSoap(const QString &namespaceServico, const QByteArray &mensagem)
{
    QByteArray e;
    // Room for the fixed markup, just to spare reallocations.
    e.reserve(mensagem.size() + 400);
    e += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    e += "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
    e += "<soap12:Body>";
    e += "<nfeDadosMsg xmlns=\"" + namespaceServico.toUtf8() + "\">";
    e += mensagem;
    e += "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    return e;
}
