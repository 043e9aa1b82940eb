/*
 * Provides the Unix side of port numbering. Paths convert to and from text with the encoding Qt
 * uses for file names. The system port list carries each adapter's /dev/serial/by-id name as its
 * alias. The default resolver and lister combine the pin folder with that list.
 */
#include "link/port_resolver.h"

#include <QFile>
#include <QSerialPortInfo>

#include <system_error>

namespace velmora {

namespace {

// The names udev keeps for each USB adapter whichever socket it is in,
// keyed by the device they lead to.
QList<std::pair<QString, QString>> stableNames()
{
    namespace fs = std::filesystem;
    QList<std::pair<QString, QString>> names;
    std::error_code error;
    // When the by-id folder is missing the iterator starts with an error and no aliases are found.
    for (fs::directory_iterator it("/dev/serial/by-id", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code resolving;
        // Resolves the by-id link to the real node, such as /dev/ttyUSB0, so it can match a port's
        // system location.
        const fs::path device = fs::canonical(it->path(), resolving);
        if (!resolving)
            names.append({ pathText(device), pathText(it->path()) });
    }
    return names;
}

} // namespace

QString pathText(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path pathFromText(const QString &text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QList<ListedPort> systemPorts()
{
    const QList<std::pair<QString, QString>> aliases = stableNames();
    QList<ListedPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        ListedPort port = listedPort(info, info.systemLocation());
        // Where several by-id names lead to one device, the last one seen is kept.
        for (const auto &[device, alias] : aliases) {
            if (device == port.device)
                port.alias = alias;
        }
        ports.append(port);
    }
    return ports;
}

PortResolver defaultPortResolver(std::function<std::filesystem::path()> pinningDirectory)
{
    return pinnedOrListedResolver(std::move(pinningDirectory), systemPorts);
}

PortLister defaultPortLister(std::function<std::filesystem::path()> pinningDirectory)
{
    return pinnedOrListedPorts(std::move(pinningDirectory), systemPorts);
}

} // namespace velmora
