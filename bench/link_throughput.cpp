// Pushes bytes through a pseudo-terminal into SerialLink::byteReceived as
// fast as the link takes them, and prints how many bytes per second reach the
// handler, how much CPU time a megabyte costs and the process's peak memory
// (a flood must not pile up in memory). Checks that every byte arrives once,
// in order. The bytes are generated on both sides, so that the stream itself
// takes no memory.
//
//   link_throughput [megabytes]     (default 16; 200 shows a flood's memory)

#include "link/serial_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int openRawMaster(std::string &slavePath)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    const char *name = ptsname(master);
    termios mode {};
    if (!name || tcgetattr(master, &mode) != 0)
        return -1;
    cfmakeraw(&mode);
    if (tcsetattr(master, TCSANOW, &mode) != 0)
        return -1;
    slavePath = name;
    return master;
}

// Peak resident memory of the process so far, in megabytes.
double peakRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The same pseudo-random stream for the writer and the checker.
class Stream {
public:
    std::uint8_t next()
    {
        if (m_left == 0) {
            m_word = m_random();
            m_left = 4;
        }
        --m_left;
        const auto byte = static_cast<std::uint8_t>(m_word);
        m_word >>= 8;
        return byte;
    }

private:
    std::mt19937 m_random { 7 };
    std::uint32_t m_word = 0;
    int m_left = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 16;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: link_throughput [megabytes]\n");
        return 2;
    }
    const std::size_t total = std::size_t(megabytes) << 20;

    std::string slavePath;
    const int master = openRawMaster(slavePath);
    if (master < 0) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", std::strerror(errno));
        return 2;
    }

    const double rssBefore = peakRssMegabytes();
    velmora::SerialLink link([&](int) { return QString::fromStdString(slavePath); });
    link.setBaudRate(115200);
    if (!link.start()) {
        std::fprintf(stderr, "the link did not open %s\n", slavePath.c_str());
        return 2;
    }

    QEventLoop loop;
    std::size_t events = 0;
    std::size_t wrong = 0;
    Stream expected;
    std::size_t peakBacklog = 0;
    QObject::connect(&link, &velmora::SerialLink::byteReceived, &loop, [&](int value) {
        if (events >= total || value != expected.next())
            ++wrong;
        peakBacklog = std::max(peakBacklog, link.receiveBacklog());
        if (++events == total)
            loop.quit();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Far more than the stream needs at the lowest rate seen (about 1 MB/s).
    giveUp.start(static_cast<int>(std::min<long>(60000 + megabytes * 5000, 3600000)));

    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    bool writeFailed = false;
    std::thread writer([&] {
        Stream source;
        std::vector<std::uint8_t> chunk(65536);
        std::size_t done = 0;
        while (done < total) {
            const std::size_t size = std::min(total - done, chunk.size());
            for (std::size_t i = 0; i < size; ++i)
                chunk[i] = source.next();
            std::size_t put = 0;
            while (put < size) {
                const ssize_t n = ::write(master, chunk.data() + put, size - put);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    writeFailed = true;
                    return;
                }
                put += std::size_t(n);
            }
            done += size;
        }
    });
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = processCpuSeconds() - cpuStart;
    writer.join();
    // Anything beyond the stream would be a duplicate: let it show.
    QCoreApplication::processEvents();
    link.close();
    ::close(master);

    const double rate = double(events) / wall;
    std::printf("bytes sent          %zu\n", total);
    std::printf("events received     %zu\n", events);
    std::printf("wrong or extra      %zu\n", wrong);
    std::printf("wall time           %.3f s\n", wall);
    std::printf("delivered           %.0f bytes/s\n", rate);
    std::printf(
        "CPU per megabyte    %.4f s (process, writer thread included)\n", cpu / (double(total) / 1e6));
    std::printf("target 1000000 B/s  %s\n", rate >= 1e6 ? "met" : "NOT met");
    std::printf("peak backlog        %.1f MB read and not yet raised\n", double(peakBacklog) / 1048576.0);
    std::printf("peak memory         %.1f MB (%.1f MB before the stream)\n", peakRssMegabytes(), rssBefore);
    const bool complete = !writeFailed && events == total && wrong == 0;
    if (!complete)
        std::printf("FAILED: %s\n",
            writeFailed ? "a write to the pseudo-terminal failed" : "bytes lost, repeated or out of order");
    return complete ? 0 : 1;
}
