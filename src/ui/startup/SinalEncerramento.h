#pragma once

// SIGTERM and SIGINT (the session ending, Ctrl+C in a terminal) end the
// program, as they end any program. The embedded database engine replaces the
// default handlers with its own, which shut the engine down and leave the
// process running without its database; these handlers put the default back
// and end the process. Every write is committed when its command ends, so
// nothing is lost; the engine recovers the file at the next start.
// Install after the first connection, once the engine's handlers are in place.
void restaurarSinaisDeEncerramento();
