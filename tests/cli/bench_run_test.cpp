// velmora-cli on a bench: one operation on several fake controllers at
// once, in this process. Each port runs in a thread of its own; the
// pauses are recorded per port (and waited out in the one realtime test),
// so that every port can be checked to have received exactly the frames
// and pauses of a single operation.

#include "cli/cli_run.h"
#include "config/configuration.h"
#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/controller_session.h"
#include "protocol/frames.h"
#include "support/fake_controller.h"
#include "support/record_file.h"
#include "support/recording_console.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;
using test::Bytes;

namespace {

constexpr int kControllers = 3;

struct Expected {
    std::string frame;
    std::vector<int> pausesAfter; // the operation's pauses after it, besides the frame's own
};

// A write of five slots, frame by frame.
// The file's rate is every port's, as for a single port.
std::vector<Expected> fiveSlotWrite(Configuration &values)
{
    values.baudRate = "9600";
    std::vector<Expected> frames { { std::string(BEGIN_FRAME), { 200 } } };
    for (int n = 1; n <= 5; ++n) {
        values.commands[*slotByNumber(n)] = "01 02 0" + std::to_string(n);
        frames.push_back({ makeSlotFrame(n, values.commands[*slotByNumber(n)]), { 200 } });
    }
    frames.back().pausesAfter.push_back(50);
    frames.push_back({ makeBindingFrame(0), { 200 } });
    frames.push_back({ std::string(COMMIT_FRAME), { 200, 100 } });
    frames.push_back({ std::string(END_FRAME), {} });
    return frames;
}

// Every pause of a port's write, in order, as a single write makes them:
// the 50 before the question, then each frame's own and the operation's.
std::vector<int> pausesOf(const std::vector<Expected> &frames)
{
    std::vector<int> pauses { 50 };
    for (const Expected &frame : frames) {
        pauses.push_back(int(frame.frame.size()));
        pauses.insert(pauses.end(), frame.pausesAfter.begin(), frame.pausesAfter.end());
    }
    return pauses;
}

long owedAfter(const Expected &frame)
{
    long owed = long(frame.frame.size());
    for (int ms : frame.pausesAfter)
        owed += ms;
    return owed;
}

Bytes bytesOf(const std::vector<Expected> &frames, std::size_t count = SIZE_MAX)
{
    Bytes all;
    for (std::size_t i = 0; i < frames.size() && i < count; ++i) {
        const auto bytes = hexTextToBytes(frames[i].frame);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}

class BenchRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (test::FakeController &controller : controllers) {
            if (const std::string why = controller.open(); !why.empty())
                GTEST_SKIP() << "no pseudo-terminal: " << why;
        }
        ASSERT_TRUE(dir.isValid());
        record = dir.filePath(QStringLiteral("bench.csv"));
    }

    // Runs velmora-cli; port n (1 to 3) is controller n, any other number
    // names no device. `realTime`: the pauses are waited out.
    int run(const QStringList &arguments, bool realTime = false)
    {
        console = std::make_unique<test::RecordingConsole>(false);
        cli::CliContext context;
        context.console = console.get();
        context.settingsFolder = dir.path();
        context.resolver = [this](int n) {
            const std::lock_guard lock(mutex);
            portOfThread[std::this_thread::get_id()] = n;
            return n >= 1 && n <= kControllers
                ? QString::fromStdString(controllers[std::size_t(n - 1)].path())
                : dir.filePath(QStringLiteral("no-such-device"));
        };
        context.watch = [this](ControllerSession &session) {
            {
                const std::lock_guard lock(mutex);
                sessionOfThread[std::this_thread::get_id()] = &session;
            }
            QObject::connect(&session, &ControllerSession::frameSent, &session,
                [this](const std::vector<std::uint8_t> &bytes, bool sent) {
                    const std::lock_guard lock(mutex);
                    sentBytes[portOfThread[std::this_thread::get_id()]] += sent ? bytes.size() : 0;
                });
        };
        if (!realTime)
            context.pause = [this](int ms) { recordPause(ms); };
        return cli::runCli(arguments, context);
    }

    // Records the pause for the port whose thread makes it, lets its
    // controller read what was sent, and handles the thread's events.
    void recordPause(int ms)
    {
        int port = 0;
        std::size_t sent = 0;
        int count = 0;
        {
            const std::lock_guard lock(mutex);
            port = portOfThread[std::this_thread::get_id()];
            pauses[port].push_back(ms);
            sent = sentBytes[port];
            count = int(pauses[port].size());
        }
        if (port >= 1 && port <= kControllers)
            controllers[std::size_t(port - 1)].waitForBytes(sent, 5s);
        QCoreApplication::processEvents();
        if (onPause)
            onPause(port, count);
    }

    QStringList ports(std::initializer_list<int> numbers) const
    {
        QStringList arguments;
        for (int n : numbers)
            arguments << QStringLiteral("--port") << QString::number(n);
        return arguments;
    }

    std::string out() const { return console->outText.toStdString(); }
    std::string err() const { return console->errText.toStdString(); }

    std::array<test::FakeController, kControllers> controllers;
    QTemporaryDir dir;
    QString record;
    std::unique_ptr<test::RecordingConsole> console;
    std::mutex mutex;
    std::map<std::thread::id, int> portOfThread;
    std::map<std::thread::id, ControllerSession *> sessionOfThread;
    std::map<int, std::size_t> sentBytes;
    std::map<int, std::vector<int>> pauses;
    // Called in the port's thread at each of its pauses: the port, and how
    // many pauses it has made.
    std::function<void(int port, int count)> onPause;
};

struct BenchCase {
    const char *name;
    std::vector<int> ports; // 9: no such device
    int pulledPort; // its controller is unplugged at its 5th pause; 0: none
    int status;
    std::vector<const char *> summaries; // stdout, one line per port
};

class BenchOutcomeTest : public BenchRunTest, public ::testing::WithParamInterface<BenchCase> { };

// Every port gets the write's frames with the write's pauses, whatever the
// others do; a port that fails ends alone, the others complete, and the
// worst status is the program's. Each port leaves one record line, all with
// the table's one hash.
TEST_P(BenchOutcomeTest, EachPortAsAlone)
{
    const BenchCase &c = GetParam();
    Configuration values;
    const std::vector<Expected> frames = fiveSlotWrite(values);
    const QString file = dir.filePath(QStringLiteral("bench.mbqdx"));
    ASSERT_TRUE(saveConfiguration(std::filesystem::path(file.toStdU16String()), values));
    onPause = [&](int port, int count) {
        if (port == c.pulledPort && count == 5)
            controllers[std::size_t(port - 1)].hangUp();
    };

    QStringList arguments { QStringLiteral("write"), file, QStringLiteral("--record"), record };
    for (int n : c.ports)
        arguments << QStringLiteral("-p") << QString::number(n);
    EXPECT_EQ(run(arguments), c.status) << err();

    std::string summary;
    for (const char *line : c.summaries)
        summary += QString::fromUtf8(line)
                       .replace(QLatin1Char('%'), dir.filePath(QStringLiteral("no-such-device")))
                       .toStdString()
            + "\n";
    EXPECT_EQ(out(), summary);

    const auto lines = test::recordLines(record);
    ASSERT_EQ(lines.size(), c.ports.size());
    for (int n : c.ports) {
        SCOPED_TRACE("port " + std::to_string(n));
        const auto line = std::find_if(lines.begin(), lines.end(),
            [n](const QStringList &fields) { return fields.value(test::kPort) == QString::number(n); });
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(line->value(test::kHash), lines.front().value(test::kHash));
        EXPECT_EQ(line->value(test::kHash).size(), 64);
        EXPECT_EQ(line->value(test::kFile), file);
        if (n > kControllers) {
            EXPECT_EQ(line->value(test::kResult), QStringLiteral("未送达"));
            EXPECT_EQ(line->value(test::kSlots), QStringLiteral("0"));
            continue;
        }
        const test::FakeController &controller = controllers[std::size_t(n - 1)];
        if (n == c.pulledPort) {
            EXPECT_EQ(line->value(test::kResult), QStringLiteral("未送达"));
            // Unplugged after its first slot: BEGIN and that slot arrived.
            EXPECT_EQ(controller.receivedBytes(), bytesOf(frames, 2));
            continue;
        }
        EXPECT_EQ(line->value(test::kResult), QStringLiteral("完成"));
        EXPECT_EQ(line->value(test::kSlots), QStringLiteral("5"));
        const Bytes expected = bytesOf(frames);
        ASSERT_TRUE(controller.waitForBytes(expected.size(), 5s));
        EXPECT_EQ(controller.receivedBytes(), expected);
        const std::lock_guard lock(mutex);
        EXPECT_EQ(pauses[n], pausesOf(frames));
    }
}

INSTANTIATE_TEST_SUITE_P(Benches, BenchOutcomeTest,
    ::testing::Values(BenchCase { "three_complete", { 1, 2, 3 }, 0, 0,
                          { "端口 1: 写入完成", "端口 2: 写入完成", "端口 3: 写入完成" } },
        BenchCase { "one_pulled_mid_write", { 1, 2, 3 }, 2, 3,
            { "端口 1: 写入完成", "端口 2: 未送达：串口连接已中断", "端口 3: 写入完成" } },
        BenchCase { "one_not_there", { 3, 9, 1 }, 0, 2,
            { "端口 3: 写入完成", "端口 9: 串口打不开：端口 9（%）不存在", "端口 1: 写入完成" } },
        BenchCase { "pulled_and_not_there", { 1, 9, 2 }, 1, 3,
            { "端口 1: 未送达：串口连接已中断", "端口 9: 串口打不开：端口 9（%）不存在",
                "端口 2: 写入完成" } }),
    [](const auto &info) { return std::string(info.param.name); });

// One port runs on the main thread, several each on a thread of their
// own, through the same run: for each way a port's operation ends, the port
// leaves the same record line and the same exit status either way.
struct AloneCase {
    const char *name;
    int port; // 9: no such device
    bool pulled; // its controller is unplugged at its 5th pause
    int status;
    const char *result;
};

class AloneOrBenchTest : public BenchRunTest, public ::testing::WithParamInterface<AloneCase> { };

TEST_P(AloneOrBenchTest, SameRecordAndStatus)
{
    const AloneCase &c = GetParam();
    Configuration values;
    fiveSlotWrite(values);
    const QString file = dir.filePath(QStringLiteral("bench.mbqdx"));
    ASSERT_TRUE(saveConfiguration(std::filesystem::path(file.toStdU16String()), values));
    onPause = [&](int port, int count) {
        if (c.pulled && port == c.port && count == 5)
            controllers[std::size_t(port - 1)].hangUp();
    };
    std::vector<QStringList> lines;
    for (const bool alone : { true, false }) {
        SCOPED_TRACE(alone ? "alone" : "beside port 3");
        QString device = dir.filePath(QStringLiteral("no-such-device"));
        if (c.port <= kControllers) {
            // An unplugged line is gone: each run gets one of its own.
            test::FakeController &controller = controllers[std::size_t(c.port - 1)];
            controller.close();
            ASSERT_EQ(controller.open(), "");
            device = QString::fromStdString(controller.path());
        }
        {
            const std::lock_guard lock(mutex);
            pauses.clear();
            sentBytes.clear();
        }
        QFile::remove(record);
        QStringList arguments { QStringLiteral("write"), file, QStringLiteral("--record"), record,
            QStringLiteral("-p"), QString::number(c.port) };
        if (!alone)
            arguments << QStringLiteral("-p") << QStringLiteral("3");
        EXPECT_EQ(run(arguments), c.status) << err();
        const auto written = test::recordLines(record);
        ASSERT_EQ(written.size(), alone ? 1u : 2u);
        const auto line = std::find_if(written.begin(), written.end(),
            [&c](const QStringList &fields) { return fields.value(test::kPort) == QString::number(c.port); });
        ASSERT_NE(line, written.end());
        EXPECT_EQ(line->value(test::kDevice), device);
        QStringList kept = *line;
        for (const int varies : { test::kTime, test::kDevice, test::kDuration })
            kept[varies].clear();
        lines.push_back(kept);
    }
    EXPECT_EQ(lines.front(), lines.back());
    EXPECT_EQ(lines.front().value(test::kResult), QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Ends, AloneOrBenchTest,
    ::testing::Values(AloneCase { "completed", 1, false, 0, "完成" },
        AloneCase { "line_gone", 2, true, 3, "未送达" }, AloneCase { "not_opened", 9, false, 2, "未送达" }),
    [](const auto &info) { return std::string(info.param.name); });

// Ctrl+C ends every port as it ends one: END without COMMIT everywhere
// when it comes before the commit, and a port whose COMMIT had gone out
// says and records that it took effect.
struct BenchInterruptCase {
    const char *name;
    int atPause; // every port's pause at which Ctrl+C is asked for
    int status;
    bool committed;
    const char *recorded;
};

class BenchInterruptTest : public BenchRunTest, public ::testing::WithParamInterface<BenchInterruptCase> { };

TEST_P(BenchInterruptTest, EveryPortAsOne)
{
    const BenchInterruptCase &c = GetParam();
    Configuration values;
    const std::vector<Expected> frames = fiveSlotWrite(values);
    const QString file = dir.filePath(QStringLiteral("bench.mbqdx"));
    ASSERT_TRUE(saveConfiguration(std::filesystem::path(file.toStdU16String()), values));
    // Every port stops at the chosen pause until all are there and port 1
    // has asked for the interrupt, then handles its events until the stop
    // has reached its session: each port takes it in that pause, as a
    // single port takes Ctrl+C during a pause.
    std::atomic<int> arrived { 0 };
    std::atomic<bool> raised { false };
    const auto waitUntil = [](const std::function<bool()> &condition) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    onPause = [&](int port, int count) {
        if (count != c.atPause)
            return;
        ++arrived;
        waitUntil([&] { return arrived == kControllers; });
        if (port == 1 && !raised.exchange(true))
            std::raise(SIGINT);
        ControllerSession *session = nullptr;
        {
            const std::lock_guard lock(mutex);
            session = sessionOfThread[std::this_thread::get_id()];
        }
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return session->stopRequested();
        })) << "the stop never reached port "
            << port;
    };
    EXPECT_EQ(run(QStringList { QStringLiteral("write"), file, QStringLiteral("--record"), record }
                  + ports({ 1, 2, 3 })),
        c.status)
        << err();
    const Bytes end = hexTextToBytes(END_FRAME);
    const Bytes commit = hexTextToBytes(COMMIT_FRAME);
    for (const test::FakeController &controller : controllers) {
        const Bytes line = controller.receivedBytes();
        ASSERT_GE(line.size(), end.size());
        EXPECT_TRUE(std::equal(end.begin(), end.end(), line.end() - std::ptrdiff_t(end.size())));
        EXPECT_EQ(
            std::search(line.begin(), line.end(), commit.begin(), commit.end()) != line.end(), c.committed);
    }
    const auto lines = test::recordLines(record);
    ASSERT_EQ(lines.size(), 3u);
    for (const QStringList &line : lines)
        EXPECT_EQ(line.value(test::kResult), QString::fromUtf8(c.recorded));
}

// A write of five slots pauses 50 ms first, then once for each frame's
// length and once after it: BEGIN's are the 2nd and 3rd, BINDING's the 15th
// and 16th, COMMIT's the 17th and 18th.
INSTANTIATE_TEST_SUITE_P(Moments, BenchInterruptTest,
    ::testing::Values(BenchInterruptCase { "after_begin", 3, 130, false, "中断" },
        BenchInterruptCase { "between_binding_and_commit", 15, 130, false, "中断" },
        BenchInterruptCase { "after_commit", 17, 0, true, "中断（已生效）" }),
    [](const auto &info) { return std::string(info.param.name); });

// The pauses waited out on the line: between the arrivals of two frames on
// each controller at least the time the operation owes, as for one port.
TEST_F(BenchRunTest, RealPausesOnEveryLine)
{
    Configuration values;
    const std::vector<Expected> frames = fiveSlotWrite(values);
    const QString file = dir.filePath(QStringLiteral("bench.mbqdx"));
    ASSERT_TRUE(saveConfiguration(std::filesystem::path(file.toStdU16String()), values));
    EXPECT_EQ(
        run(QStringList { QStringLiteral("write"), file, QStringLiteral("--no-record") } + ports({ 1, 2, 3 }),
            true),
        0)
        << err();
    // The recorder thread may see a frame late, which shortens the gap
    // before the next one: by what it waited for a processor, which it
    // records, and by the scheduler's wake-up beyond that.
    constexpr long kRecorderSlackMs = 40;
    for (std::size_t c = 0; c < controllers.size(); ++c) {
        SCOPED_TRACE("controller " + std::to_string(c + 1));
        const Bytes expected = bytesOf(frames);
        ASSERT_TRUE(controllers[c].waitForBytes(expected.size(), 5s));
        const auto received = controllers[c].received();
        ASSERT_EQ(controllers[c].receivedBytes(), expected);
        std::size_t offset = 0;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            const std::size_t next = offset + hexTextToBytes(frames[i].frame).size();
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                received[next].at - received[offset].at + received[offset].late);
            EXPECT_GE(gap.count(), owedAfter(frames[i]) - kRecorderSlackMs) << "after frame " << i;
            offset = next;
        }
    }
}

} // namespace
