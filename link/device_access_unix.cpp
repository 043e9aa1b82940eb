#include "link/device_access.h"

#include <QFile>

#include <cerrno>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

Transmission waitUntilTransmitted(PortHandle handle, const QDeadlineTimer &deadline)
{
    // A write returns once the driver holds the bytes; at 9600 bit/s a frame
    // needs milliseconds more to leave. tcdrain would wait without a limit,
    // and through a hang-up.
    for (;;) {
        int queued = 0;
        if (::ioctl(handle, TIOCOUTQ, &queued) == -1) {
            if (errno == ENOTTY || errno == EINVAL)
                return Transmission::Done; // nothing to ask: the write is all there is
            return deviceHungUp(handle) || errno == EIO ? Transmission::HungUp : Transmission::Failed;
        }
        if (queued <= 0)
            return Transmission::Done;
        if (deadline.hasExpired())
            return Transmission::TimedOut;
        // Hang-ups are reported whatever the events asked for: an unplugged
        // adapter ends the wait at once.
        pollfd entry { handle, 0, 0 };
        if (::poll(&entry, 1, 1) == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return Transmission::HungUp;
    }
}

QString deviceAccessProblem(const QString &device)
{
    if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    return qt_error_string(EACCES);
}

} // namespace velmora
