#pragma once

// The command line's terminal, one file per system: text out in the
// console's own way, and Ctrl+C handed to the event loop instead of ending
// the process in the middle of a frame.

#include <QString>

#include <functional>

class QObject;

namespace velmora::cli {

void writeOut(const QString &text);
void writeErr(const QString &text);
bool errIsTerminal();

// From now on an interrupt (Ctrl+C; also a hang-up or termination request
// where the system has them) calls `onInterrupt` from the event loop of
// `context`'s thread.
void watchInterrupts(QObject *context, std::function<void()> onInterrupt);

} // namespace velmora::cli
