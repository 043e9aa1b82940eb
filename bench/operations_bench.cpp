// The window against a fake controller on a pseudo-terminal:
//   write  - the full 78-slot write: duration from the first byte of
//            BEGIN_FRAME to the first byte of END_FRAME divided by the sum of
//            the pauses owed in between, and the CPU share during the write;
//   receive - bytes streamed into the window as fast as the link delivers
//            them: bytes per second shown and CPU seconds per megabyte;
//   flood  - a device that floods the line (200 MB by default): the session
//            log's bytes on disk against its bound, and the program's
//            resident memory, as the flood goes on.
// Usage: operations_bench [write|receive|flood|all] [megabytes]

#include "app/feedback_box.h"
#include "app/main_window.h"
#include "app/session_records.h"
#include "config/line_log.h"
#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/controller_operations.h"
#include "protocol/controller_session.h"
#include "protocol/frames.h"
#include "support/cpu_time.h"
#include "support/fake_controller.h"
#include "support/modal.h"
#include "support/shown_byte.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

struct Rig {
    test::FakeController controller;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;

    bool open()
    {
        if (const std::string why = controller.open(); !why.empty()) {
            std::fprintf(stderr, "no pseudo-terminal: %s\n", why.c_str());
            return false;
        }
        const QString device = QString::fromStdString(controller.path());
        window = std::make_unique<MainWindow>(
            MainWindowOptions { dir.path(), [device](int) { return device; } });
        window->controls().portNumber->setText(QStringLiteral("1"));
        window->controls().baudRate->setText(QStringLiteral("115200"));
        window->startSerialLink();
        return window->session().isOpen();
    }
};

int benchWrite()
{
    Rig rig;
    if (!rig.open())
        return 1;
    // Every slot holds 20 bytes: the longest write a valid table makes.
    double owedMs = double(BEGIN_FRAME.size()) + 200;
    for (const CommandSlot &slot : SlotTable::numbered()) {
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += toHex2((slot.number + i) & 0xFF);
        rig.window->setCommandText(slot, QByteArray::fromStdString(text));
        owedMs += double(makeSlotFrame(slot.number, text).size()) + 200;
    }
    owedMs += 50; // before the binding frame (no handshake)
    owedMs += double(makeBindingFrame(0).size()) + 200; // binding
    owedMs += double(COMMIT_FRAME.size()) + 200 + 100; // commit, bar to 100
    test::MessageBoxAnswerer boxes;
    const double cpuBefore = test::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    rig.window->writeLearnedData();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = test::processCpuSeconds() - cpuBefore;

    const auto received = rig.controller.received();
    const auto end = hexTextToBytes(END_FRAME);
    if (received.size() < end.size()) {
        std::fprintf(stderr, "nothing arrived\n");
        return 1;
    }
    const auto first = received.front().at;
    const auto endStart = received[received.size() - end.size()].at;
    const double measuredMs
        = double(std::chrono::duration_cast<std::chrono::microseconds>(endStart - first).count()) / 1000;
    std::printf("write: %zu bytes, BEGIN to END %.1f ms, pauses owed %.1f ms, ratio %.4f\n", received.size(),
        measuredMs, owedMs, measuredMs / owedMs);
    std::printf("write: CPU %.3f s over %.2f s of the whole operation (boxes included): %.2f%% of one core\n",
        cpu, wallSeconds, 100 * cpu / wallSeconds);
    return 0;
}

int benchReceive(double megabytes)
{
    Rig rig;
    if (!rig.open())
        return 1;
    auto *feedback = rig.window->controls().feedback;
    const std::size_t total = std::size_t(megabytes * 1024 * 1024);
    std::size_t shown = 0;
    std::size_t appended = 0;
    bool inOrder = true;
    std::mt19937 random(7);
    test::Bytes data(total);
    for (auto &b : data)
        b = std::uint8_t(random());
    // Followed through the text shown for each byte, after the box's own
    // append: the receive path itself carries nothing for the benchmark.
    QObject::connect(
        &rig.window->session(), &ControllerSession::replyText, rig.window.get(), [&](const QString &text) {
            const int value = test::shownByte(text);
            if (value < 0)
                return;
            inOrder = inOrder && shown < total && value == data[shown];
            ++shown;
            // Keep the box from filling up, so every byte costs a real append.
            if (feedback->length() >= feedback->maxLength() - 8) {
                appended += std::size_t(feedback->length());
                rig.window->clearFeedback();
            }
        });
    const double cpuBefore = test::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::thread writer([&] { rig.controller.reply(data); });
    test::waitFor([&] { return shown >= total; }, 600000);
    writer.join();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = test::processCpuSeconds() - cpuBefore;
    std::printf("receive: %zu of %zu bytes shown%s in %.2f s: %.0f bytes/s, CPU %.3f s per MB (the writer "
                "thread included), %zu characters appended to the box\n",
        shown, total, inOrder ? " in order" : " OUT OF ORDER", seconds, double(shown) / seconds,
        cpu / (double(total) / (1024 * 1024)), appended);
    return shown == total && inOrder ? 0 : 1;
}

// The resident set and its peak, in megabytes.
std::pair<double, double> residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    double now = 0, peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            now = std::atof(line.c_str() + 6) / 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::atof(line.c_str() + 6) / 1024;
    }
    return { now, peak };
}

qint64 bytesUnder(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes += files.nextFileInfo().size();
    return bytes;
}

int benchFlood(double megabytes)
{
    // The session log goes into a temporary folder of the benchmark's own,
    // to be measured there.
    QTemporaryDir temporary;
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    Rig rig;
    if (!rig.open())
        return 1;
    const std::size_t total = std::size_t(megabytes * 1024 * 1024);
    std::size_t shown = 0;
    QObject::connect(&rig.window->session(), &ControllerSession::replyText, rig.window.get(),
        [&](const QString &text) { shown += test::shownByte(text) >= 0 ? 1 : 0; });
    // Made as it goes: the flood itself must not weigh on the memory measured.
    std::thread device([&] {
        test::Bytes chunk(std::size_t(64) * 1024);
        std::mt19937 random(7);
        for (std::size_t sent = 0; sent < total; sent += chunk.size()) {
            chunk.resize(std::min(chunk.size(), total - sent));
            for (auto &b : chunk)
                b = std::uint8_t(random());
            if (!rig.controller.reply(chunk))
                return;
        }
    });
    const double cpuBefore = test::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    qint64 mostOnDisk = 0;
    const auto [startMb, startPeak] = residentMegabytes();
    std::printf("flood: %.0f MB of replies, session log bound %lld bytes; resident %.1f MB at the start\n",
        megabytes, static_cast<long long>(LineLog::kKeptBytes), startMb);
    for (int tenth = 1; tenth <= 10; ++tenth) {
        test::waitFor(
            [&] {
                mostOnDisk = std::max(mostOnDisk, bytesUnder(temporary.path()));
                return shown >= total * std::size_t(tenth) / 10;
            },
            600000);
        const auto [nowMb, peakMb] = residentMegabytes();
        std::printf("flood: %6.1f MB shown after %6.1f s: session log %6.2f MB on disk (most so far %.2f), "
                    "resident %.1f MB, peak %.1f MB\n",
            double(shown) / (1024 * 1024), double(wall.elapsed()) / 1000,
            double(bytesUnder(temporary.path())) / (1024 * 1024), double(mostOnDisk) / (1024 * 1024), nowMb,
            peakMb);
    }
    device.join();
    rig.window->session().endPendingReply();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = test::processCpuSeconds() - cpuBefore;
    const qint64 onDisk = bytesUnder(temporary.path());
    mostOnDisk = std::max(mostOnDisk, onDisk);
    std::printf("flood: %zu of %zu bytes in %.1f s (CPU %.1f s); session log %lld bytes on disk at the end, "
                "%lld at most, bound %lld: %s\n",
        shown, total, seconds, cpu, static_cast<long long>(onDisk), static_cast<long long>(mostOnDisk),
        static_cast<long long>(LineLog::kKeptBytes), mostOnDisk <= LineLog::kKeptBytes ? "within" : "OVER");
    // 保存记录… at the end: the whole kept log goes through memory once.
    QElapsedTimer saving;
    saving.start();
    const QString saved = rig.dir.filePath(QStringLiteral("会话.log"));
    const bool savedWell = bool(rig.window->records().saveSessionLogTo(saved));
    const auto [afterMb, afterPeak] = residentMegabytes();
    std::printf("flood: saved log %lld bytes in %lld ms%s; resident %.1f MB, peak %.1f MB\n",
        static_cast<long long>(QFileInfo(saved).size()), static_cast<long long>(saving.elapsed()),
        savedWell ? "" : " (FAILED)", afterMb, afterPeak);
    return shown == total && mostOnDisk <= LineLog::kKeptBytes && savedWell ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string what = argc > 1 ? argv[1] : "all";
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 2.0;
    int result = 0;
    if (what == "write" || what == "all")
        result |= benchWrite();
    if (what == "receive" || what == "all")
        result |= benchReceive(megabytes);
    if (what == "flood")
        result |= benchFlood(argc > 2 ? megabytes : 200.0);
    return result;
}
