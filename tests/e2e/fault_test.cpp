// The real window (offscreen) under faults: the adapter pulled out during a
// write, a program folder it cannot write to, a huge configuration file of
// noise, and a controller that floods the line.

#include "app/feedback_box.h"
#include "app/file_commands.h"
#include "app/main_window.h"
#include "config/configuration.h"
#include "link/serial_link.h"
#include "model/command_text.h"
#include "model/gbk_text.h"
#include "model/slot_table.h"
#include "protocol/controller_operations.h"
#include "protocol/controller_session.h"
#include "protocol/frames.h"
#include "support/cpu_time.h"
#include "support/fake_controller.h"
#include "support/gbk.h"
#include "support/loaded.h"
#include "support/modal.h"
#include "support/scheduler_wait.h"
#include "support/shown_byte.h"
#include "texts/controller_texts.h"
#include "texts/failure_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace std::chrono_literals;
using test::Bytes;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

fs::path fsPath(const QString &path)
{
    return fs::path(path.toStdU16String());
}

// UTF-8 names, readable in a failure message.
std::set<std::string> namesIn(const QString &folder)
{
    std::set<std::string> names;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        names.insert(name.toStdString());
    return names;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window whose port 1 is the fake controller's line, started.
class ConnectedWindow {
public:
    // Empty on success, else why not.
    std::string open(const QString &runDirectory)
    {
        if (std::string why = controller.open(); !why.empty())
            return "no pseudo-terminal: " + why;
        const QString device = QString::fromStdString(controller.path());
        window = std::make_unique<MainWindow>(
            MainWindowOptions { runDirectory, [device](int) { return device; } });
        window->controls().portNumber->setText(QStringLiteral("1"));
        window->controls().baudRate->setText(QStringLiteral("115200"));
        QTest::mouseClick(ui().start, Qt::LeftButton);
        return window->session().isOpen() ? std::string() : "the link did not open";
    }
    ~ConnectedWindow()
    {
        window.reset();
        controller.close();
    }

    const WindowControls &ui() const { return window->controls(); }

    test::FakeController controller;
    std::unique_ptr<MainWindow> window;
};

TEST(AdapterUnplugged, WriteReportsTheFailureAtOnceWithoutBusyLoop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConnectedWindow connected;
    ASSERT_EQ(connected.open(dir.path()), "");
    MainWindow &window = *connected.window;
    for (int n = 1; n <= 20; ++n)
        window.commandBox(*slotByNumber(n))->setText(QStringLiteral("01 02 03"));

    // The adapter goes when the bar passes 10 (slot 8); slots 9 to 20 are
    // still to come.
    auto *progress = window.controls().progress;
    bool unplugged = false;
    Clock::time_point unpluggedAt;
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (unplugged || value < 10)
            return;
        connected.controller.hangUp();
        unplugged = true;
        unpluggedAt = Clock::now();
    });
    std::vector<std::pair<std::vector<std::uint8_t>, bool>> frames;
    QObject::connect(&window.session(), &ControllerSession::frameSent, &window,
        [&frames](const std::vector<std::uint8_t> &bytes, bool sent) { frames.emplace_back(bytes, sent); });
    Clock::time_point endedAt;
    test::MessageBoxAnswerer boxes([&](const test::SeenBox &) {
        endedAt = Clock::now();
        return true;
    });
    QTest::mouseClick(connected.ui().writeData, Qt::LeftButton);

    ASSERT_TRUE(unplugged);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("确认写入"));
    // Not the success box: the failure, at the first frame that could not go.
    EXPECT_EQ(boxes.seen()[1].text, failureText());
    EXPECT_EQ(boxes.seen()[1].caption, QStringLiteral("信息："));
    EXPECT_FALSE(boxes.seen()[1].hasCancel);
    EXPECT_EQ(progress->value(), 0);
    // The failure box came first; then the window shows the line closed.
    EXPECT_FALSE(window.session().isOpen());
    EXPECT_FALSE(connected.ui().writeData->isEnabled());
    EXPECT_EQ(connected.ui().start->text(), QStringLiteral("启动"));
    EXPECT_EQ(window.statusText(), QStringLiteral("状态：串口未打开..."));
    EXPECT_EQ(window.portFieldText(), lineLostText(QString::fromStdString(connected.controller.path())));

    // What went out before the adapter went is intact: BEGIN and the first slots.
    const Bytes received = connected.controller.receivedBytes();
    const Bytes begin = hexTextToBytes(BEGIN_FRAME);
    ASSERT_GE(received.size(), begin.size());
    EXPECT_TRUE(std::equal(begin.begin(), begin.end(), received.begin()));

    // The rest of the write (12 slots, 2.5 s of pauses) is not waited out.
    const double toFailure = seconds(endedAt - unpluggedAt);
    std::printf("from the unplug to the failure box: %.3f s\n", toFailure);
    EXPECT_LT(toFailure, 2.0);

    // Nothing spins while the line is gone.
    const double cpuBefore = test::processCpuSeconds();
    const Clock::time_point idleFrom = Clock::now();
    test::waitFor([] { return false; }, 1500);
    const double wall = seconds(Clock::now() - idleFrom);
    const double cpu = test::processCpuSeconds() - cpuBefore;
    std::printf("idle after the unplug: %.3f s of CPU over %.2f s\n", cpu, wall);
    EXPECT_LT(cpu, 0.25 * wall) << "the link spins while the line is gone";
}

// A line whose output stops (flow stopped, far side gone quiet) in the
// middle of a write: the frame that cannot leave fails after its own
// time-out, which follows from its length at the line rate (about half a
// second for any frame of this protocol), and the operation ends there with
// the failure, instead of waiting out every remaining frame and then
// claiming success. The window keeps answering throughout.
struct StallCase {
    const char *name;
    bool closeWhileBlocked; // a close request arrives while the write is held up
};

class StalledLineTest : public ::testing::TestWithParam<StallCase> { };

TEST_P(StalledLineTest, EndsAfterOneTimeOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConnectedWindow connected;
    ASSERT_EQ(connected.open(dir.path()), "");
    MainWindow &window = *connected.window;
    window.show();
    // The time-out a frame of this write gets at the window's 115200 bit/s.
    constexpr int kTimeOutMs = int(SerialLink::kWriteTimeoutFloorMs);
    for (int n = 1; n <= 20; ++n)
        window.commandBox(*slotByNumber(n))->setText(QStringLiteral("01 02 03"));

    auto *progress = window.controls().progress;
    bool stopped = false;
    Clock::time_point stoppedAt;
    std::thread closer;
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (stopped || value < 2)
            return;
        ASSERT_TRUE(connected.controller.stopOutput());
        stopped = true;
        stoppedAt = Clock::now();
        if (GetParam().closeWhileBlocked) {
            // Posted from another thread while the window's thread waits
            // for the write, as the window system's close would be.
            closer = std::thread([&window] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kTimeOutMs / 2));
                QMetaObject::invokeMethod(
                    &window, [&window] { window.close(); }, Qt::QueuedConnection);
            });
        }
    });
    std::vector<std::pair<std::vector<std::uint8_t>, bool>> frames;
    QObject::connect(&window.session(), &ControllerSession::frameSent, &window,
        [&frames](const std::vector<std::uint8_t> &bytes, bool sent) { frames.emplace_back(bytes, sent); });
    Clock::time_point endedAt;
    test::MessageBoxAnswerer boxes([&](const test::SeenBox &) {
        endedAt = Clock::now();
        return true;
    });
    // A probe the window answers between its other work: the longest it
    // waits is the longest the window stops responding (time the thread
    // waited for a processor taken out, as a busy machine is no fault).
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    Clock::time_point lastAnswer = Clock::now();
    std::chrono::nanoseconds lastWait = test::schedulerWait();
    Clock::duration longestSilence {};
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const auto now = Clock::now();
        const auto wait = test::schedulerWait();
        longestSilence = std::max(longestSilence, (now - lastAnswer) - (wait - lastWait));
        lastAnswer = now;
        lastWait = wait;
    });
    probe.start(20);
    QTest::mouseClick(connected.ui().writeData, Qt::LeftButton);
    probe.stop();
    if (closer.joinable())
        closer.join();
    if (endedAt < stoppedAt)
        endedAt = Clock::now();

    ASSERT_TRUE(stopped);
    const double held = seconds(endedAt - stoppedAt);
    std::printf("from the stop to the end of the write: %.2f s; longest the window did not answer: %.0f ms\n",
        held, std::chrono::duration<double, std::milli>(longestSilence).count());
    EXPECT_LT(longestSilence, std::chrono::seconds(1));
    // One frame's time-out, not one per remaining frame (19 slots, the
    // binding, the commit and END would be 13 s), and END is not tried on
    // the stalled line.
    EXPECT_LT(held, 2.0 * kTimeOutMs / 1000);
    EXPECT_EQ(progress->value(), 0);
    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(frames.back().second) << "the last frame tried is the one that stalled";
    EXPECT_NE(frames.back().first, hexTextToBytes(END_FRAME)) << "END was tried on the stalled line";
    if (GetParam().closeWhileBlocked) {
        ASSERT_EQ(boxes.seen().size(), 1u) << "no box after the window was closed";
        EXPECT_FALSE(window.isVisible());
    } else {
        ASSERT_EQ(boxes.seen().size(), 2u);
        EXPECT_EQ(boxes.seen()[1].text, failureText());
        EXPECT_TRUE(window.isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StalledLineTest,
    ::testing::Values(StallCase { "failure_shown", false }, StallCase { "close_honoured", true }),
    [](const auto &info) { return std::string(info.param.name); });

// As root, folder permissions stop nothing; the check then runs as
// "nobody" in a fresh run of this test program, given the folder through
// this variable. A fork of this process would do: Qt's pooled threads may
// hold locks at that moment, and the child would hang on them.
constexpr const char *kNobodyFolderVariable = "VELMORA_FAULT_TEST_NOBODY_FOLDER";
constexpr int kNoOrdinaryUser = 99;

// Starts and closes the window on the folder; 0 when the file beside the
// program was left unread, 1 when it was read: the folder is not this
// user's to write, so the automatic file is the one in the user's
// configuration folder.
int startAndClose(const QString &folder, bool withFile)
{
    bool readBeside = false;
    {
        MainWindow window(MainWindowOptions { folder, {} });
        readBeside = withFile && window.commandText(*slotByNumber(1)) == QByteArray("0A 0B");
        window.commandBox(*slotByNumber(1))->setText(QStringLiteral("0C"));
    }
    return readBeside ? 1 : 0;
}

// The result of startAndClose without root rights: here when this process
// has none, else in a child process; kNoOrdinaryUser when rights cannot be
// dropped, -1 when the child crashed or did not end within a minute.
int startAndCloseAsOrdinaryUser(const QString &folder, bool withFile, QString &childOutput)
{
    if (::geteuid() != 0)
        return startAndClose(folder, withFile);
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kNobodyFolderVariable), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=%1.%2")
                .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name())) });
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    childOutput = QString::fromUtf8(child.readAll());
    return ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

struct ReadOnlyCase {
    const char *name;
    bool withFile; // an automatic file from an earlier run is there
};

class ReadOnlyProgramFolder : public ::testing::TestWithParam<ReadOnlyCase> { };

TEST_P(ReadOnlyProgramFolder, StartAndCloseLeaveTheFolderAsItWas)
{
    // The child run: become "nobody", do the check, report it as exit code.
    if (const QByteArray folder = qgetenv(kNobodyFolderVariable); !folder.isEmpty()) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            std::_Exit(kNoOrdinaryUser);
        std::_Exit(startAndClose(QString::fromLocal8Bit(folder), GetParam().withFile));
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "nobody" must reach the program folder inside the temporary one.
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString automatic = automaticConfigPath(QDir::toNativeSeparators(folder));
    Configuration values;
    values.portNumber = "2";
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "0A 0B";
    if (GetParam().withFile) {
        ASSERT_TRUE(saveConfiguration(fsPath(automatic), values));
        ASSERT_TRUE(
            QFile::setPermissions(automatic, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const std::set<std::string> namesBefore = namesIn(folder);
    const QByteArray bytesBefore = readFile(automatic);

    QString childOutput;
    const int result = startAndCloseAsOrdinaryUser(folder, GetParam().withFile, childOutput);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (result == kNoOrdinaryUser)
        GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(result, 0) << "1: the file beside the program was loaded; -1: crashed or hung\n"
                         << childOutput.toStdString();
    // No partial file and no temporary file: the folder is as it was.
    EXPECT_EQ(namesIn(folder), namesBefore);
    EXPECT_EQ(readFile(automatic), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyProgramFolder,
    ::testing::Values(ReadOnlyCase { "no_file_yet", false }, ReadOnlyCase { "earlier_file", true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LargeConfiguration, FiftyMegabytesOfNoiseLoadAndSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string bytes(50u << 20, '\0');
    std::mt19937_64 random(20240611);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    // One real entry among the noise: the reader must still find it.
    const std::string planted = "\r\n[" + test::gbk("时序器") + "]\r\n" + test::gbk("通道1开") + "=01 02\r\n";
    bytes.replace(bytes.size() / 2, planted.size(), planted);
    const QString automatic = automaticConfigPath(QDir::toNativeSeparators(dir.path()));
    {
        std::ofstream out(fsPath(automatic), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    const Configuration expected = test::loadedValues(fsPath(automatic));
    ASSERT_EQ(expected.commands[*slotByNumber(1)], "01 02");

    auto window = std::make_unique<MainWindow>(MainWindowOptions { dir.path(), {} });
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora_V1.02") + automatic);
    EXPECT_EQ(window->controls().portNumber->text(), fromGbk(expected.portNumber));
    EXPECT_EQ(window->controls().baudRate->text(), fromGbk(expected.baudRate));
    for (const CommandSlot &slot : SlotTable::all())
        EXPECT_EQ(window->commandBox(slot)->text(), fromGbk(expected.commands[slot]))
            << "slot " << slot.number;

    window.reset(); // saves the 81 entries into the 50 MB file
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string> { "配置.qdx" });
    EXPECT_EQ(test::loadedValues(fsPath(automatic)), expected);
    // The noise is kept around the entries, as any line that is not one of them.
    EXPECT_GE(QFileInfo(automatic).size(), qint64(bytes.size()));
}

// Reads the controller's line from the tool's side until `done`, so that a
// writer stuck on a full line can finish when the link stopped reading.
void drainLine(const std::string &device, const std::atomic<bool> &done)
{
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    char buffer[4096];
    while (!done) {
        if (::read(fd, buffer, sizeof buffer) <= 0)
            std::this_thread::sleep_for(1ms);
    }
    ::close(fd);
}

TEST(ReplyStream, TenMegabytesAtFullSpeedKeepTheWindowResponsive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConnectedWindow connected;
    ASSERT_EQ(connected.open(dir.path()), "");
    MainWindow &window = *connected.window;

    constexpr std::size_t kTotal = 10u << 20;
    Bytes data(kTotal);
    std::mt19937 random(11);
    for (auto &byte : data)
        byte = static_cast<std::uint8_t>(random());

    std::size_t count = 0;
    std::size_t firstWrong = kTotal;
    QObject::connect(&window.session(), &ControllerSession::replyText, &window, [&](const QString &text) {
        const int value = test::shownByte(text);
        if (value < 0)
            return;
        if (count < kTotal && value != data[count] && firstWrong == kTotal)
            firstWrong = count;
        ++count;
    });

    // A timer that a user's clicks and repaints would compete with. What
    // counts is how many bytes the window's thread handled between two of
    // its ticks, weighed by what one byte's handling costs in this very run
    // (the thread's processor time over the flood, by byte): a fast build
    // and a sanitizer's, a quiet machine and a busy one, each judge it by
    // its own cost. The link hands the bytes over in slices of about 10 ms;
    // handed over whole, a turn would take up to its 4 MB backlog at once.
    // The wall-clock gaps and the most the thread worked between two ticks
    // are printed for the record.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    Clock::time_point lastTick;
    std::chrono::nanoseconds lastWait {};
    std::chrono::nanoseconds lastCpu {};
    std::size_t lastCount = 0;
    std::size_t mostBytes = 0;
    std::chrono::nanoseconds largestWorked {};
    Clock::duration largestGap {};
    Clock::duration largestRawGap {};
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const auto now = Clock::now();
        const auto wait = test::schedulerWait();
        const auto cpu = test::threadCpuTime();
        largestRawGap = std::max(largestRawGap, now - lastTick);
        largestGap = std::max(largestGap, (now - lastTick) - (wait - lastWait));
        largestWorked = std::max(largestWorked, cpu - lastCpu);
        mostBytes = std::max(mostBytes, count - lastCount);
        lastTick = now;
        lastWait = wait;
        lastCpu = cpu;
        lastCount = count;
    });
    ticker.start(10);
    lastTick = Clock::now();
    lastWait = test::schedulerWait();
    lastCpu = test::threadCpuTime();
    const auto cpuAtStart = lastCpu;

    std::atomic<bool> written { false };
    const auto started = Clock::now();
    std::thread writer([&] {
        connected.controller.reply(data);
        written = true;
    });
    // The flood's pace is the machine's: only twenty seconds without a byte
    // reaching the window fail the wait.
    const bool allShown
        = test::waitWhileProgressing([&] { return count >= kTotal; }, [&] { return count; }, 20000);
    const auto cpuSpent = test::threadCpuTime() - cpuAtStart;
    const double elapsed = seconds(Clock::now() - started);
    ticker.stop();
    if (!written)
        drainLine(connected.controller.path(), written);
    writer.join();

    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // What handling the most bytes seen between two ticks cost, at this
    // run's cost per byte.
    const double perByteMs = ms(cpuSpent) / double(std::max<std::size_t>(count, 1));
    const double mostBytesMs = double(mostBytes) * perByteMs;
    std::printf(
        "10 MB shown in %.2f s (%.1f MB/s); between 10 ms ticks at most %zu bytes handled (%.1f ms of "
        "this run's handling) and %.1f ms worked; largest gap %.1f ms (%.1f ms with the waits for a "
        "processor)\n",
        elapsed, 10 / elapsed, mostBytes, mostBytesMs, ms(largestWorked), ms(largestGap), ms(largestRawGap));
    ASSERT_TRUE(allShown) << count << " of " << kTotal << " bytes reached the window";
    EXPECT_EQ(count, kTotal);
    EXPECT_EQ(firstWrong, kTotal) << "first byte out of order at " << firstWrong;
    // A slice, or two where the tick came late: four is the margin.
    EXPECT_LT(mostBytesMs, 40.0) << mostBytes << " bytes between two ticks";

    // The feedback box shows the stream from its first byte until it is full.
    const QString shown = window.controls().feedback->text();
    EXPECT_EQ(shown.size(), 20000);
    QString hex = shown;
    hex.remove(QStringLiteral("\r\n"));
    QString expected;
    for (std::size_t k = 0; std::size_t(expected.size()) < std::size_t(hex.size()); ++k)
        expected += QStringLiteral("%1 ").arg(data[k], 2, 16, QLatin1Char('0')).toUpper();
    expected.truncate(hex.size());
    EXPECT_EQ(hex, expected);
}

} // namespace
