/*
 * Builds an adapter's identity on Unix from the udev links that resolve to the device's real path
 * and from the port list entry at that same path. It also tells whether two names reach one device
 * node by comparing file system and inode.
 */
#include "link/adapter_identity.h"

#include "link/port_resolver.h"

#include <QSerialPortInfo>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace velmora {

namespace {

// The udev link in `folder` that leads to `device`; empty where none does.
QString linkTo(const char *folder, const std::filesystem::path &device)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code resolving;
        // A failed canonical gives an empty path, which never equals the resolved device, so the
        // late error check cannot let a broken link match.
        if (fs::canonical(it->path(), resolving) == device && !resolving)
            return pathText(it->path());
    }
    return {};
}

} // namespace

AdapterIdentity systemAdapterIdentity(const QString &device)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(pathFromText(device), error);
    // A name that resolves nowhere gets an empty identity: known() is false, so sameAdapter never
    // matches it.
    if (error)
        return {};
    AdapterIdentity identity;
    identity.stableName = linkTo("/dev/serial/by-id", real);
    identity.socketName = linkTo("/dev/serial/by-path", real);
    const QString location = pathText(real);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() != location)
            continue;
        addListedIdentity(identity, info);
    }
    return identity;
}

bool sameDeviceNode(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat first { };
    struct stat second { };
    if (::stat(pathFromText(a).c_str(), &first) != 0 || ::stat(pathFromText(b).c_str(), &second) != 0)
        return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace velmora
