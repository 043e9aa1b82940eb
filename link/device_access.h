#pragma once

// What the link needs of a port beyond QSerialPort, one file per system.

#include "link/serial_link.h"
#include "model/result.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

#include <optional>
#include <system_error>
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

enum class TransmitOutcome { Done, Failed, HungUp, TimedOut };

// Waits until the bytes written to the device have left it, so that a later
// discard of queued output cannot cut them off. Ends early when the device
// hangs up or fails.
TransmitOutcome waitUntilTransmitted(PortHandle handle, const QDeadlineTimer &deadline);

// The system's own words for why this user may not open the device; none
// when the permissions allow it (a refusal then came from a lock).
std::optional<QString> deviceAccessProblem(const QString &device);

// Who may open a device that this user may not: the group the system grants
// it to (dialout, uucp), this user's name, and whether the user is in that
// group already but this login is not (added since logging in). Empty where
// the system grants devices otherwise.
struct AccessAdvice {
    QString group;
    QString user;
    bool memberNotYetActive = false;
};
AccessAdvice deviceAccessAdvice(const QString &device);

// A process that has the device open, where the system lets this user see
// it (on Linux, a process of this user); 0 when none is seen.
qint64 deviceHolder(const QString &device);

// The process that holds the device's lock (the one claimDevice takes),
// where the system tells it; 0 otherwise. Unlike deviceHolder it may be this
// very process, whose other port has the device.
qint64 deviceLockHolder(const QString &device);

// Whether what the name leads to can be a serial port at all: false for a
// plain file, a folder or a pipe (on Unix, anything but a character
// device). True where that cannot be told, and when nothing is there.
bool isDeviceNode(const QString &device);

// Why the system refuses to open the device as a terminal: the code of the
// first step that fails (open, then reading its line settings); none when
// both work or the system does not say.
std::error_code deviceOpenError(const QString &device);

// Whether the device is there to be opened.
bool deviceIsPresent(const QString &device);

// The name under which the serial library opens exactly the device that
// `device` names by its bytes (stand-ins for bytes that are not UTF-8, as
// fsPath reads them). The library turns a name into UTF-8 on the way, so a
// name that is not UTF-8 would reach another file: it is replaced by the
// device's real path where that one is UTF-8 (a link named so leads to
// /dev/ttyUSB0), and refused otherwise: NoSuchPort when nothing has that
// name, NameNotUsable when it is there under a name the library cannot
// take.
Result<QString, StartError::Kind> serialLibraryName(const QString &device);

} // namespace velmora
