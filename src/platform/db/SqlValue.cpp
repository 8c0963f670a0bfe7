/*
 * Converts SqlValue to and from the layer's fixed text forms. The parsers match the whole text
 * against a pattern or digit check and then test the range, returning nullopt where either fails.
 * toDecimal and toDateTime first look at the type the variant holds and turn to parsing for text.
 */
#include "platform/db/SqlValue.h"

#include <QRegularExpression>

namespace SqlText {

namespace {

// Group numbers of the date-time pattern below.
enum { DayFirstDay = 1, DayFirstMonth, DayFirstYear, IsoYear, IsoMonth, IsoDay, Hour, Minute, Second, Fraction };

const QRegularExpression &dateTimePattern()
{
    // The year has exactly four digits, which is what lets a time follow without a separator:
    // "04/09/201814:05:09" splits after 2018. The group order must match the enum above.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:(\\d{1,2})/(\\d{1,2})/(\\d{4})|(\\d{4})-(\\d{2})-(\\d{2}))"
                       "(?:[ T]?(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,4}))?)?)?\\s*$"));
    return re;
}

const QRegularExpression &timePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,4}))?)?\\s*$"));
    return re;
}

int number(const QRegularExpressionMatch &m, int group)
{
    return m.capturedView(group).toInt();
}

// Milliseconds of a fraction of a second written with 1 to 4 digits.
int milliseconds(QStringView fraction)
{
    if (fraction.isEmpty())
        return 0;
    // Padding on the right gives the digits their place value: "5" becomes "5000" and then 500 ms,
    // while "1234" gives 123 ms, the last digit being dropped.
    QString digits = fraction.toString();
    digits = digits.leftJustified(4, QLatin1Char('0'));
    return digits.toInt() / 10;
}

std::optional<QDate> dateOf(const QRegularExpressionMatch &m)
{
    // Only one of the two alternatives can have captured, so the year group of the first tells
    // which three groups to read.
    const bool dayFirst = m.hasCaptured(DayFirstYear);
    const QDate d = dayFirst ? QDate(number(m, DayFirstYear), number(m, DayFirstMonth), number(m, DayFirstDay))
                             : QDate(number(m, IsoYear), number(m, IsoMonth), number(m, IsoDay));
    // The pattern checks digits only; this rejects dates such as 31/02/2024.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

std::optional<QDateTime> parseDateTime(QStringView text)
{
    const auto m = dateTimePattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto d = dateOf(m);
    if (!d)
        return std::nullopt;
    QTime t(0, 0);
    if (m.hasCaptured(Hour)) {
        t = QTime(number(m, Hour), number(m, Minute), m.hasCaptured(Second) ? number(m, Second) : 0,
                  milliseconds(m.capturedView(Fraction)));
        // Catches what the pattern lets through, such as 25:00 or 10:75. The whole text is then
        // refused, not just its time.
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(*d, t);
}

std::optional<QTime> parseTime(QStringView text)
{
    const auto m = timePattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Groups are numbered from 1 here, because this pattern has no date part and the enum does not
    // apply.
    const QTime t(number(m, 1), number(m, 2), m.hasCaptured(3) ? number(m, 3) : 0, milliseconds(m.capturedView(4)));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<qint64> parseInteger(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    // isDigit also accepts the digits of other scripts, so the code is limited to ASCII as well.
    for (qsizetype j = i; j < t.size(); ++j)
        if (!t[j].isDigit() || t[j].unicode() > 127)
            return std::nullopt;
    bool ok = false;
    // Fails on a number beyond 64 bits, which the digit check cannot see.
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString toText(const SqlValue &value)
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(bool b) const { return b ? QStringLiteral("1") : QStringLiteral("0"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(const Decimal &d) const { return d.toString(); }
        // Fifteen significant digits hide binary noise, so 0.1 gives "0.1"; a double may need 17
        // to be restored exactly. Very large or small values come out with an exponent.
        QString operator()(double d) const { return QString::number(d, 'g', 15); }
        QString operator()(const QString &s) const { return s; }
        QString operator()(const QDate &d) const { return d.toString(QStringLiteral("dd/MM/yyyy")); }
        QString operator()(const QTime &t) const { return t.toString(QStringLiteral("HH:mm:ss")); }
        // Milliseconds are left out here and in the QTime form, so text made from a value with a
        // fraction of a second does not read back as the same value.
        QString operator()(const QDateTime &dt) const { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }
        QString operator()(const QByteArray &b) const { return QString::fromUtf8(b); }
    };
    return std::visit(Visitor{}, value);
}

std::optional<Decimal> toDecimal(const SqlValue &value)
{
    if (auto dec = std::get_if<Decimal>(&value))
        return *dec;
    if (auto i = std::get_if<qint64>(&value))
        return Decimal(*i, 0);
    if (auto b = std::get_if<bool>(&value))
        return Decimal(*b ? 1 : 0, 0);
    if (auto s = std::get_if<QString>(&value))
        return Decimal::parse(*s);
    // Fixed notation avoids an exponent, and the digits are cut to the decimals a Decimal can
    // hold. The "." form is parsed by parseXml, not by the parse used for users' text.
    if (auto dbl = std::get_if<double>(&value))
        return Decimal::parseXml(QString::number(*dbl, 'f', Decimal::MaxScale));
    return std::nullopt;
}

std::optional<QDateTime> toDateTime(const SqlValue &value)
{
    // An invalid QDateTime or QDate matches none of the branches and ends as nullopt, like null.
    if (auto dt = std::get_if<QDateTime>(&value); dt && dt->isValid())
        return *dt;
    if (auto d = std::get_if<QDate>(&value); d && d->isValid())
        return QDateTime(*d, QTime(0, 0));
    if (auto s = std::get_if<QString>(&value))
        return parseDateTime(*s);
    return std::nullopt;
}

} // namespace SqlText
