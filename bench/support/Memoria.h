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

// One size of /proc/self/status ("VmRSS:", "VmHWM:"...); -1 when it is not there.
inline long campoStatusKb(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ').first().toLong();
    return -1;
}

// The resident size now (-1 when /proc is not there).
inline long memoriaAtualKb()
{
    return campoStatusKb("VmRSS:");
}
