#include "link/port_resolver.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

namespace velmora {

PortResolver defaultPortResolver()
{
    return defaultPortResolver([] { return QCoreApplication::applicationDirPath(); });
}

PortResolver defaultPortResolver(std::function<QString()> pinningDirectory)
{
    return pinnedOrListedResolver(std::move(pinningDirectory), [] {
        QList<ListedPort> ports;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            ports.append({ info.systemLocation(), info.hasVendorIdentifier() });
        return ports;
    });
}

} // namespace velmora
