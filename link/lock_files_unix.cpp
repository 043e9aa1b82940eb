#include "link/lock_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>

namespace velmora {

namespace {

bool processAlive(qint64 pid)
{
    // EPERM: it exists, it only belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QStringList systemLockFolders()
{
    return { QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/var/spool/locks") };
}

qint64 lockFileHolder(const QString &device, const QStringList &folders)
{
    const QStringList names = lockFileNames(device);
    for (const QString &folder : folders) {
        for (const QString &name : names) {
            QFile lock(QDir(folder).filePath(name));
            if (!lock.open(QIODevice::ReadOnly))
                continue;
            // A lock file is a line or a few bytes; more is not one.
            const qint64 pid = lockFilePid(lock.read(256));
            lock.close();
            if (pid <= 0)
                continue; // unreadable: QSerialPort's own lock decides
            if (processAlive(pid))
                return pid;
            // Its owner has ended without removing it. Left in place, it
            // would stop QSerialPort's lock for up to 30 s.
            lock.remove();
        }
    }
    return 0;
}

QString processName(qint64 pid)
{
    // Linux keeps it in /proc; elsewhere the system does not say.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid <= 0 || !comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

} // namespace velmora
