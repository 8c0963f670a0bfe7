#pragma once

// The serialiser of the documents the program writes (created NF-e
// documents, signed documents): the bytes libxml2's xmlSaveDoc gives for the
// tree with the encoding "UTF-8" and no formatting, written straight into one
// array.

#include <QByteArray>

class QIODevice;
struct _xmlDoc;

namespace xmlrt {

// Appends the document to `out` and returns true; returns false (with `out`
// as it was) when the tree holds anything beyond elements, attributes and
// text (comments, CDATA, processing instructions, entity references, a DTD,
// nodes beside the root), which the caller then leaves to libxml2.
bool writeDocumentUtf8(const _xmlDoc *doc, QByteArray &out);

// The whole document into `out`: through writeDocumentUtf8, or libxml2's
// serialiser for what that leaves; false when libxml2 fails.
bool saveDocumentUtf8(_xmlDoc *doc, QByteArray &out);

// The same bytes written to `device` through a small buffer, so that a large
// document is never held whole in memory; false when the device refuses a
// write or libxml2 fails.
bool saveDocumentUtf8(_xmlDoc *doc, QIODevice &device);

}  // namespace xmlrt
