/*
 * Converts values between SqlValue and the raw bytes of Firebird messages. describe turns a
 * statement's metadata into slots, whose offsets tell decode and encode where a value and its null
 * flag lie in the buffer. decode reads the stored type as it is, while encode first coerces the
 * program's value through the param helpers, which throw a Conversion error naming the parameter
 * when it does not fit. A blob occupies only an id in the message, so both directions reach its
 * contents through the attachment and transaction in BlobAccess.
 */
#include "platform/db/MessageCodec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace Firebird;

namespace codec {

namespace {

// Copies the bytes instead of casting the pointer, because a cast would break the aliasing rules
// and rely on the alignment of the offset.
template <typename T> T readAt(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Callers spell out T so that the slot's storage size decides how many bytes are written, not the
// argument's own type: writeAt<short> given the int -1 writes two bytes.
template <typename T> void writeAt(unsigned char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// ---- parameter values converted to the parameter's type

[[noreturn]] void badParam(const QString &name, const SqlValue &v, const QString &expected)
{
    // Since this function cannot return, the value-returning helpers may end with a call to it and
    // need no return statement after it.
    throw DbError(
        DbError::Kind::Conversion,
        QStringLiteral("Valor inválido para o parâmetro %1: \"%2\" não é %3.").arg(name, SqlText::toText(v), expected));
}

const QString &expectedInteger()
{
    static const QString s = QStringLiteral("um número inteiro");
    return s;
}

const QString &expectedNumber()
{
    static const QString s = QStringLiteral("um número");
    return s;
}

// Accepts whole numbers only. A Decimal must equal itself rounded to no decimals, so 5.25 throws,
// and text must satisfy SqlText::parseInteger, so "12" passes and "12.0" does not. Dates, times
// and byte arrays fall through to the last throw.
qint64 paramInteger(const QString &name, const SqlValue &v)
{
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto dec = std::get_if<Decimal>(&v)) {
        const Decimal whole = dec->rounded(0);
        if (whole == *dec)
            return whole.units();
        badParam(name, v, expectedInteger());
    }
    if (auto s = std::get_if<QString>(&v)) {
        if (auto i = SqlText::parseInteger(*s))
            return *i;
        badParam(name, v, expectedInteger());
    }
    if (auto dbl = std::get_if<double>(&v)) {
        // isfinite rules out NaN and infinity, and the bound lies just under 2^63 (about
        // 9.223e18), so the cast cannot overflow, which would be undefined behaviour.
        if (std::isfinite(*dbl) && std::trunc(*dbl) == *dbl && std::fabs(*dbl) < 9.2e18)
            return qint64(*dbl);
    }
    badParam(name, v, expectedInteger());
}

Decimal paramDecimal(const QString &name, const SqlValue &v)
{
    if (auto dec = SqlText::toDecimal(v))
        return *dec;
    badParam(name, v, expectedNumber());
}

// A double is passed on untouched and so keeps its full precision; the other types take the way
// through Decimal and accept what paramDecimal accepts.
double paramDouble(const QString &name, const SqlValue &v)
{
    if (auto dbl = std::get_if<double>(&v))
        return *dbl;
    return paramDecimal(name, v).toDouble();
}

QDateTime paramDateTime(const QString &name, const SqlValue &v)
{
    if (auto dt = SqlText::toDateTime(v))
        return *dt;
    badParam(name, v, QStringLiteral("uma data e hora no formato dd/mm/aaaa hh:nn:ss"));
}

// Text goes through parseDateTime, so a time after the date is accepted and dropped: "04/09/2018
// 14:05" gives 4 September 2018. An invalid QDate or QDateTime ends in the error.
QDate paramDate(const QString &name, const SqlValue &v)
{
    if (auto d = std::get_if<QDate>(&v); d && d->isValid())
        return *d;
    if (auto dt = std::get_if<QDateTime>(&v); dt && dt->isValid())
        return dt->date();
    if (auto s = std::get_if<QString>(&v)) {
        if (auto dt = SqlText::parseDateTime(*s))
            return dt->date();
    }
    badParam(name, v, QStringLiteral("uma data no formato dd/mm/aaaa"));
}

// Text must be a time alone, because parseTime rejects "04/09/2018 14:05"; a QDateTime, however,
// gives up its time part.
QTime paramTime(const QString &name, const SqlValue &v)
{
    if (auto t = std::get_if<QTime>(&v); t && t->isValid())
        return *t;
    if (auto dt = std::get_if<QDateTime>(&v); dt && dt->isValid())
        return dt->time();
    if (auto s = std::get_if<QString>(&v)) {
        if (auto t = SqlText::parseTime(*s))
            return *t;
    }
    badParam(name, v, QStringLiteral("uma hora no formato hh:nn:ss"));
}

// Text may be only true, false, 1 or 0, in either letter case and with blanks around. Other types
// go through paramInteger, so a nonzero whole number is true and 0.5 throws.
bool paramBoolean(const QString &name, const SqlValue &v)
{
    if (auto b = std::get_if<bool>(&v))
        return *b;
    if (auto s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        badParam(name, v, QStringLiteral("um valor lógico"));
    }
    return paramInteger(name, v) != 0;
}

// The scaled integer of a NUMERIC parameter, or of an integer one (scale 0),
// range-checked for the storage the parameter has.
qint64 paramScaled(const Slot &slot, const QString &name, const SqlValue &v)
{
    qint64 units = 0;
    if (slot.scale == 0) {
        units = paramInteger(name, v);
    } else {
        try {
            // Firebird gives the scale as a negative power of ten: scale -2 asks for two decimals,
            // and 12.5 is stored as 1250 units. Surplus decimals are rounded here, whereas the
            // integer branch above rejects them.
            units = paramDecimal(name, v).rounded(-slot.scale).units();
        } catch (const std::overflow_error &) {
            // Scaling can overflow 64 bits before the range check below is reached, so the
            // exception is turned into the same message that check gives.
            throw DbError(DbError::Kind::Conversion,
                          QStringLiteral("O valor %1 do parâmetro %2 é grande demais para o campo.")
                              .arg(SqlText::toText(v), name));
        }
    }
    // The limits are those of the storage and apply to the scaled units: a SHORT with scale -2
    // takes values up to 327.67. The narrowing casts in encode rely on this check; without it they
    // would store a different number.
    qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    if (slot.type == SQL_SHORT) {
        lo = std::numeric_limits<qint16>::min();
        hi = std::numeric_limits<qint16>::max();
    } else if (slot.type == SQL_LONG) {
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
    }
    if (units < lo || units > hi)
        throw DbError(
            DbError::Kind::Conversion,
            QStringLiteral("O valor %1 do parâmetro %2 é grande demais para o campo.").arg(SqlText::toText(v), name));
    return units;
}

ISC_TIMESTAMP encodeTimestamp(const QDateTime &dt)
{
    ISC_TIMESTAMP ts;
    const QDate d = dt.date();
    const QTime t = dt.time();
    ts.timestamp_date = fbapi::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
    // Firebird counts fractions of a second in units of 1/10000, so 250 ms is passed as 2500.
    // decode divides by 10 to get back.
    ts.timestamp_time = fbapi::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                                  unsigned(t.msec()) * 10);
    return ts;
}

// The text of a value for a text parameter, checked against the parameter's
// width so that the failure names the parameter.
QByteArray paramText(const Slot &slot, const QString &name, const SqlValue &v)
{
    const QString text = SqlText::toText(v);
    const QByteArray bytes = text.toUtf8();
    // The slot's length is in bytes: 40 bytes at four bytes per character hold 10 characters.
    // Eleven ASCII letters would fit the bytes, so only the character count can reject them.
    const unsigned maxChars = slot.length / fbapi::bytesPerChar(slot.charset);
    // Counted in code points, because a character beyond the 16-bit range takes two QChars but is
    // a single character to the database.
    const qsizetype chars = text.toUcs4().size();
    // The byte test also keeps the memcpy calls in encode within the slot.
    if (bytes.size() > qsizetype(slot.length) || chars > qsizetype(maxChars))
        throw DbError(DbError::Kind::Conversion,
                      QStringLiteral("O texto do parâmetro %1 tem %2 caracteres; o campo aceita no máximo %3.")
                          .arg(name)
                          .arg(chars)
                          .arg(maxChars));
    return bytes;
}

constexpr unsigned BlobChunk = 32768;

QByteArray readBlob(ISC_QUAD id, const BlobAccess &blobs)
{
    fbapi::Status st;
    fbapi::BlobPtr blob(blobs.attachment->openBlob(&st, blobs.transaction, &id, 0, nullptr));
    QByteArray bytes;
    char chunk[BlobChunk];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means that the segment is longer than the chunk and its rest comes with
        // the next call, so reading goes on just as after RESULT_OK. The end of the blob leaves
        // the loop.
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
            break;
        bytes.append(chunk, int(got));
    }
    blob->close(&st);
    blob.release(); // a successful close releases the interface
    return bytes;
}

ISC_QUAD writeBlob(const QByteArray &bytes, const BlobAccess &blobs)
{
    fbapi::Status st;
    ISC_QUAD id;
    fbapi::BlobPtr blob(blobs.attachment->createBlob(&st, blobs.transaction, &id, 0, nullptr));
    // Sends pieces of at most BlobChunk bytes: 70000 bytes go as 32768, 32768 and 4464. An empty
    // array sends none but still creates a blob, so it is stored as empty and not as null.
    for (qsizetype off = 0; off < bytes.size(); off += BlobChunk) {
        const auto n = unsigned(std::min<qsizetype>(BlobChunk, bytes.size() - off));
        blob->putSegment(&st, n, bytes.constData() + off);
    }
    // close must come before release: if it throws, the pointer still owns the interface, and
    // after a success it must no longer hold it.
    blob->close(&st);
    blob.release();
    return id;
}

} // namespace

// Serves parameters and columns alike. The offsets hold only for buffers laid out by this same
// metadata, so the slots must not be used with a message of another layout.
std::vector<Slot> describe(IMessageMetadata *meta)
{
    fbapi::Status st;
    std::vector<Slot> result;
    const unsigned n = meta->getCount(&st);
    result.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Slot s;
        const char *alias = meta->getAlias(&st, i);
        const char *field = meta->getField(&st, i);
        // The alias comes first, so that a column selected as "A as B" is found under B.
        s.name = QString::fromUtf8(alias && *alias ? alias : field);
        // The low bit marks a nullable item. Clearing it lets the switches below compare with the
        // plain codes: 497 becomes 496, SQL_LONG.
        s.type = meta->getType(&st, i) & ~1u;
        s.subType = meta->getSubType(&st, i);
        s.scale = meta->getScale(&st, i);
        s.length = meta->getLength(&st, i);
        s.charset = meta->getCharSet(&st, i);
        s.offset = meta->getOffset(&st, i);
        s.nullOffset = meta->getNullOffset(&st, i);
        result.push_back(s);
    }
    return result;
}

SqlValue decode(const Slot &s, const unsigned char *message, const BlobAccess &blobs)
{
    // Tested before anything else, because the value bytes of a null column carry no meaning.
    if (readAt<short>(message + s.nullOffset))
        return std::monostate();
    const unsigned char *p = message + s.offset;
    switch (s.type) {
    case SQL_VARYING: {
        // A VARCHAR starts with a two-byte length, and only that many of the bytes after it belong
        // to the value.
        const auto len = readAt<ISC_USHORT>(p);
        const char *bytes = reinterpret_cast<const char *>(p + 2);
        // Binary columns stay bytes, since reading them as UTF-8 would replace sequences that are
        // not valid text.
        if (s.charset == fbapi::CharsetOctets)
            return QByteArray(bytes, len);
        return QString::fromUtf8(bytes, len);
    }
    case SQL_TEXT: {
        const char *bytes = reinterpret_cast<const char *>(p);
        if (s.charset == fbapi::CharsetOctets)
            return QByteArray(bytes, int(s.length));
        // Fixed text arrives padded to its byte length; keep the column's characters.
        const QList<uint> chars = QString::fromUtf8(bytes, int(s.length)).toUcs4();
        // A CHAR(3) at four bytes per character arrives as 12 bytes, "ABC" and nine blanks;
        // min(12, 3) keeps "ABC". Blanks within the column's own width are kept.
        const qsizetype keep = std::min<qsizetype>(chars.size(), s.length / fbapi::bytesPerChar(s.charset));
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), keep);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 v = s.type == SQL_SHORT  ? readAt<qint16>(p)
                         : s.type == SQL_LONG ? readAt<qint32>(p)
                                              : readAt<qint64>(p);
        if (s.scale == 0)
            return v;
        // A stored 1250 with scale -2 becomes Decimal(1250, 2), that is 12.50.
        return Decimal(v, -s.scale);
    }
    case SQL_FLOAT:
        return double(readAt<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return readAt<double>(p);
    case SQL_TIMESTAMP: {
        const auto ts = readAt<ISC_TIMESTAMP>(p);
        unsigned y, mo, d, h, mi, sec, frac;
        fbapi::util()->decodeDate(ts.timestamp_date, &y, &mo, &d);
        fbapi::util()->decodeTime(ts.timestamp_time, &h, &mi, &sec, &frac);
        // The division drops what is finer than a millisecond: a fraction of 1239 becomes 123 ms.
        return QDateTime(QDate(int(y), int(mo), int(d)), QTime(int(h), int(mi), int(sec), int(frac / 10)));
    }
    case SQL_TYPE_DATE: {
        unsigned y, mo, d;
        fbapi::util()->decodeDate(readAt<ISC_DATE>(p), &y, &mo, &d);
        return QDate(int(y), int(mo), int(d));
    }
    case SQL_TYPE_TIME: {
        unsigned h, mi, sec, frac;
        fbapi::util()->decodeTime(readAt<ISC_TIME>(p), &h, &mi, &sec, &frac);
        return QTime(int(h), int(mi), int(sec), int(frac / 10));
    }
    case SQL_BOOLEAN:
        return readAt<FB_BOOLEAN>(p) != 0;
    case SQL_BLOB: {
        // The contents are fetched now, so the transaction in blobs must still be active when a
        // row with a blob column is decoded.
        const QByteArray bytes = readBlob(readAt<ISC_QUAD>(p), blobs);
        if (s.subType == 1) // text
            return QString::fromUtf8(bytes);
        return bytes;
    }
    default:
        throw DbError(
            DbError::Kind::Usage,
            QStringLiteral("O campo %1 tem um tipo que a camada de dados não lê (%2).").arg(s.name).arg(s.type));
    }
}

void encode(const Slot &s, const QString &name, const SqlValue &v, unsigned char *message, const BlobAccess &blobs)
{
    const bool isNull = std::holds_alternative<std::monostate>(v);
    // Written for both cases, so a buffer used again does not keep the flag of an earlier value.
    // When a conversion below throws, the flag is already changed but the value is not, and the
    // message must not be executed as it stands.
    writeAt<short>(message + s.nullOffset, isNull ? -1 : 0);
    if (isNull)
        return;
    unsigned char *p = message + s.offset;
    switch (s.type) {
    case SQL_VARYING: {
        const QByteArray bytes = paramText(s, name, v);
        writeAt<ISC_USHORT>(p, ISC_USHORT(bytes.size()));
        std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case SQL_TEXT: {
        const QByteArray bytes = paramText(s, name, v);
        // A CHAR has no length field, so blanks must fill the slot before the text is laid over
        // them: "AB" in a 12-byte slot is followed by ten blanks.
        std::memset(p, ' ', s.length);
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case SQL_SHORT:
        writeAt<qint16>(p, qint16(paramScaled(s, name, v)));
        break;
    case SQL_LONG:
        writeAt<qint32>(p, qint32(paramScaled(s, name, v)));
        break;
    case SQL_INT64:
        writeAt<qint64>(p, paramScaled(s, name, v));
        break;
    case SQL_FLOAT:
        writeAt<float>(p, float(paramDouble(name, v)));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        writeAt<double>(p, paramDouble(name, v));
        break;
    case SQL_TIMESTAMP:
        writeAt<ISC_TIMESTAMP>(p, encodeTimestamp(paramDateTime(name, v)));
        break;
    case SQL_TYPE_DATE: {
        const QDate d = paramDate(name, v);
        writeAt<ISC_DATE>(p, fbapi::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime t = paramTime(name, v);
        writeAt<ISC_TIME>(p, fbapi::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                                       unsigned(t.msec()) * 10));
        break;
    }
    case SQL_BOOLEAN:
        writeAt<FB_BOOLEAN>(p, paramBoolean(name, v) ? FB_TRUE : FB_FALSE);
        break;
    case SQL_BLOB: {
        // Byte arrays are written as they are, because toText would pass them through UTF-8. Other
        // types are stored as their text, so the integer 5 becomes "5".
        const QByteArray bytes =
            std::holds_alternative<QByteArray>(v) ? std::get<QByteArray>(v) : SqlText::toText(v).toUtf8();
        writeAt<ISC_QUAD>(p, writeBlob(bytes, blobs));
        break;
    }
    // A parameter of this type, as in "? IS NULL", carries no data; the null flag written above is
    // its whole content.
    case SQL_NULL:
        break;
    default:
        throw DbError(
            DbError::Kind::Usage,
            QStringLiteral("O parâmetro %1 tem um tipo que a camada de dados não grava (%2).").arg(name).arg(s.type));
    }
}

} // namespace codec
