#pragma once

#include <QByteArray>
#include <QString>

class TXMLDocument;

// Signing of the documents that leave the program signed (NF-e, events,
// number voiding), in place, file to file.

// Result codes of the signing entry.
enum CodigoAssinatura : int {
    AssinaturaFeita = 1,       // signed and written back
    AssinaturaRecusada = -1,   // not signed; the file is untouched
    AssinaturaSemArquivo = -3, // no file at the path
};

struct ResultadoAssinatura {
    int codigo = AssinaturaRecusada;
    QString motivo; // why it was not signed (for logs and tests); empty when signed
};

// The signing entry with its reason. Signs NFe/infNFe, evento/infEvento or
// inutNFe/infInut (NF-e namespace, exact names, Id of the layout's form; see
// XmlSigner::selectElement for what is refused) with the certificate of
// EscolherCertificado. Reads only a regular file up to the document size cap,
// and writes the signed document back only when the file is still the one it
// read (same file, size and modification time), else reports the change (-1). An unreadable document shows the box
// "Error: " + the parser's message; a failed save shows "Error: " + why and
// gives -1. An expired certificate is refused (-1) after the picker's expiry
// message, or with that message when the default file chose it. Never throws.
ResultadoAssinatura assinarXmlPath(const QString &caminho);

// The same, as its code only: 1, -1 or -3.
int fncAssinarXMLPath(const QString &caminho);

// The signing step: signs `pasta` + "/" + the name part of `nomeArquivo` and
// returns `nomeArquivo` exactly as given when it was signed, else an empty
// text, after showing the step's message for -3 and -1 (the -1 box tells why
// on its second line). The document kind
// has no effect. `numeroNotaAtual` is named in the message of an unexpected
// failure.
QString AssinarArquivoXml(const QString &pasta, const QString &nomeArquivo, const QString &tipoDocumento,
                          const QString &numeroNotaAtual = QString());

// A document built in memory (the NF-e of the generation), signed in place
// like a file by assinarXmlPath: same element, same checks, same certificate
// choice. `assinado` receives the signed document's bytes as the file would
// hold them; on a refusal it is empty and the document is left unsigned.
// `semAssinatura`, when given, holds the document's bytes as it stands
// (SaveToXML): the signed bytes are made from them (XmlSigner::toBytes).
// Never throws.
ResultadoAssinatura assinarDocumento(TXMLDocument &documento, QByteArray &assinado,
                                     const QByteArray *semAssinatura = nullptr);

// The signing step for such a document: the signed bytes, or an empty array
// after the step's -1 box (the reason on its second line).
QByteArray AssinarDocumentoXml(TXMLDocument &documento, const QString &numeroNotaAtual = QString(),
                               const QByteArray *semAssinatura = nullptr);
