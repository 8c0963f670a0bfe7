#pragma once

#include <QDateTime>

// The program's source of "now". Production reads the system clock; tests
// install a fixed or stepping clock so that dates in file names, log lines and
// documents are predictable.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Local date and time from the installed clock (the system clock by default).
QDateTime agora();
// The same instant in UTC. For comparisons with UTC times (a certificate's
// validity): read from the system clock it needs no look at the time zone.
QDateTime agoraUtc();
// Installs `clock` (not owned; nullptr restores the system clock).
void installClock(const Clock *clock);

// A clock that always answers the same instant; for tests and tools.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime &at) { m_at = at; }

private:
    QDateTime m_at;
};
