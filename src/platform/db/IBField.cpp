/*
 * Turns the value under a query's cursor into the type the caller wants. The readers start from
 * Value(), which asks the query each time, so a field holds no data and follows the cursor. NULL
 * reads as zero, false, an empty text or a null date, and a value that does not convert throws
 * DbError of kind Conversion through badField. AsInteger and AsBoolean build on AsLargeInt, AsDate
 * on AsDateTime.
 */
#include "platform/db/IBQuery.h"

#include "platform/db/DbError.h"
#include "platform/db/IBPrivate.h"

#include <cmath>
#include <limits>

// The readers of a field: the current row's value as the caller asks for it.

namespace {

[[noreturn]] void badField(const QString &name, const SqlValue &v, const QString &expected)
{
    throw DbError(
        DbError::Kind::Conversion,
        QStringLiteral("O campo %1 não pode ser lido como %2: \"%3\".").arg(name, expected, SqlText::toText(v)));
}

} // namespace

const SqlValue &IBField::Value() const
{
    return m_query->currentValue(m_index);
}

bool IBField::IsNull() const
{
    return std::holds_alternative<std::monostate>(Value());
}

QString IBField::AsString() const
{
    return SqlText::toText(Value());
}

qint64 IBField::AsLargeInt() const
{
    return fieldAsLargeInt(m_name, Value());
}

qint64 fieldAsLargeInt(const QString &name, const SqlValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto dec = std::get_if<Decimal>(&v))
        return dec->rounded(0).units();
    // Blank text is zero. Text that is neither an integer nor a decimal falls through to badField
    // below.
    if (auto s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return 0;
        if (auto i = SqlText::parseInteger(*s))
            return *i;
        if (auto dec = Decimal::parse(*s))
            return dec->rounded(0).units();
    }
    // The bound stays under 2^63 (about 9.223e18), so llround cannot overflow; NaN and infinities
    // go to badField. Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    if (auto dbl = std::get_if<double>(&v); dbl && std::isfinite(*dbl) && std::fabs(*dbl) < 9.2e18)
        return std::llround(*dbl);
    badField(name, v, QStringLiteral("número inteiro"));
}

int IBField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // 2147483648 is refused here instead of wrapping to a negative number in the cast.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        badField(m_name, Value(), QStringLiteral("número inteiro de 32 bits"));
    return int(v);
}

Decimal IBField::AsDecimal() const
{
    // NULL and an empty text read as zero, as data-aware fields always did.
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return Decimal();
    if (auto s = std::get_if<QString>(&v); s && s->trimmed().isEmpty())
        return Decimal();
    if (auto dec = SqlText::toDecimal(v))
        return *dec;
    badField(m_name, v, QStringLiteral("número"));
}

QDateTime IBField::AsDateTime() const
{
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return {};
    if (auto s = std::get_if<QString>(&v); s && s->trimmed().isEmpty())
        return {};
    if (auto dt = SqlText::toDateTime(v))
        return *dt;
    badField(m_name, v, QStringLiteral("data e hora"));
}

QDate IBField::AsDate() const
{
    // A date value needs no conversion. For NULL, AsDateTime gives a null QDateTime, whose date()
    // is a null QDate.
    if (auto d = std::get_if<QDate>(&Value()))
        return *d;
    return AsDateTime().date();
}

QTime IBField::AsTime() const
{
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return {};
    if (auto t = std::get_if<QTime>(&v))
        return *t;
    if (auto dt = std::get_if<QDateTime>(&v))
        return dt->time();
    if (auto s = std::get_if<QString>(&v)) {
        if (auto t = SqlText::parseTime(*s))
            return *t;
    }
    // A plain date ends here too, since it carries no time.
    badField(m_name, v, QStringLiteral("hora"));
}

bool IBField::AsBoolean() const
{
    const SqlValue &v = Value();
    if (auto b = std::get_if<bool>(&v))
        return *b;
    // Other types count as true when their rounded whole number is not zero, so a double of 0.4 is
    // false and NULL is false.
    return AsLargeInt() != 0;
}
