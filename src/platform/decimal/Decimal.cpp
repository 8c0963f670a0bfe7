#include "platform/decimal/Decimal.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

__extension__ typedef __int128 i128;

i128 pow10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Divides rounding half away from zero.
i128 divRound(i128 num, i128 den)
{
    const bool neg = (num < 0) != (den < 0);
    i128 a = num < 0 ? -num : num;
    i128 b = den < 0 ? -den : den;
    i128 q = a / b;
    if ((a % b) * 2 >= b)
        ++q;
    return neg ? -q : q;
}

std::int64_t narrow(i128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        throw std::overflow_error("decimal value out of range");
    return std::int64_t(v);
}

std::optional<Decimal> fromDigits(const QString &intPart, const QString &fracPart, bool negative)
{
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    for (QChar c : intPart + fracPart)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    QString frac = fracPart;
    while (frac.size() > Decimal::MaxScale && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (frac.size() > Decimal::MaxScale)
        return std::nullopt;
    QString digits = intPart + frac;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 18)
        return std::nullopt;
    bool ok = false;
    qint64 units = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!digits.isEmpty() && !ok)
        return std::nullopt;
    return Decimal(negative ? -units : units, int(frac.size()));
}

// Takes a leading "-" or "+" off `t`; true for "-".
bool tirarSinal(QString &t)
{
    if (!t.startsWith(QLatin1Char('-')) && !t.startsWith(QLatin1Char('+')))
        return false;
    const bool negative = t.startsWith(QLatin1Char('-'));
    t.remove(0, 1);
    return negative;
}

// The digits of an integer part whose thousands are separated by "." ("1.250",
// "12.345.678"): every group after the first has three digits, and the first
// at most three when `primeiroCurto`. nullopt when the grouping is wrong.
std::optional<QString> semMilhares(const QString &parte, bool primeiroCurto)
{
    const QStringList groups = parte.split(QLatin1Char('.'));
    if (primeiroCurto && groups.size() > 1 && (groups.front().isEmpty() || groups.front().size() > 3))
        return std::nullopt;
    for (int i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3)
            return std::nullopt;
    return QString(parte).remove(QLatin1Char('.'));
}

} // namespace

// Read in one pass without making texts: documents hold thousands of values.
std::optional<Decimal> Decimal::parseXml(const QString &text)
{
    QStringView t = QStringView(text).trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    const qsizetype dot = t.indexOf(u'.');
    const QStringView intPart = dot < 0 ? t : t.left(dot);
    QStringView fracPart = dot < 0 ? QStringView() : t.mid(dot + 1);
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    const auto digitos = [](QStringView v) {
        return std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digitos(intPart) || !digitos(fracPart))
        return std::nullopt;
    while (fracPart.size() > MaxScale && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    if (fracPart.size() > MaxScale)
        return std::nullopt;
    std::int64_t units = 0;
    int significant = 0;
    for (QStringView part : {intPart, fracPart}) {
        for (QChar c : part) {
            const int d = c.unicode() - u'0';
            if (significant > 0 || d != 0) {
                if (++significant > 18)
                    return std::nullopt;
            }
            units = units * 10 + d;
        }
    }
    return Decimal(negative ? -units : units, int(fracPart.size()));
}

std::optional<Decimal> Decimal::parseBrazilian(const QString &text)
{
    QString t = text.trimmed();
    const bool negative = tirarSinal(t);
    const int comma = int(t.indexOf(QLatin1Char(',')));
    const QString intPart = comma < 0 ? t : t.left(comma);
    const QString fracPart = comma < 0 ? QString() : t.mid(comma + 1);
    if (comma >= 0 && (fracPart.isEmpty() || intPart.isEmpty()))
        return std::nullopt;
    const std::optional<QString> digits = semMilhares(intPart, true);
    return digits ? fromDigits(*digits, fracPart, negative) : std::nullopt;
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    QString t = text.trimmed();
    const bool negative = tirarSinal(t);
    if (t.contains(QLatin1Char(','))) {
        const int comma = t.lastIndexOf(QLatin1Char(','));
        if (t.indexOf(QLatin1Char(',')) != comma)
            return std::nullopt;
        const std::optional<QString> digits = semMilhares(t.left(comma), false);
        return digits ? fromDigits(*digits, t.mid(comma + 1), negative) : std::nullopt;
    }
    const int dots = int(t.count(QLatin1Char('.')));
    if (dots > 1) {
        const std::optional<QString> digits = semMilhares(t, false);
        return digits ? fromDigits(*digits, {}, negative) : std::nullopt;
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 ? fromDigits(t, {}, negative) : fromDigits(t.left(dot), t.mid(dot + 1), negative);
}

Decimal Decimal::rounded(int places) const
{
    if (places >= m_scale)
        return Decimal(narrow(i128(m_units) * pow10(places - m_scale)), places);
    return Decimal(narrow(divRound(m_units, pow10(m_scale - places))), places);
}

int Decimal::significantPlaces() const
{
    int places = m_scale;
    for (std::int64_t u = m_units; places > 0 && u % 10 == 0; u /= 10)
        --places;
    return places;
}

QString Decimal::toXml(int places) const
{
    const Decimal r = rounded(places);
    const bool neg = r.m_units < 0;
    quint64 mag = neg ? quint64(-(r.m_units + 1)) + 1 : quint64(r.m_units);
    // Written from the right into a buffer (on the stack for every count of
    // places a document uses) of room for a sign, the digits of an int64 or
    // `places` + 1 of them, and the point.
    QVarLengthArray<char, 48> buffer(std::max(places, 20) + 4);
    char *const end = buffer.data() + buffer.size();
    char *p = end;
    int written = 0;
    do {
        *--p = char('0' + mag % 10);
        mag /= 10;
        ++written;
    } while (mag != 0);
    if (places > 0) {
        for (; written <= places; ++written)
            *--p = '0';
        // The integer digits one place left, the point after them.
        const int integerDigits = written - places;
        std::memmove(p - 1, p, size_t(integerDigits));
        --p;
        p[integerDigits] = '.';
    }
    if (neg)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QString Decimal::toString() const
{
    QString s = toXml(m_scale);
    if (m_scale > 0) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString Decimal::toDecimalComma(int places) const
{
    return toXml(places).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Decimal::toBrazilian(int places) const
{
    QString s = toXml(places);
    const bool neg = s.startsWith(QLatin1Char('-'));
    if (neg)
        s.remove(0, 1);
    const int dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
        intPart.insert(i, QLatin1Char('.'));
    QString out = frac.isEmpty() ? intPart : intPart + QLatin1Char(',') + frac;
    return neg ? QLatin1Char('-') + out : out;
}

double Decimal::toDouble() const
{
    return double(m_units) / double(pow10(m_scale));
}

Decimal Decimal::operator+(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    return Decimal(narrow(i128(m_units) * pow10(s - m_scale) + i128(o.m_units) * pow10(s - o.m_scale)), s);
}

Decimal Decimal::operator-(const Decimal &o) const
{
    return *this + (-o);
}

Decimal Decimal::operator*(const Decimal &o) const
{
    i128 units = i128(m_units) * i128(o.m_units);
    int scale = m_scale + o.m_scale;
    if (scale > MaxScale) {
        units = divRound(units, pow10(scale - MaxScale));
        scale = MaxScale;
    }
    // A large product keeps the decimals that fit rather than failing.
    while (scale > 0 && (units > INT64_MAX || units < INT64_MIN)) {
        units = divRound(units, 10);
        --scale;
    }
    return Decimal(narrow(units), scale);
}

Decimal Decimal::multipliedBy(const Decimal &o, int places) const
{
    const i128 units = i128(m_units) * i128(o.m_units);
    const int scale = m_scale + o.m_scale;
    if (places >= scale)
        return Decimal(narrow(units), scale).rounded(places);
    return Decimal(narrow(divRound(units, pow10(scale - places))), places);
}

std::optional<Decimal> Decimal::dividedBy(const Decimal &o, int places) const
{
    if (o.m_units == 0)
        return std::nullopt;
    // (a / 10^sa) / (b / 10^sb) = a * 10^(sb + places - sa) / b, in units of 10^-places
    const int shift = o.m_scale + places - m_scale;
    i128 num = i128(m_units);
    i128 den = i128(o.m_units);
    if (shift >= 0)
        num *= pow10(shift);
    else
        den *= pow10(-shift);
    return Decimal(narrow(divRound(num, den)), places);
}

std::optional<Decimal> Decimal::multipliedAndDividedBy(const Decimal &m, const Decimal &d, int places,
                                                       bool cortar) const
{
    if (d.m_units == 0)
        return std::nullopt;
    // (a·b / 10^(sa+sb)) / (c / 10^sc) in units of 10^-places:
    // a·b · 10^e / c with e = sc + places - sa - sb. a·b always fits 128 bits;
    // the quotient is split so that only the remainder is scaled up.
    const i128 produto = i128(m_units) * i128(m.m_units);
    const int e = d.m_scale + places - m_scale - m.m_scale;
    i128 num = produto;
    i128 den = i128(d.m_units);
    if (e < 0) {
        if (-e > 19) // 10^19 times a 64-bit divisor is the most 128 bits hold
            throw std::overflow_error("decimal value out of range");
        den *= pow10(-e);
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 escala = e > 0 ? pow10(e) : 1;
    const i128 q = num / den;
    const i128 r = num % den; // same sign as num
    const i128 resto = r * escala;
    i128 units = q * escala + (cortar ? resto / den : divRound(resto, den));
    return Decimal(narrow(units), places);
}

std::strong_ordering Decimal::operator<=>(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    const i128 a = i128(m_units) * pow10(s - m_scale);
    const i128 b = i128(o.m_units) * pow10(s - o.m_scale);
    return a < b ? std::strong_ordering::less : a > b ? std::strong_ordering::greater : std::strong_ordering::equal;
}
