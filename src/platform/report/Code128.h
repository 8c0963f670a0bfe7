#pragma once

// Code 128 bars of a text, through libzint (which picks the code sets; a
// 44-digit access key is encoded in set C).

#include <QByteArray>
#include <QList>
#include <utility>

struct Code128Bars {
    int modules = 0;                       // width of the symbol in modules, without quiet zones
    QList<std::pair<double, double>> bars; // left edge and width of each bar, in modules
};

// Empty bars (modules 0) for an empty text or one libzint refuses.
Code128Bars code128Bars(const QByteArray &data);
