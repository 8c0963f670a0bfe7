#pragma once

// Benchmarks that measure each size in a process of their own, so that one
// size's heap and caches do not flatter the next.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <initializer_list>

// Runs this program again once per size (its argument: the size), forwarding
// what each prints. 0 when every run ended normally with 0, 1 otherwise.
inline int executarPorTamanho(std::initializer_list<int> tamanhos)
{
    int falhas = 0;
    for (int itens : tamanhos) {
        QProcess filho;
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QCoreApplication::applicationFilePath(), {QString::number(itens)});
        if (!filho.waitForFinished(-1) || filho.exitStatus() != QProcess::NormalExit || filho.exitCode() != 0)
            ++falhas;
        std::fputs(filho.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
    }
    return falhas == 0 ? 0 : 1;
}
