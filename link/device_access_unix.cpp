#include "link/device_access.h"

#include "config/file_locations.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#if __has_include(<sys/sysmacros.h>)
#include <sys/sysmacros.h> // major() and minor() on Linux; in sys/types.h elsewhere
#endif
#include <termios.h>
#include <unistd.h>

namespace velmora {

bool claimDevice(PortHandle handle)
{
    // TIOCEXCL does not stop root, and lock files only stop programs that look
    // for them; an advisory lock on the device itself also stops a second
    // open in this process and programs that lock the same way.
    int result = 0;
    do {
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    } while (result == -1 && errno == EINTR);
    return result == 0;
}

bool deviceHungUp(PortHandle handle)
{
    pollfd entry { handle, POLLIN, 0 };
    int result = 0;
    do {
        result = ::poll(&entry, 1, 0);
    } while (result == -1 && errno == EINTR);
    return result == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

TransmitOutcome waitUntilTransmitted(PortHandle handle, const QDeadlineTimer &deadline)
{
    // A write returns once the driver holds the bytes; at 9600 bit/s a frame
    // needs milliseconds more to leave. tcdrain would wait without a limit,
    // and through a hang-up.
    for (;;) {
        int queued = 0;
        if (::ioctl(handle, TIOCOUTQ, &queued) == -1) {
            if (errno == ENOTTY || errno == EINVAL)
                return TransmitOutcome::Done; // nothing to ask: the write is all there is
            return deviceHungUp(handle) || errno == EIO ? TransmitOutcome::HungUp : TransmitOutcome::Failed;
        }
        if (queued <= 0)
            return TransmitOutcome::Done;
        if (deadline.hasExpired())
            return TransmitOutcome::TimedOut;
        // Hang-ups are reported whatever the events asked for: an unplugged
        // adapter ends the wait at once.
        pollfd entry { handle, 0, 0 };
        if (::poll(&entry, 1, 1) == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return TransmitOutcome::HungUp;
    }
}

std::optional<QString> deviceAccessProblem(const QString &device)
{
    if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return std::nullopt;
    return qt_error_string(EACCES);
}

AccessAdvice deviceAccessAdvice(const QString &device)
{
    struct stat info { };
    if (::stat(QFile::encodeName(device).constData(), &info) != 0 || (info.st_mode & S_IRWXG) == 0)
        return {};
    AccessAdvice advice;
    if (const group *owner = ::getgrgid(info.st_gid))
        advice.group = QString::fromLocal8Bit(owner->gr_name);
    const passwd *me = ::getpwuid(::geteuid());
    if (advice.group.isEmpty() || !me)
        return advice;
    advice.user = QString::fromLocal8Bit(me->pw_name);
    // A member in the group file whose process does not have the group has
    // been added since logging in.
    int count = 0;
    ::getgrouplist(me->pw_name, me->pw_gid, nullptr, &count);
    std::vector<gid_t> groups(std::size_t(std::max(count, 0)));
    if (count > 0 && ::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count) >= 0
        && std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) {
        const int active = ::getgroups(0, nullptr);
        std::vector<gid_t> mine(std::size_t(std::max(active, 0)));
        if (active >= 0 && ::getgroups(active, mine.data()) >= 0)
            advice.memberNotYetActive = ::getegid() != info.st_gid
                && std::find(mine.begin(), mine.end(), info.st_gid) == mine.end();
    }
    return advice;
}

qint64 deviceHolder(const QString &device)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::canonical(QFile::encodeName(device).toStdString(), error);
    if (error)
        return 0;
    // Linux shows each process's open files in /proc; other systems have no
    // such folder and this finds nothing.
    const pid_t self = ::getpid();
    for (fs::directory_iterator proc("/proc", error), end; !error && proc != end; proc.increment(error)) {
        const std::string name = proc->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos
            || std::stol(name) == self)
            continue;
        std::error_code listing;
        for (fs::directory_iterator fd(proc->path() / "fd", listing); !listing && fd != end;
             fd.increment(listing)) {
            std::error_code reading;
            if (fs::read_symlink(fd->path(), reading) == target && !reading)
                return std::stol(name);
        }
    }
    return 0;
}

qint64 deviceLockHolder(const QString &device)
{
    // Linux lists every lock in /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242
    // 00:19:3 0 EOF", the device as major:minor (hex) of its file system and
    // its inode. Other systems have no such file and this finds nothing.
    struct stat info { };
    if (::stat(QFile::encodeName(device).constData(), &info) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray node = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(quint64(info.st_ino));
    // Where a lock waits for another, the holder's line comes first; lines
    // of waiters start "->".
    // Read whole: the file's size says 0.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != node)
            continue;
        bool ok = false;
        const qint64 pid = fields.at(4).toLongLong(&ok);
        if (ok && pid > 0)
            return pid;
    }
    return 0;
}

bool isDeviceNode(const QString &device)
{
    struct stat status { };
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &status) != 0)
        return true; // nothing there: the open says so in its own words
    return S_ISCHR(status.st_mode);
}

std::error_code deviceOpenError(const QString &device)
{
    int descriptor = -1;
    do {
        descriptor
            = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1)
        return std::error_code(errno, std::generic_category());
    termios settings {};
    std::error_code error;
    if (::tcgetattr(descriptor, &settings) != 0)
        error = std::error_code(errno, std::generic_category());
    ::close(descriptor);
    return error;
}

bool deviceIsPresent(const QString &device)
{
    return !device.isEmpty() && ::access(QFile::encodeName(device).constData(), F_OK) == 0;
}

Result<QString, StartError::Kind> serialLibraryName(const QString &device)
{
    namespace fs = std::filesystem;
    fs::path path = fsPath(device);
    if (QFile::encodeName(device).toStdString() == path.native())
        return device;
    // The library's own reading: a name that does not start at the root or
    // at "./" or "../" is one in /dev.
    if (!device.startsWith(u'/') && !device.startsWith(QStringLiteral("./"))
        && !device.startsWith(QStringLiteral("../")))
        path = fs::path("/dev") / path;
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return failure(StartError::Kind::NoSuchPort);
    if (error)
        return failure(StartError::Kind::NameNotUsable);
    const QString text = QFile::decodeName(QByteArray::fromStdString(real.native()));
    if (QFile::encodeName(text).toStdString() != real.native())
        return failure(StartError::Kind::NameNotUsable);
    return text;
}

} // namespace velmora
