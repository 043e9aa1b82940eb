#pragma once

// Requests from outside to end the program, turned into a close of the
// window on the user-interface thread.

#include <functional>

class QObject;

namespace velmora {

// Calls `close` on the user-interface thread when the system asks the
// program to end: on Unix SIGTERM, SIGHUP and SIGINT (a shutdown, a closed
// terminal, Ctrl+C); a signal that the program was started with ignored
// stays ignored. Set up once per program; `close` lives as long as
// `context`.
void closeOnTerminationSignals(QObject *context, std::function<void()> close);

} // namespace velmora
