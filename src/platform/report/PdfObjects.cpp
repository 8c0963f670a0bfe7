#include "platform/report/PdfObjects.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include <zlib.h>

namespace {

// Compression level of the streams. On the pages of a 990-item DANFE level 1
// gives 149 KB in half the time of level 4 (144 KB) and a sixth of the
// default level's (130 KB).
constexpr int kLevel = 1;
// Memory of the compressor's hash (zlib's default is 8): pages and font
// subsets are a few dozen kilobytes, and the hash is cleared for each.
constexpr int kMemoryLevel = 6;

} // namespace

namespace pdf {

void appendInteger(QByteArray &out, qint64 value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

void appendNumber(QByteArray &out, double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    const double rounded = std::round(value);
    if (std::abs(value - rounded) < 0.5 * std::pow(10.0, -decimals)) {
        appendInteger(out, qint64(rounded));
        return;
    }
    char buffer[48];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    char *end = r.ptr;
    while (end > buffer && end[-1] == '0')
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    out.append(buffer, end - buffer);
}

QByteArray textString(const QString &text)
{
    QByteArray out("<FEFF");
    out.reserve(6 + text.size() * 4);
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out.append(hex[u >> 12]).append(hex[(u >> 8) & 15]).append(hex[(u >> 4) & 15]).append(hex[u & 15]);
    }
    return out.append('>');
}

QByteArray date(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    QByteArray out = "D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0)
        return out + 'Z';
    out += offset < 0 ? '-' : '+';
    const int minutes = std::abs(offset);
    out += QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
    return out;
}

QByteArray deflate(QByteArrayView data)
{
    // One compressor per thread, reset for every stream: setting one up
    // allocates and clears a quarter of a megabyte.
    struct End {
        void operator()(z_stream *z) const
        {
            deflateEnd(z);
            delete z;
        }
    };
    thread_local std::unique_ptr<z_stream, End> stream = [] {
        std::unique_ptr<z_stream, End> z(new z_stream{});
        if (deflateInit2(z.get(), kLevel, Z_DEFLATED, 15, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
            delete z.release();
            throw std::bad_alloc();
        }
        return z;
    }();
    z_stream *z = stream.get();
    deflateReset(z);
    QByteArray out(qsizetype(deflateBound(z, uLong(data.size()))), Qt::Uninitialized);
    z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z->avail_in = uInt(data.size());
    z->next_out = reinterpret_cast<Bytef *>(out.data());
    z->avail_out = uInt(out.size());
    // deflateBound's room always takes the whole stream in one call.
    if (::deflate(z, Z_FINISH) != Z_STREAM_END)
        throw std::bad_alloc();
    out.truncate(qsizetype(z->total_out));
    return out;
}

} // namespace pdf

PdfObjects::PdfObjects()
{
    // Binary bytes in the comment tell transfer programs the file is binary.
    m_out.reserve(64 * 1024);
    m_out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    m_offsets.append(0); // object 0 heads the free list
}

int PdfObjects::reserve()
{
    m_offsets.append(-1);
    return int(m_offsets.size() - 1);
}

QByteArray &PdfObjects::begin(int id)
{
    m_offsets[id] = m_out.size();
    pdf::appendInteger(m_out, id);
    m_out.append(" 0 obj\n");
    return m_out;
}

void PdfObjects::end()
{
    m_out.append("\nendobj\n");
}

void PdfObjects::stream(int id, QByteArrayView entries, QByteArrayView data)
{
    compressedStream(id, entries, pdf::deflate(data));
}

void PdfObjects::compressedStream(int id, QByteArrayView entries, QByteArrayView compressed)
{
    QByteArray &out = begin(id);
    out.append("<<");
    out.append(entries);
    out.append(" /Filter /FlateDecode /Length ");
    pdf::appendInteger(out, compressed.size());
    out.append(">>\nstream\n");
    out.append(compressed);
    out.append("\nendstream");
    end();
}

QByteArray PdfObjects::finish(int root, int info)
{
    const qsizetype xref = m_out.size();
    m_out.append("xref\n0 ");
    pdf::appendInteger(m_out, m_offsets.size());
    m_out.append("\n0000000000 65535 f \n");
    for (qsizetype i = 1; i < m_offsets.size(); ++i) {
        // Every entry is exactly twenty bytes: a ten-digit offset first.
        char line[20] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                         ' ', '0', '0', '0', '0', '0', ' ', 'n', ' ', '\n'};
        qint64 offset = std::max<qsizetype>(0, m_offsets[i]);
        for (int d = 9; d >= 0 && offset > 0; --d, offset /= 10)
            line[d] = char('0' + offset % 10);
        m_out.append(line, 20);
    }
    m_out.append("trailer\n<</Size ");
    pdf::appendInteger(m_out, m_offsets.size());
    m_out.append(" /Root ");
    pdf::appendInteger(m_out, root);
    m_out.append(" 0 R /Info ");
    pdf::appendInteger(m_out, info);
    m_out.append(" 0 R>>\nstartxref\n");
    pdf::appendInteger(m_out, xref);
    m_out.append("\n%%EOF\n");
    m_offsets.clear();
    return std::exchange(m_out, QByteArray());
}
