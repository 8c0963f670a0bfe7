#pragma once

// The serialiser of the documents the program writes (created NF-e
// documents, signed documents): the bytes libxml2's xmlSaveDoc gives for the
// tree with the encoding "UTF-8" and no formatting, written straight into one
// array or through a small buffer to a device.

#include <QByteArray>

class QIODevice;
struct _xmlDoc;
struct _xmlNode;

namespace xmlrt {

// Appends the whole document to `out`: documents of elements, attributes and
// text (what this program builds) are written here, anything else (comments,
// CDATA, processing instructions, entity references, a DTD, nodes beside the
// root) by libxml2's serialiser, with the same bytes; false when libxml2
// fails.
bool saveDocumentUtf8(_xmlDoc *doc, QByteArray &out);

// The same bytes written to `device` through a small buffer, so that a large
// document is never held whole in memory; false when the device refuses a
// write or libxml2 fails.
bool saveDocumentUtf8(_xmlDoc *doc, QIODevice &device);

// Appends one element with everything under it, as it stands inside the
// whole document's bytes above (its namespace declarations are its own);
// false when it holds what only libxml2's serialiser writes.
bool saveElementUtf8(const _xmlNode *element, QByteArray &out);

} // namespace xmlrt
