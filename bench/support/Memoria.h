#pragma once

// Memory readings of the running benchmark, in KiB.

#include <QFile>
#include <QList>

#include <sys/resource.h>

// The largest resident size the process has had so far.
inline long picoMemoriaKb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

// The resident size now (-1 when /proc is not there).
inline long memoriaAtualKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
