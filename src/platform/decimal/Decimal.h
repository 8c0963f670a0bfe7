#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// An exact decimal number: a 64-bit integer and a count of decimal places.
// Money, quantities and tax rates travel as Decimal from the screen to the
// database and into the XML, so no value ever passes through binary floating
// point (1.005 stays 1.005 and rounds to 1.01).
class Decimal {
public:
    static constexpr int MaxScale = 10;

    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t units, int scale) : m_units(units), m_scale(scale) {}
    static constexpr Decimal fromInt(std::int64_t value) { return Decimal(value, 0); }

    // Parses "1234.56", "-0.5", "1.234,56" and "1234,56" (a comma is always the
    // decimal separator; "." is a thousands separator when a comma follows it or
    // when it groups digits by three in front of another "."). Blanks at both
    // ends are ignored. nullopt for anything else (empty text included).
    static std::optional<Decimal> parse(const QString &text);
    // Parses the Brazilian form only: "1250", "1250,5", "1.250" (one thousand
    // two hundred and fifty), "1.250,00", "-0,5". A "." separates thousands
    // and must group by three; "," is the decimal separator. nullopt for
    // anything else ("7.6", "R$ 10", "10,5 kg", "9,25,0", empty).
    static std::optional<Decimal> parseBrazilian(const QString &text);
    // Parses with "." as the only decimal separator (XML, SQL literals).
    static std::optional<Decimal> parseXml(const QString &text);

    std::int64_t units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    // The decimals the value needs: its places without trailing zeros
    // (1.2500 -> 2, 0.125 -> 3, 3.00 -> 0).
    int significantPlaces() const;

    // Rounded to `places` decimals, half away from zero.
    Decimal rounded(int places) const;
    // The same value with exactly `places` decimals (rounding half away from zero when shortening).
    Decimal withScale(int places) const { return rounded(places); }

    // "1234.56" with exactly `places` decimals (rounded half away from zero), "." separator.
    QString toXml(int places) const;
    // "1234.56" with as many decimals as the value carries, trailing zeros removed.
    QString toString() const;
    // "1.234,56" in the Brazilian format, exactly `places` decimals.
    QString toBrazilian(int places) const;
    // "1234,56": exactly `places` decimals, the decimal comma, no grouping (lists).
    QString toDecimalComma(int places) const;
    double toDouble() const; // for display scaling only, never for stored values

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    // Exact, scale = sum of scales, capped by rounding at MaxScale (and below
    // it for a product too large to keep that many decimals).
    Decimal operator*(const Decimal &o) const;
    // The exact product rounded once to `places` decimals, half away from zero.
    Decimal multipliedBy(const Decimal &o, int places) const;
    Decimal operator-() const { return Decimal(-m_units, m_scale); }
    // Quotient rounded to `places` decimals, half away from zero; nullopt when dividing by zero.
    std::optional<Decimal> dividedBy(const Decimal &o, int places) const;
    // this × m ÷ d to `places` decimals, the product kept whole on the way (a
    // share of a large amount by large weights never overflows), rounded half
    // away from zero or, with `cortar`, cut toward zero. nullopt when d is zero.
    std::optional<Decimal> multipliedAndDividedBy(const Decimal &m, const Decimal &d, int places,
                                                  bool cortar = false) const;

    std::strong_ordering operator<=>(const Decimal &o) const;
    bool operator==(const Decimal &o) const { return (*this <=> o) == std::strong_ordering::equal; }

private:
    std::int64_t m_units = 0;
    int m_scale = 0;
};

// Money and tax values: 2 decimals, half away from zero.
inline Decimal arredondar2(const Decimal &value)
{
    return value.rounded(2);
}
