#pragma once

#include "platform/decimal/Decimal.h"

#include <QLineEdit>

// An edit for money, rates, weights and quantities: shows the value in the
// Brazilian format with its decimals ("1.234,56"; two unless setCasas says
// otherwise, as weights keep three). The text is read in the Brazilian form
// first ("1.250" is one thousand two hundred and fifty), then as a plain
// decimal ("7.6"); an empty or unreadable text is 0, which legivel() tells apart.
class CurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    Decimal value() const
    {
        return Decimal::parseBrazilian(text()).value_or(Decimal::parse(text()).value_or(Decimal()));
    }
    // Empty, or a number in the Brazilian form.
    bool legivel() const { return text().trimmed().isEmpty() || Decimal::parseBrazilian(text()).has_value(); }
    void setValue(const Decimal &v) { setText(v.toBrazilian(m_casas)); }
    // The decimals setValue shows (and the column behind the edit keeps).
    void setCasas(int casas) { m_casas = casas; }
    int casas() const { return m_casas; }

private:
    int m_casas = 2;
};
