#include "link/lock_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

bool processAlive(qint64 pid)
{
    // EPERM: it exists, it only belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class LockRead { Absent, NotAFile, Read };

// Reads the start of a lock file without waiting: the folders are writable
// by every local user, and an ordinary open of a FIFO waits for a writer.
LockRead readLockFile(const QString &path, QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named { };
    if (::stat(name.constData(), &named) != 0)
        return LockRead::Absent;
    if (!S_ISREG(named.st_mode))
        return LockRead::NotAFile;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LockRead::Absent; // unreadable: QSerialPort's own lock decides
    struct stat opened { };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return LockRead::NotAFile;
    }
    // A lock file is a line or a few bytes; more is not one.
    char bytes[256];
    ssize_t got = -1;
    do {
        got = ::read(fd, bytes, sizeof bytes);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    content = QByteArray(bytes, got > 0 ? qsizetype(got) : 0);
    return LockRead::Read;
}

} // namespace

QStringList systemLockFolders()
{
    return { QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/var/spool/locks") };
}

qint64 lockFileHolder(const QString &device, const QStringList &folders, QString *strangeFile)
{
    const QStringList names = lockFileNames(device);
    for (const QString &folder : folders) {
        for (const QString &name : names) {
            const QString path = QDir(folder).filePath(name);
            QByteArray content;
            switch (readLockFile(path, content)) {
            case LockRead::Absent: continue;
            case LockRead::NotAFile:
                // QSerialPort's own lock would read it and wait for ever.
                if (strangeFile)
                    *strangeFile = path;
                return kNotALockFile;
            case LockRead::Read: break;
            }
            const qint64 pid = lockFilePid(content);
            if (pid <= 0)
                continue; // unreadable: QSerialPort's own lock decides
            if (processAlive(pid))
                return pid;
            // Its owner has ended without removing it. Left in place, it
            // would stop QSerialPort's lock for up to 30 s.
            QFile::remove(path);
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
