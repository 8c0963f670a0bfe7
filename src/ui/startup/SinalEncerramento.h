#pragma once

// SIGTERM and SIGINT (the session ending, Ctrl+C in a terminal) end the
// program at any moment, as they end any program.
//
// The embedded database engine installs handlers of its own that shut the
// engine down and leave the process running without its database (start-up
// then reports a database error that did not happen). So, first thing in
// main, the two signals are blocked in the main thread, and with it in every
// thread started later (Qt's, the engine's), and one watcher thread waits for
// them: it removes a database file still being built (so no half-made
// database is left) and ends the process by the signal.
void vigiarSinaisDeEncerramento();

// After start-up: the main thread takes the two signals again with their
// default action (so that programs it starts do not inherit them blocked).
// The engine, loaded by now, may have put its handlers in place; they are
// replaced. Every write is committed when its command ends, so nothing is
// lost; the engine recovers the file at the next start.
void restaurarSinaisDeEncerramento();
