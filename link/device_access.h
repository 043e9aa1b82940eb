#pragma once

// What the link needs of a port beyond QSerialPort, one file per system.

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

#include <utility>

namespace velmora {

// QSerialPort's native handle: a descriptor (int) on Unix, a HANDLE (a
// pointer) on Windows. Its own typedef is private.
using PortHandle = decltype(std::declval<const QSerialPort &>().handle());

// Takes the device for this open file alone. False when another holder has it.
// Where the system open is exclusive already this only says true.
bool claimDevice(PortHandle handle);

// True when the device behind the handle has hung up (adapter unplugged,
// pseudo-terminal master closed).
bool deviceHungUp(PortHandle handle);

enum class Transmission { Done, Failed, HungUp, TimedOut };

// Waits until the bytes written to the device have left it, so that a later
// discard of queued output cannot cut them off. Ends early when the device
// hangs up or fails.
Transmission waitUntilTransmitted(PortHandle handle, const QDeadlineTimer &deadline);

// The system's own words for why this user may not open the device, empty
// when the permissions allow it (a refusal then came from a lock).
QString deviceAccessProblem(const QString &device);

} // namespace velmora
