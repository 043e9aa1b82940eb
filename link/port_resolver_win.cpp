/*
 * Provides the Windows side of port numbering. Paths convert through wide strings, and ports are
 * listed under their COM names. Numbers follow the system's own COMn numbering, so there are no
 * pins and the pinning directory is ignored.
 */
#include "link/port_resolver.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace velmora {

namespace {

// The n of a port named COMn; 0 for any other name.
int comNumber(const QString &name)
{
    if (!name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    // Reads the part after "COM": "COM12" gives 12, while "COMx" fails to parse and "COM0" is
    // refused, both giving 0.
    const int n = QStringView(name).mid(3).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdWString(path.native());
}

std::filesystem::path pathFromText(const QString &text)
{
    return std::filesystem::path(text.toStdWString());
}

QList<ListedPort> systemPorts()
{
    QList<ListedPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(listedPort(info, info.portName()));
    return ports;
}

// Windows numbers its ports itself: port n is COMn, and there is nothing
// to pin.
PortResolver defaultPortResolver(std::function<std::filesystem::path()>)
{
    return [](int n) -> QString {
        if (n < 1)
            return {};
        // For example n = 12 gives \\.\COM12.
        return QStringLiteral("\\\\.\\COM%1").arg(n);
    };
}

PortLister defaultPortLister(std::function<std::filesystem::path()>)
{
    return [] {
        QList<PortEntry> entries;
        for (const ListedPort &port : systemPorts()) {
            PortEntry entry = entryFor(port);
            // A port whose name is not COMn gets number 0 and sorts to the front of the list.
            entry.number = comNumber(port.device);
            // Prefixed in the same way as the resolver's names, so a listed entry's device equals
            // what its number resolves to.
            entry.device = QStringLiteral("\\\\.\\") + port.device;
            entries.append(entry);
        }
        std::sort(entries.begin(), entries.end(),
            [](const PortEntry &a, const PortEntry &b) { return a.number < b.number; });
        return entries;
    };
}

} // namespace velmora
