#pragma once

// Whether this is the instrumented build (address and undefined-behaviour
// checks, scripts/test-sanitize), where every program runs several times
// slower than in the plain build.
constexpr bool buildInstrumentado()
{
#ifdef __SANITIZE_ADDRESS__
    return true;
#else
    return false;
#endif
}

// A bound that takes a hang for one: `ms` in the plain build, ten times as
// much in the instrumented one (still a bound on a wait for a condition,
// never a sleep).
constexpr int limiteDeEspera(int ms)
{
    return buildInstrumentado() ? ms * 10 : ms;
}
