#pragma once

#include "platform/decimal/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>
#include <variant>

// One value travelling between the program and the database: a parameter set
// by the program or a field of a fetched row. Numbers with decimals travel as
// Decimal (scaled integers), never as binary floating point; double appears
// only for the rare FLOAT/DOUBLE PRECISION expression.
using SqlValue =
    std::variant<std::monostate, bool, qint64, Decimal, double, QString, QDate, QTime, QDateTime, QByteArray>;

// The text forms the layer reads and writes. They are fixed, not taken from
// the machine's locale: dates are day first, decimals use ".".
namespace SqlText {

// A date "dd/mm/yyyy" (day and month of one or two digits, a four-digit year)
// or the ISO "yyyy-mm-dd", nothing else ("12/31/2024" is not a date: there is
// no month 31, and neither are "  /  /    " or an empty text), optionally
// followed by a time "hh:nn", "hh:nn:ss" or
// "hh:nn:ss.zzzz", separated by a blank, a "T" or nothing at all (a date
// edit's text joined directly with a time picker's: "04/09/201814:05:09").
// A date alone is midnight.
std::optional<QDateTime> parseDateTime(QStringView text);

// "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzzz".
std::optional<QTime> parseTime(QStringView text);

// An optional sign and digits, blanks around allowed.
std::optional<qint64> parseInteger(QStringView text);

// The text of a value: empty for null, dates "dd/mm/yyyy", timestamps
// "dd/mm/yyyy hh:nn:ss", times "hh:nn:ss", decimals with "." and without
// trailing zeros, Booleans "1" or "0".
QString toText(const SqlValue &value);

// The value as a number: decimals, integers and Booleans as they are, a text
// in the Brazilian ("1.234,56") or the "." form, a double through its decimal
// text. nullopt for NULL and for anything that is no number.
std::optional<Decimal> toDecimal(const SqlValue &value);

// The value as a date and time: a date is its midnight, a text is read as
// parseDateTime reads it. nullopt for NULL and for anything that is no date.
std::optional<QDateTime> toDateTime(const SqlValue &value);

} // namespace SqlText
