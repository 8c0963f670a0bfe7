#pragma once

#include "platform/decimal/Decimal.h"

#include <QLineEdit>

// An edit for money and rates: shows the value in the Brazilian format with
// two decimals ("1.234,56"). The text is read in the Brazilian form first
// ("1.250" is one thousand two hundred and fifty), then as a plain decimal
// ("7.6"); an empty or unreadable text is 0, which legivel() tells apart.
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
    void setValue(const Decimal &v) { setText(v.toBrazilian(2)); }
};
