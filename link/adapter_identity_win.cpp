#include "link/adapter_identity.h"

#include <QSerialPortInfo>

namespace velmora {

namespace {

// COM3 of \\.\COM3: the name the system lists the port by.
QString comName(const QString &device)
{
    return device.mid(device.lastIndexOf(u'\\') + 1);
}

} // namespace

// The system lists no stable name; its serial number is the adapter's own
// where it has one, else the instance the system made for it in its socket.
AdapterIdentity systemAdapterIdentity(const QString &device)
{
    const QString name = comName(device);
    AdapterIdentity identity;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        addListedIdentity(identity, info);
    }
    return identity;
}

// A COM port has one name; case and the \\.\ prefix do not matter.
bool sameDeviceNode(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && comName(a).compare(comName(b), Qt::CaseInsensitive) == 0;
}

} // namespace velmora
