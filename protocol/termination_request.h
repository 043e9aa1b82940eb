#pragma once

// Requests from outside to end the program (Ctrl+C, a shutdown, a closed
// terminal), turned into a call on the user-interface thread, where ending
// an operation or closing the window is safe. Both front ends use it; one
// file per system implements it.

#include <functional>

class QObject;

namespace velmora {

// From now on a termination request calls `request` from the event loop of
// `context`'s thread. On Unix these are SIGINT, SIGTERM and SIGHUP; a signal
// that the program was started with ignored (nohup, the background of a
// script) stays ignored. On Windows they are the console's Ctrl+C, Ctrl+Break
// and close. A later call takes over from an earlier one; once `context` is
// gone nothing is called.
void onTerminationRequest(QObject *context, std::function<void()> request);

} // namespace velmora
