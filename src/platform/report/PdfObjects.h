#pragma once

// The objects of one PDF file, written one after the other into memory: the
// header, numbered objects (in any order; a number may be taken before its
// object is written, so objects can name one another), streams compressed
// with Flate, then the cross-reference table and the trailer.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QDateTime;

class PdfObjects {
public:
    PdfObjects();

    // A number for an object written later.
    int reserve();
    // Starts object `id` (from reserve()) and returns the file to write its
    // body into; end() closes it.
    QByteArray &begin(int id);
    void end();
    // A stream object: the entries of its dictionary (without "<<" and ">>"
    // and without /Length, /Filter) and its data, compressed with Flate.
    void stream(int id, QByteArrayView entries, QByteArrayView data);
    // The same for data already compressed with Flate.
    void compressedStream(int id, QByteArrayView entries, QByteArrayView compressed);

    // Ends the file with the catalogue `root` and the information `info`;
    // returns the whole file and leaves this object empty. Every reserved
    // number must have been written.
    QByteArray finish(int root, int info);

private:
    QByteArray m_out;
    QList<qsizetype> m_offsets; // by object number; -1 while not written
};

namespace pdf {
// `value` with at most `decimals` decimals, no exponent, no trailing zeros.
void appendNumber(QByteArray &out, double value, int decimals = 3);
void appendInteger(QByteArray &out, qint64 value);
// A text string (UTF-16 with its byte order mark, in hexadecimal).
QByteArray textString(const QString &text);
// A date in the PDF form (D:YYYYMMDDHHmmSS+HH'mm').
QByteArray date(const QDateTime &when);
// `data` compressed with Flate (zlib format).
QByteArray deflate(QByteArrayView data);
} // namespace pdf
