/*
 * Both time functions ask the clock behind one global pointer, or Qt's system time while it is
 * null.
 */
#include "platform/system/Clock.h"

namespace {
const Clock *g_clock = nullptr;
}

QDateTime agora()
{
    return g_clock ? g_clock->now() : QDateTime::currentDateTime();
}

QDateTime agoraUtc()
{
    return g_clock ? g_clock->now().toUTC() : QDateTime::currentDateTimeUtc();
}

void installClock(const Clock *clock)
{
    g_clock = clock;
}
