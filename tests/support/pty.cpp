/*
 * Drives a pseudo-terminal pair through POSIX calls: open() allocates the master, unlocks and
 * opens the slave and sets the line raw, closing both ends again on any failing step. The test
 * reads and writes on the master, while the slave descriptor serves writes made as the link's, the
 * unread-input and line-speed queries and the stopping of output. Most I/O errors are reported as
 * non-fatal gtest failures.
 */
#include "pty.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace velmora::test {

namespace {

// Reads errno, so it must run before any other call can change it; open() builds its reason before
// calling close().
std::string failure(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Leaves fd at -1, so closing twice, or closing a pair never opened, does nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::string PtyPair::open()
{
    // A second open drops the previous pair first.
    close();
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal; grantpt and
    // unlockpt must succeed before the slave can be opened.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return failure("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        const std::string why = failure("grantpt/unlockpt");
        close();
        return why;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        const std::string why = failure("ptsname");
        close();
        return why;
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        const std::string why = failure("open slave");
        close();
        return why;
    }
    // Raw before the link opens it: no echo, no translation of bytes that
    // arrive while the link is closed.
    termios mode {};
    if (::tcgetattr(m_master, &mode) != 0) {
        const std::string why = failure("tcgetattr");
        close();
        return why;
    }
    ::cfmakeraw(&mode);
    if (::tcsetattr(m_master, TCSANOW, &mode) != 0) {
        const std::string why = failure("tcsetattr");
        close();
        return why;
    }
    return {};
}

void PtyPair::close()
{
    closeFd(m_master);
    closeFd(m_slave);
}

void PtyPair::closeMaster()
{
    closeFd(m_master);
}

namespace {

bool writeAll(int fd, const Bytes &bytes, const char *what)
{
    // write may take only part of the buffer, so this loops; a return of 0 counts as a failure so
    // the loop cannot spin.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ADD_FAILURE() << failure(what);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool PtyPair::write(const Bytes &bytes)
{
    return writeAll(m_master, bytes, "write to the master side");
}

bool PtyPair::writeFromSlave(const Bytes &bytes)
{
    return writeAll(m_slave, bytes, "write to the slave side");
}

Bytes PtyPair::read(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes got;
    while (got.size() < count) {
        // Recomputed each round and truncated to whole milliseconds, so less than 1 ms left ends
        // the read with what arrived so far.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry { m_master, POLLIN, 0 };
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            ADD_FAILURE() << failure("poll on the master side");
            break;
        }
        if (ready == 0)
            break;
        std::uint8_t buffer[4096];
        // Never asks for more than is still wanted, so bytes beyond count stay queued for the next
        // read.
        const std::size_t want = std::min(sizeof buffer, count - got.size());
        const ssize_t n = ::read(m_master, buffer, want);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            ADD_FAILURE() << failure("read from the master side");
            break;
        }
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

Bytes PtyPair::readSome(std::chrono::milliseconds timeout)
{
    pollfd entry { m_master, POLLIN, 0 };
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        ADD_FAILURE() << failure("poll on the master side");
    if (ready <= 0)
        return {};
    std::uint8_t buffer[4096];
    // One read of at most 4096 bytes: whatever else arrived stays queued.
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) {
        ADD_FAILURE() << failure("read from the master side");
        return {};
    }
    return Bytes(buffer, buffer + n);
}

long PtyPair::pendingInput() const
{
    int pending = 0;
    // FIONREAD on the slave descriptor counts bytes queued for a reader of the slave side.
    if (::ioctl(m_slave, FIONREAD, &pending) != 0)
        return -1;
    return pending;
}

long PtyPair::writeSome(const std::uint8_t *data, std::size_t size, std::chrono::milliseconds timeout)
{
    pollfd entry { m_master, POLLOUT, 0 };
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        ADD_FAILURE() << failure("poll on the master side");
        return -1;
    }
    if (ready == 0)
        return 0;
    // Room for one byte is no room for all: this write must not block.
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    ssize_t n = 0;
    do {
        n = ::write(m_master, data, size);
    } while (n < 0 && errno == EINTR);
    // errno is kept before fcntl restores the flags, since that call may overwrite it.
    const int error = errno;
    ::fcntl(m_master, F_SETFL, flags);
    // Without blocking, a full line yields EAGAIN, reported as nothing taken; a partial write
    // returns its count.
    if (n < 0 && error == EAGAIN)
        return 0;
    if (n < 0) {
        errno = error;
        ADD_FAILURE() << failure("write to the master side");
        return -1;
    }
    return static_cast<long>(n);
}

bool PtyPair::stopSlaveOutput()
{
    // TCOOFF on the slave suspends its output towards the master.
    return ::tcflow(m_slave, TCOOFF) == 0;
}

long PtyPair::lineSpeed() const
{
    termios mode {};
    if (::tcgetattr(m_slave, &mode) != 0)
        return -1;
    // Maps the termios speed codes to baud: a slave set to B9600 reads as 9600, and a rate missing
    // from this list as 0.
    constexpr std::pair<speed_t, long> kSpeeds[] = { { B1200, 1200 }, { B2400, 2400 }, { B4800, 4800 },
        { B9600, 9600 }, { B19200, 19200 }, { B38400, 38400 }, { B57600, 57600 }, { B115200, 115200 } };
    const speed_t speed = ::cfgetospeed(&mode);
    for (const auto &[code, baud] : kSpeeds) {
        if (code == speed)
            return baud;
    }
    return 0;
}

} // namespace velmora::test
