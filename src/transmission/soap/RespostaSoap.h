#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading the authority's answer out of a response.

// The answer element `nome` of a response as standalone XML text, without
// declaration. The response must be one well-formed document (no DOCTYPE,
// nothing after its root) holding the answer, in the NF-e namespace, as its
// root, as the child of the service's result wrapper `nfeResultMsg` in
// `namespaceServico` that is the root, or in a SOAP 1.2 or 1.1 envelope as the
// child of its Body or of that wrapper there; any prefixes and blanks inside
// tags do not matter, names and namespaces match exactly. `nome` may be
// "nfeResultMsg" itself (in `namespaceServico`); when `filho` is given, only
// an element that holds a child element of that name counts (the
// authorisation's nfeResultMsg holds retEnviNFe).
//
// The element keeps its bytes as received when it stands on its own (no
// prefix, its namespace declared on itself); otherwise it is written out again
// with its namespace as the default one, so readers find "<retConsReciNFe".
//
// An answer sent as escaped text inside the result wrapper (its tags as &lt;
// and &gt;) is unescaped by the parser, exactly once, and read the same way;
// only then are the accented-letter HTML entities some services use in
// xMotivo turned into letters (DecodificarEntidadesXml).
//
// nullopt when the response is not such a document, is empty, holds no such
// element there, or holds it more than once (an ambiguous Body is no answer).
std::optional<QByteArray> ExtrairElementoXml(const QByteArray &resposta, const QString &nome, const QString &filho,
                                             const QString &namespaceServico);

// The answer element (standalone XML text, as ExtrairElementoXml gives it)
// written again with RemoverAcentos applied to its texts and attribute values
// only: names, namespaces and the markup are left alone, so the result is
// still a document. Folding the raw text instead would take the apostrophes
// of attribute values written with them, and the document with them.
// Blank-only text between tags is dropped, so the result has no line break.
// nullopt when the text is not one well-formed element.
std::optional<QByteArray> DobrarTextosXml(const QByteArray &elemento);

// The reason a SOAP fault gives (SOAP 1.2 Reason/Text, SOAP 1.1
// faultstring) followed by its code in parentheses; empty when the response
// holds no Fault.
QString MotivoFalhaSoap(const QByteArray &corpo);

// decodificar = true: the HTML entities of accented letters ("&aacute;" ...
// "&Ccedil;", 26 in all) become their letters. The five markup entities are
// left for the XML parser, which resolves them exactly once, so a legitimate
// "&amp;lt;" in a text stays "&lt;" in the document and "<" in its value.
// decodificar = false: the five markup characters become entities ("&" first).
QString DecodificarEntidadesXml(const QString &texto, bool decodificar);

// Puts the UTF-8 byte-order mark in front of a reply text. Always true.
bool ConverterParaUtf8ComBom(QByteArray &texto);
