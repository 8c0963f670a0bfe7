#include "platform/system/Clock.h"

namespace {
const Clock *g_clock = nullptr;
}

QDateTime agora()
{
    return g_clock ? g_clock->now() : QDateTime::currentDateTime();
}

void installClock(const Clock *clock)
{
    g_clock = clock;
}
