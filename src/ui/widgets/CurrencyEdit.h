#pragma once

#include "platform/decimal/Decimal.h"

#include <QLineEdit>

// An edit for money and rates: shows the value in the Brazilian format with
// two decimals ("1.234,56"); an empty or unreadable text is 0.
class CurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    Decimal value() const { return Decimal::parse(text()).value_or(Decimal()); }
    void setValue(const Decimal &v) { setText(v.toBrazilian(2)); }
};
