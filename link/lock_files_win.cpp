#include "link/lock_files.h"

namespace velmora {

// Ports are opened without sharing: the system itself refuses a held port.
QStringList systemLockFolders()
{
    return {};
}

qint64 lockFileHolder(const QString &, const QStringList &, QString *)
{
    return 0;
}

QString processName(qint64)
{
    return {};
}

} // namespace velmora
