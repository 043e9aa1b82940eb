#include "link/device_access.h"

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
Transmission waitUntilTransmitted(PortHandle, const QDeadlineTimer &)
{
    return Transmission::Done;
}

// A port opened without sharing reports a second holder as access denied:
// that is a busy port, not a matter of permissions.
QString deviceAccessProblem(const QString &)
{
    return {};
}

} // namespace velmora
