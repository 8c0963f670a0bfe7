#pragma once

// Timings of the benchmarks, in milliseconds.

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <ctime>
#include <vector>

// The time since `t` started.
inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The CPU time of this process, in milliseconds: what a busy machine's other
// work does not add to, unlike the wall clock.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The middle of the values (the mean of the two middle ones when their count is even).
inline double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The runs of one measured step, reported as its median and slowest run.
struct Medida {
    QString nome;
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    // One line, the name padded to `largura` characters.
    QString texto(int largura) const
    {
        std::vector<double> o = ms;
        std::sort(o.begin(), o.end());
        return QStringLiteral("%1: median %2 ms, slowest %3 ms over %4 runs")
            .arg(nome, -largura)
            .arg(o.empty() ? 0 : o[o.size() / 2], 0, 'f', 2)
            .arg(o.empty() ? 0 : o.back(), 0, 'f', 2)
            .arg(o.size());
    }
};
