#include "link/device_access.h"

#include <QSerialPortInfo>

namespace velmora {

// The port is opened without sharing, so it is the process's alone already.
bool claimDevice(PortHandle)
{
    return true;
}

// An unplugged adapter reports a resource error instead.
bool deviceHungUp(PortHandle)
{
    return false;
}

// The write itself completes when the driver has taken the bytes on; there
// is no further queue to wait for.
TransmitOutcome waitUntilTransmitted(PortHandle, const QDeadlineTimer &)
{
    return TransmitOutcome::Done;
}

// A port opened without sharing reports a second holder as access denied:
// that is a busy port, not a matter of permissions.
std::optional<QString> deviceAccessProblem(const QString &)
{
    return std::nullopt;
}

// Access to a COM port is not granted by groups.
AccessAdvice deviceAccessAdvice(const QString &)
{
    return {};
}

// A port opened without sharing says nothing of its holder.
qint64 deviceHolder(const QString &)
{
    return 0;
}

// The open is exclusive; there is no lock to ask about.
qint64 deviceLockHolder(const QString &)
{
    return 0;
}

// Windows hands the library's UTF-16 names to the system as they are.
Result<QString, StartError::Kind> serialLibraryName(const QString &device)
{
    return device;
}

// A device of this link is \\.\COMn: present while the system lists COMn.
// COM ports are opened by their system names, which name nothing else.
bool isDeviceNode(const QString &)
{
    return true;
}

// QSerialPort's own words are already the system's, in its language.
std::error_code deviceOpenError(const QString &)
{
    return {};
}

bool deviceIsPresent(const QString &device)
{
    const QString name = device.mid(device.lastIndexOf(u'\\') + 1);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace velmora
