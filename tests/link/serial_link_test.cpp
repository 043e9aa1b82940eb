/*
 * Tests SerialLink against pseudo-terminals. The tests cover clamped settings, the write time-out
 * rule, and delivery of each received byte as its own signal, in order and on the main thread.
 * They also cover raw sends, the input a start discards, and the ports a start must refuse: held
 * by another link, by a flock, by another process of this program's name, or named by a living
 * process's lock file. Missing devices, hang-ups, stalled writes, handlers that restart or destroy
 * the link mid-delivery, and read-ahead kept under a backlog limit are tested too. PortMap
 * supplies each link's resolver and records what it was asked. LinkTest maps port 1 to the
 * fixture's terminal.
 */
#include "link/serial_link.h"

#include "event_loop.h"
#include "support/cpu_time.h"
#include "support/posted_events.h"
#include "support/pty.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// An upper bound for waits; a passing wait returns as soon as its condition holds.
constexpr auto kDeadline = 10s;

// Port numbers mapped to devices; remembers which numbers the link asked for.
class PortMap {
public:
    void set(int n, const std::string &device) { m_devices[n] = device; }
    const std::vector<int> &asked() const { return m_asked; }

    // The returned resolver captures this, so the PortMap must outlive every link using it.
    // LinkTest declares ports before link, so the link is destroyed first.
    PortResolver resolver()
    {
        return [this](int n) {
            // Every lookup is recorded, unknown numbers included, which lets tests prove whether a
            // start consulted the resolver at all.
            m_asked.push_back(n);
            const auto found = m_devices.find(n);
            // An unknown number yields an empty string, which a start reports as NoSuchPort.
            return found == m_devices.end() ? QString() : QString::fromStdString(found->second);
        };
    }

private:
    std::map<int, std::string> m_devices;
    std::vector<int> m_asked;
};

// Every byteReceived of a link, and whether all came on the main thread.
struct Received {
    Bytes bytes;
    bool onMainThread = true;

    void listen(SerialLink &link)
    {
        // The link is the context object, so the connection ends when the link is destroyed.
        QObject::connect(&link, &SerialLink::byteReceived, &link, [this](int value) {
            // Once false, this stays false for the rest of the test.
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            bytes.push_back(static_cast<std::uint8_t>(value));
        });
    }
};

// Waits without dispatching events, so that nothing is delivered meanwhile.
bool waitWithoutEvents(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Sleeping instead of dispatching keeps queued deliveries queued; false comes back only after
    // the deadline passes.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string text(const QString &s)
{
    return s.toStdString();
}

class LinkTest : public PtyFixture {
protected:
    void SetUp() override
    {
        PtyFixture::SetUp();
        // The fixture skips when no pseudo-terminal can be opened; port 1 is mapped only when one
        // exists.
        if (IsSkipped())
            return;
        ports.set(1, pty.slavePath());
    }

    PortMap ports;
    SerialLink link { ports.resolver() };
    Received received;
};

TEST(SerialLinkSettings, Defaults)
{
    const SerialLink link([](int) { return QString(); });
    EXPECT_EQ(link.portNumber(), 1);
    EXPECT_EQ(link.baudRate(), 9600);
    EXPECT_EQ(link.dataBits(), 8);
    EXPECT_EQ(link.stopBits(), 1);
    EXPECT_FALSE(link.parityCheck());
    EXPECT_FALSE(link.isOpen());
}

struct SettingCase {
    const char *name;
    // Member pointers let one test cover each setter and getter pair; stored is the value after
    // adjustment.
    void (SerialLink::*set)(int);
    int (SerialLink::*get)() const;
    int value;
    int stored;
};

class SerialLinkSettingTest : public ::testing::TestWithParam<SettingCase> { };

TEST_P(SerialLinkSettingTest, StoresAdjustedValue)
{
    const SettingCase &c = GetParam();
    SerialLink link([](int) { return QString(); });
    (link.*c.set)(c.value);
    EXPECT_EQ((link.*c.get)(), c.stored);
}

// A port below 1 becomes 1, while a negative rate becomes 0 and 0 is kept; a later start refuses
// rate 0.
INSTANTIATE_TEST_SUITE_P(Adjustments, SerialLinkSettingTest,
    ::testing::Values(SettingCase { "port_0", &SerialLink::setPortNumber, &SerialLink::portNumber, 0, 1 },
        SettingCase { "port_minus_3", &SerialLink::setPortNumber, &SerialLink::portNumber, -3, 1 },
        SettingCase { "port_int_min", &SerialLink::setPortNumber, &SerialLink::portNumber, INT_MIN, 1 },
        SettingCase { "port_12", &SerialLink::setPortNumber, &SerialLink::portNumber, 12, 12 },
        SettingCase { "rate_minus_5", &SerialLink::setBaudRate, &SerialLink::baudRate, -5, 0 },
        SettingCase { "rate_int_min", &SerialLink::setBaudRate, &SerialLink::baudRate, INT_MIN, 0 },
        SettingCase { "rate_0", &SerialLink::setBaudRate, &SerialLink::baudRate, 0, 0 },
        SettingCase { "rate_115200", &SerialLink::setBaudRate, &SerialLink::baudRate, 115200, 115200 }),
    [](const auto &info) { return std::string(info.param.name); });

// A stalled line is found about half a second into any frame of the
// protocol (9 bytes, a slot frame of at most 24) at the rates the window
// offers; a frame that takes longer on the line gets twice its time.
struct TimeoutCase {
    const char *name;
    std::size_t bytes;
    int rate;
    qint64 ms;
};

class WriteTimeoutTest : public ::testing::TestWithParam<TimeoutCase> { };

TEST_P(WriteTimeoutTest, FollowsTheFrameAndTheRate)
{
    EXPECT_EQ(SerialLink::writeTimeoutMs(GetParam().bytes, GetParam().rate), GetParam().ms);
}

// The expected values fit twice the time on the line at 11 bits a byte, in integer milliseconds,
// with 500 as the floor. 24 bytes at 300 baud take 880 ms, doubled to 1760. 1000 bytes at 9600
// take 1145, doubled to 2290. 24 bytes at 1200 give 440, so 500 applies.
INSTANTIATE_TEST_SUITE_P(Frames, WriteTimeoutTest,
    ::testing::Values(TimeoutCase { "control_frame_9600", 9, 9600, 500 },
        TimeoutCase { "longest_slot_frame_9600", 24, 9600, 500 },
        TimeoutCase { "longest_slot_frame_115200", 24, 115200, 500 },
        TimeoutCase { "longest_slot_frame_1200", 24, 1200, 500 },
        TimeoutCase { "long_handshake_9600", 1000, 9600, 2290 },
        TimeoutCase { "slot_frame_300", 24, 300, 1760 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, BytesArrivingTogetherAreOneEventEachInOrder)
{
    received.listen(link);
    ASSERT_TRUE(link.start());
    // All four bytes arrive in one write, yet they must come out as four signals.
    ASSERT_TRUE(pty.write({ 0x01, 0x77, 0x88, 0x02 }));
    ASSERT_TRUE(waitUntil([&] { return received.bytes.size() >= 4; }, kDeadline));
    EXPECT_EQ(received.bytes, (Bytes { 1, 119, 136, 2 }));
    EXPECT_TRUE(received.onMainThread);
}

TEST_F(LinkTest, BurstArrivesCompleteAndInOrder)
{
    // A fixed seed makes a failing burst reproducible.
    std::mt19937 random(20240611);
    Bytes burst(100000);
    for (auto &byte : burst)
        byte = static_cast<std::uint8_t>(random());
    received.listen(link);
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(pty.write(burst));
    ASSERT_TRUE(waitUntil([&] { return received.bytes.size() >= burst.size(); }, kDeadline))
        << received.bytes.size() << " bytes arrived";
    EXPECT_EQ(received.bytes.size(), burst.size());
    // The vectors are compared with == so a failure does not print 100000 bytes.
    EXPECT_TRUE(received.bytes == burst) << "bytes changed or out of order";
}

TEST_F(LinkTest, SendResults)
{
    // A closed link refuses even an empty send.
    EXPECT_FALSE(link.send({})) << "closed link, no bytes";
    EXPECT_FALSE(link.send({ 0xAD })) << "closed link";

    ASSERT_TRUE(link.start());
    EXPECT_TRUE(link.send({})) << "open link, no bytes";
    // Bytes a cooked line would translate or swallow: CR, LF, XON, XOFF, ^C, 0, FF.
    const Bytes frame { 0xAD, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x00, 0xFF, 0xBD };
    bool dispatched = false;
    // A queued lambda works as a probe: it would run only if send dispatched events while it
    // waited.
    QMetaObject::invokeMethod(
        &link, [&] { dispatched = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(link.send(frame));
    EXPECT_FALSE(dispatched) << "send dispatched the caller's events";
    // Reading exactly the frame's length back unchanged shows that the bytes passed untranslated
    // and that the empty send added none.
    EXPECT_EQ(pty.read(frame.size(), kDeadline), frame) << "the empty send must have written nothing";
    // What follows the frame on the line is the next send, nothing else.
    EXPECT_TRUE(link.send({ 0x5A }));
    EXPECT_EQ(pty.read(1, kDeadline), (Bytes { 0x5A }));
}

// A far end that reads late (a relay, or a controller stand-in on a busy
// machine) still has the earlier frame waiting when the next one is sent:
// the next send discards unread replies, never the frame the line holds.
TEST_F(LinkTest, AFrameTheFarEndHasNotReadYetIsKeptByTheNextSend)
{
    ASSERT_TRUE(link.start());
    // More than the far end's line holds unread: the rest waits in the
    // system's buffers on its way, as any frame does while the far end is
    // not scheduled.
    Bytes first(6000);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = std::uint8_t(i * 13);
    const Bytes second { 0xAD, 0x04, 0x05 };
    ASSERT_TRUE(link.send(first));
    ASSERT_TRUE(pty.write({ 0x3A })); // a reply the tool has not read
    ASSERT_TRUE(link.send(second));
    // The far end must receive the whole first frame followed by the second.
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    const Bytes arrived = pty.read(both.size(), kDeadline);
    EXPECT_EQ(arrived.size(), both.size());
    EXPECT_TRUE(arrived == both) << "bytes lost, changed or out of order";
}

TEST_F(LinkTest, StartDiscardsInputThatCameBeforeIt)
{
    received.listen(link);
    // This byte must never be raised, because start discards it.
    ASSERT_TRUE(pty.write({ 0x55 })); // arrives while the link is closed
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(pty.write({ 0xC1 }));
    ASSERT_TRUE(waitUntil([&] { return !received.bytes.empty(); }, kDeadline));

    // Read by the reader, not yet raised: a second start drops it.
    ASSERT_TRUE(pty.write({ 0xAA }));
    // Input drained from the terminal without events dispatched means the link's reader holds 0xAA
    // but has not raised it yet.
    ASSERT_TRUE(waitWithoutEvents([&] { return pty.pendingInput() == 0; }, kDeadline));
    ASSERT_TRUE(link.start()) << "a second start on the same free port";
    EXPECT_TRUE(link.isOpen());
    ASSERT_TRUE(pty.write({ 0xC2 }));
    ASSERT_TRUE(waitUntil([&] { return received.bytes.size() >= 2; }, kDeadline));
    // Both 0x55 and 0xAA are gone; only bytes written after each start arrive.
    EXPECT_EQ(received.bytes, (Bytes { 0xC1, 0xC2 }));
}

enum class Holder {
    AnotherLink, // another port of this process
    LockedDescriptor, // this process, locked the way other programs lock a port
    AnotherCopy, // another process of this program's name
};

struct HolderCase {
    const char *name;
    Holder holder;
};

// A process named as the command line is that locks the device and waits
// to be ended; its id, or -1.
pid_t anotherCopyHolding(const std::string &device)
{
    int ready[2];
    // The pipe lets the child report whether it got the lock before the parent goes on.
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, "velmora-cli", 0, 0, 0);
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        // The child reports 'y' only when both the open and the non-blocking exclusive flock
        // succeed.
        const char done = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(1);
        // The child waits here, keeping its descriptor and lock, until it is killed.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 'n';
    const bool told = pid > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (told && done == 'y')
        return pid;
    // On any failure the child is killed and reaped, so no process keeps the device.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return -1;
}

class HeldPortTest : public LinkTest, public ::testing::WithParamInterface<HolderCase> { };

TEST_P(HeldPortTest, StartFailsAndLeavesTheLinkClosed)
{
    // A second terminal that the holder occupies as port 2.
    PtyPair busy;
    if (const std::string why = busy.open(); !why.empty())
        GTEST_SKIP() << "no second pseudo-terminal: " << why;
    ports.set(2, busy.slavePath());

    // Held through a pointer so the lock can be released mid-test with reset.
    auto holder = std::make_unique<SerialLink>(ports.resolver());
    int lockedFd = -1;
    pid_t copy = -1;
    switch (GetParam().holder) {
    case Holder::AnotherLink:
        holder->setPortNumber(2);
        ASSERT_TRUE(holder->start());
        break;
    case Holder::LockedDescriptor:
        lockedFd = ::open(busy.slavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(lockedFd, 0);
        ASSERT_EQ(::flock(lockedFd, LOCK_EX | LOCK_NB), 0);
        break;
    case Holder::AnotherCopy:
        copy = anotherCopyHolding(busy.slavePath());
        ASSERT_GT(copy, 0);
        break;
    }

    // The link is first open on port 1, so the refused start on port 2 must also close port 1; the
    // probe at 1069 checks this.
    ASSERT_TRUE(link.start()) << "port 1 is free";
    link.setPortNumber(2);
    const auto started = link.start();
    ASSERT_FALSE(started);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(started.reason().kind, StartError::Kind::PortBusy);
    EXPECT_EQ(started.reason().portNumber, 2);
    EXPECT_EQ(started.reason().device.toStdString(), busy.slavePath());
    EXPECT_FALSE(link.send({ 0x01 }));
    // The holder as it is, not another process that merely has the
    // device open (the test itself keeps the terminal's slave side).
    const bool here = GetParam().holder != Holder::AnotherCopy;
    // The process flag is true for another link and for this process's own flock. The program flag
    // is true in all three cases.
    EXPECT_EQ(started.reason().heldByThisProcess, here);
    EXPECT_TRUE(started.reason().heldByThisProgram);
    if (!here) {
        EXPECT_EQ(started.reason().holderPid, copy);
        EXPECT_EQ(started.reason().holderName, QStringLiteral("velmora-cli"));
    }

    SerialLink probe(ports.resolver());
    EXPECT_TRUE(probe.start()) << "port 1 must have been released";

    // Refused because it was held: once free, the same start works.
    holder.reset();
    if (lockedFd >= 0)
        ::close(lockedFd);
    if (copy > 0) {
        ::kill(copy, SIGKILL);
        ::waitpid(copy, nullptr, 0);
    }
    EXPECT_TRUE(link.start());
    EXPECT_EQ(link.device().toStdString(), busy.slavePath());
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldPortTest,
    ::testing::Values(HolderCase { "another_link", Holder::AnotherLink },
        HolderCase { "locked_descriptor", Holder::LockedDescriptor },
        HolderCase { "another_copy", Holder::AnotherCopy }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, RateZeroIsRefusedWithoutTouchingTheDevice)
{
    ASSERT_TRUE(link.start());
    // The lookups are counted before the start, so the check below can prove no new lookup
    // happened.
    const std::size_t askedBefore = ports.asked().size();
    link.setBaudRate(-5);
    EXPECT_EQ(link.baudRate(), 0);
    const auto started = link.start();
    ASSERT_FALSE(started);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(started.reason().kind, StartError::Kind::RateRefused);
    EXPECT_EQ(started.reason().baudRate, 0);
    // Rate 0 is refused before the resolver is called.
    EXPECT_EQ(ports.asked().size(), askedBefore) << "the device was looked up for rate 0";
    SerialLink probe(ports.resolver());
    // The failed start still closed the port the earlier start had opened.
    EXPECT_TRUE(probe.start()) << "the earlier open must have been closed";
}

TEST_F(LinkTest, PortNumberBelowOneOpensPortOne)
{
    link.setPortNumber(-3);
    ASSERT_TRUE(link.start());
    // Exactly one lookup happens, for port 1, not for -3.
    EXPECT_EQ(ports.asked(), (std::vector<int> { 1 }));
    EXPECT_EQ(link.portNumber(), 1);
}

struct MissingCase {
    const char *name;
    std::string device; // "" = the resolver knows no such port
    StartError::Kind failure;
    std::error_code reason {}; // OpenFailed: the system's
};

class MissingDeviceTest : public ::testing::TestWithParam<MissingCase> { };

TEST_P(MissingDeviceTest, StartFails)
{
    std::string device = GetParam().device;
    std::string plainFile;
    // The text "plain file" is a marker in the table, replaced here by a fresh temporary file that
    // is removed at the end.
    if (device == "plain file") {
        char path[] = "/tmp/velmora-link-XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        plainFile = device = path;
    }
    // The resolver gives the same device for any number, so the test controls only the path.
    SerialLink link([&](int) { return QString::fromStdString(device); });
    link.setPortNumber(3);
    const auto started = link.start();
    ASSERT_FALSE(started);
    EXPECT_FALSE(link.isOpen());
    const StartError &error = started.reason();
    EXPECT_EQ(error.kind, GetParam().failure) << text(error.systemText);
    EXPECT_EQ(error.portNumber, 3);
    EXPECT_EQ(error.device.toStdString(), device);
    if (GetParam().failure == StartError::Kind::OpenFailed) {
        // The reason as a code, so that the front ends can say it in Chinese.
        EXPECT_EQ(error.system, GetParam().reason) << error.system.message();
    }
    EXPECT_FALSE(link.send({ 0x01 }));
    if (!plainFile.empty())
        std::remove(plainFile.c_str());
}

// An unknown number and a nonexistent path both give NoSuchPort. /dev/null opens, but terminal
// settings fail on it with the system's ENOTTY code.
INSTANTIATE_TEST_SUITE_P(Devices, MissingDeviceTest,
    ::testing::Values(MissingCase { "no_such_port", "", StartError::Kind::NoSuchPort },
        MissingCase { "no_such_device", "/dev/velmora-no-such-tty", StartError::Kind::NoSuchPort },
        // Told before any open, in words of its own.
        MissingCase { "not_a_device", "plain file", StartError::Kind::NotADevice },
        MissingCase { "not_a_terminal", "/dev/null", StartError::Kind::OpenFailed,
            std::make_error_code(std::errc::inappropriate_io_control_operation) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, HangUpStopsTheLinkWithoutBusyLoop)
{
    received.listen(link);
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(pty.write({ 0x42 }));
    ASSERT_TRUE(waitUntil([&] { return !received.bytes.empty(); }, kDeadline));

    // Closing the master side hangs up the slave; the link must notice this and close itself.
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }, kDeadline));

    // Over half a second, the process may use less than 5% of one processor, so the link is not
    // spinning on the hung-up descriptor.
    const double cpuBefore = test::processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    dispatchEventsFor(500ms);
    const double cpu = test::processCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpu / wall, 0.05) << cpu << " s of CPU in " << wall << " s";

    EXPECT_FALSE(link.send({ 0x01 }));
    // Port 1 still maps to the hung-up terminal here. After it is remapped to a fresh terminal,
    // the same link starts again and delivers 0x43 after the earlier 0x42.
    EXPECT_FALSE(link.start()) << "the hung-up device";

    PtyPair fresh;
    ASSERT_EQ(fresh.open(), "");
    ports.set(1, fresh.slavePath());
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(fresh.write({ 0x43 }));
    ASSERT_TRUE(waitUntil([&] { return received.bytes.size() >= 2; }, kDeadline));
    EXPECT_EQ(received.bytes, (Bytes { 0x42, 0x43 }));
}

TEST_F(LinkTest, StuckWriteTimesOutAndTheLinkStaysUsable)
{
    ASSERT_TRUE(link.start());
    link.setWriteTimeout(0, 200);
    // Far more than the line holds while nobody reads the other end.
    const Bytes big(1 << 20, 0x00);
    // Nobody reads the other end, so the megabyte cannot fit and the send must fail instead of
    // blocking.
    const auto stuck = link.send(big);
    ASSERT_FALSE(stuck);
    // A time-out leaves the link open.
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(stuck.reason(), LineFault::TimedOut) << "a stalled line";

    // The line is still full: the next send can only finish while the other
    // end reads.
    link.setWriteTimeout(1000, 1000);
    Bytes line;
    // The drain thread reads until it sees 0x42, or until a read returns nothing within kDeadline.
    std::thread drain([&] {
        while (line.empty() || line.back() != 0x42) {
            const Bytes chunk = pty.readSome(kDeadline);
            if (chunk.empty())
                return;
            line.insert(line.end(), chunk.begin(), chunk.end());
        }
    });
    // The send can only finish once the drain thread makes room on the line.
    const auto sent = link.send({ 0x42 });
    drain.join();
    EXPECT_TRUE(sent) << "the line flows again";
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), 0x42);
    EXPECT_LT(line.size(), big.size()) << "the rest of the timed-out write went out later";
}

struct InterruptCase {
    const char *name;
    bool destroy; // else restart
};

class InterruptedDeliveryTest : public LinkTest, public ::testing::WithParamInterface<InterruptCase> { };

// A handler that restarts or destroys the link: the bytes queued behind the
// current one are not raised, and nothing crashes.
TEST_P(InterruptedDeliveryTest, DropsTheRestOfTheQueue)
{
    // Owning the link through a pointer lets the handler destroy it from inside its own signal.
    auto owned = std::make_unique<SerialLink>(ports.resolver());
    bool restarted = false;
    QObject::connect(owned.get(), &SerialLink::byteReceived, owned.get(), [&](int value) {
        received.bytes.push_back(static_cast<std::uint8_t>(value));
        // Only the first byte triggers the restart or destroy.
        if (received.bytes.size() != 1)
            return;
        if (GetParam().destroy)
            owned.reset();
        else
            restarted = owned->start().ok();
    });
    ASSERT_TRUE(owned->start());
    ASSERT_TRUE(pty.write({ 1, 2, 3, 4 }));
    ASSERT_TRUE(waitUntil([&] { return !received.bytes.empty(); }, kDeadline));

    if (GetParam().destroy) {
        // Delivering what was queued for the destroyed link must neither crash nor raise bytes 2
        // to 4.
        deliverPostedEvents();
        EXPECT_EQ(received.bytes, (Bytes { 1 }));
        return;
    }
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(pty.write({ 0x99 }));
    ASSERT_TRUE(waitUntil([&] { return received.bytes.size() >= 2; }, kDeadline));
    // The restart drops bytes 2 to 4; only the byte written after it arrives.
    EXPECT_EQ(received.bytes, (Bytes { 1, 0x99 }));
}

INSTANTIATE_TEST_SUITE_P(Handlers, InterruptedDeliveryTest,
    ::testing::Values(InterruptCase { "restart", false }, InterruptCase { "destroy", true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, DestroyedWithAWakeUpQueued)
{
    auto owned = std::make_unique<SerialLink>(ports.resolver());
    QObject::connect(owned.get(), &SerialLink::byteReceived, owned.get(),
        [&](int value) { received.bytes.push_back(static_cast<std::uint8_t>(value)); });
    ASSERT_TRUE(owned->start());
    ASSERT_TRUE(pty.write({ 1, 2, 3 }));
    // The reader has consumed the bytes and asked for delivery, but no events have run yet.
    ASSERT_TRUE(waitWithoutEvents([&] { return pty.pendingInput() == 0; }, kDeadline));
    owned.reset(); // its reader has read the bytes and asked for delivery
    deliverPostedEvents();
    // Nothing queued by the destroyed link reaches the handler.
    EXPECT_TRUE(received.bytes.empty());
}

enum class LineScenario { NotStarted, Flowing, OutputStopped, FarSideNotReading, HungUp };

struct SendFailureCase {
    const char *name;
    LineScenario scenario;
    std::size_t size; // bytes sent
    std::optional<LineFault> failure; // none: sent
};

class SendFailureTest : public LinkTest, public ::testing::WithParamInterface<SendFailureCase> { };

TEST_P(SendFailureTest, SaysWhyASendFailed)
{
    const SendFailureCase &c = GetParam();
    // Every scenario except NotStarted needs an open link first.
    if (c.scenario != LineScenario::NotStarted) {
        ASSERT_TRUE(link.start());
    }
    // Scaled down from 1000 per byte and 1000: a stalled line fails after it.
    link.setWriteTimeout(0, 300);
    switch (c.scenario) {
    case LineScenario::OutputStopped: ASSERT_TRUE(pty.stopSlaveOutput()); break;
    case LineScenario::HungUp:
        pty.closeMaster();
        ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }, kDeadline));
        break;
    default: break;
    }
    const auto sent = link.send(Bytes(c.size, 0xA5));
    // A successful send maps to nullopt, so one comparison covers both success and each fault.
    EXPECT_EQ(sent ? std::nullopt : std::optional(sent.reason()), c.failure);
    if (c.scenario == LineScenario::OutputStopped || c.scenario == LineScenario::FarSideNotReading) {
        EXPECT_TRUE(link.isOpen()) << "a failed write leaves the link open";
    }
}

// Three bytes fit a flowing line at once. A megabyte with nobody reading fills it and times out,
// as stopped output does even for three bytes.
INSTANTIATE_TEST_SUITE_P(Lines, SendFailureTest,
    ::testing::Values(SendFailureCase { "not_started", LineScenario::NotStarted, 3, LineFault::NotOpen },
        SendFailureCase { "no_bytes", LineScenario::Flowing, 0, std::nullopt },
        SendFailureCase { "written", LineScenario::Flowing, 3, std::nullopt },
        SendFailureCase { "output_stopped", LineScenario::OutputStopped, 3, LineFault::TimedOut },
        SendFailureCase {
            "far_side_not_reading", LineScenario::FarSideNotReading, 1 << 20, LineFault::TimedOut },
        SendFailureCase { "hung_up", LineScenario::HungUp, 3, LineFault::HungUp }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, HangUpEndsABlockedWriteEarly)
{
    ASSERT_TRUE(link.start());
    constexpr auto timeout = 8s;
    // The time-out is 8 s; the hang-up must end the write in less than half that.
    link.setWriteTimeout(0, static_cast<int>(std::chrono::milliseconds(timeout).count()));
    // Far more than the line holds while the far side does not read: the
    // write blocks until the hang-up.
    const Bytes big(1 << 20, 0x00);
    // The thread first waits for some bytes to arrive, so the hang-up happens while the write is
    // under way.
    std::thread unplug([&] {
        (void)pty.readSome(kDeadline); // the write is under way
        pty.closeMaster();
    });
    const auto before = std::chrono::steady_clock::now();
    const auto sent = link.send(big);
    const auto took = std::chrono::steady_clock::now() - before;
    unplug.join();
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.reason(), LineFault::HungUp);
    EXPECT_LT(took, timeout / 2) << "the write waited for its time-out: "
                                 << std::chrono::duration<double>(took).count() << " s";
}

// Another program's lock file in the lock folder, as terminal programs write
// them: a living holder keeps the port closed and its file untouched.
struct LockFileCase {
    const char *name;
    bool alive; // the named process
    bool qtName; // LCK..pts_N instead of LCK..N
    bool old; // written an hour ago
    int format; // 0: "%10d\n", 1: "%d\n", 2: Qt's lines, 3: 4-byte binary, 4: no id
};

class LockFileTest : public LinkTest, public ::testing::WithParamInterface<LockFileCase> {
protected:
    void TearDown() override
    {
        // A living child is killed and reaped before the fixture's own teardown runs.
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        LinkTest::TearDown();
    }

    // A process that lives until the test ends, or one that has ended.
    pid_t otherProcess(bool alive)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            // A living child pauses until TearDown kills it. An ended child is reaped at once, so
            // its id names no running process.
            if (alive)
                for (;;)
                    ::pause();
            ::_exit(0);
        }
        if (alive)
            m_child = child;
        else
            ::waitpid(child, nullptr, 0);
        return child;
    }

    pid_t m_child = -1;
};

TEST_P(LockFileTest, OnlyALivingHolderKeepsThePort)
{
    const LockFileCase &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The link looks for lock files in the test's folder instead of the system's.
    link.setLockFolders({ folder.path() });

    const pid_t pid = otherProcess(c.alive);
    ASSERT_GT(pid, 0);
    QByteArray content;
    switch (c.format) {
    case 0: content = QByteArray::number(pid).rightJustified(10, ' ') + '\n'; break;
    case 1: content = QByteArray::number(pid) + '\n'; break;
    case 2:
        // Qt's form puts the id, a program name and the host name on separate lines.
        content = QByteArray::number(pid) + "\nminicom\n" + QSysInfo::machineHostName().toUtf8() + '\n';
        break;
    case 3: {
        // A raw 32-bit id in host order, with no text.
        const std::int32_t id = pid;
        content = QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
        break;
    }
    default: content = "locked by hand\n"; break;
    }
    const std::string device = pty.slavePath();
    // For /dev/pts/7 the lock file is LCK..7, or LCK..pts_7 in Qt's form.
    const std::string base
        = c.qtName ? "pts_" + device.substr(device.rfind('/') + 1) : device.substr(device.rfind('/') + 1);
    const QString lockPath = QDir(folder.path()).filePath(QString::fromStdString("LCK.." + base));
    {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        ASSERT_EQ(lock.write(content), content.size());
        // An hour-old file whose holder lives is still honoured, so the file's age plays no part.
        if (c.old) {
            ASSERT_TRUE(lock.setFileTime(
                QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    }

    // A living holder blocks the port only when the file names it. A file without an id neither
    // blocks nor is checked for removal.
    const bool honoured = c.alive && c.format != 4;
    const auto started = link.start();
    EXPECT_EQ(started.ok(), !honoured);
    if (honoured) {
        EXPECT_EQ(started.reason().kind, StartError::Kind::PortBusy);
        EXPECT_EQ(started.reason().holderPid, pid) << "the holder named by the lock file";
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly)) << "the holder's lock file was removed";
        EXPECT_EQ(lock.readAll(), content) << "the holder's lock file was overwritten";
    } else if (c.format != 4) {
        // A dead holder's lock file must have been removed by the start.
        EXPECT_FALSE(QFile::exists(lockPath)) << "a dead process's lock stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, LockFileTest,
    ::testing::Values(LockFileCase { "padded_live", true, false, false, 0 },
        LockFileCase { "padded_live_an_hour_old", true, false, true, 0 },
        LockFileCase { "line_live", true, false, false, 1 },
        LockFileCase { "qt_lines_live", true, true, false, 2 },
        LockFileCase { "binary_live", true, false, true, 3 },
        LockFileCase { "padded_dead", false, false, false, 0 },
        LockFileCase { "binary_dead", false, true, false, 3 },
        LockFileCase { "no_id", true, false, false, 4 }),
    [](const auto &info) { return std::string(info.param.name); });

// A reply flood while the window is busy: the reader stops at the backlog
// limit and leaves the rest in the line; every byte still arrives, in order.
TEST_F(LinkTest, FloodStaysBoundedAndComplete)
{
    // 16 KiB; the bound allows one read chunk on top, as the reader may pass the limit by at most
    // one chunk.
    constexpr std::size_t limit = std::size_t(16) << 10;
    constexpr std::size_t bound = limit + SerialLink::kReadChunk;
    link.setReceiveBacklogLimit(limit);
    std::size_t peak = 0;
    QObject::connect(&link, &SerialLink::byteReceived, &link, [&](int value) {
        // The backlog is sampled during every delivery, so the peak covers the whole drain.
        peak = std::max(peak, link.receiveBacklog());
        received.bytes.push_back(static_cast<std::uint8_t>(value));
    });
    ASSERT_TRUE(link.start());

    std::mt19937 random(99);
    Bytes flood(2 << 20);
    for (auto &byte : flood)
        byte = static_cast<std::uint8_t>(random());
    std::atomic<std::size_t> written { 0 };
    std::atomic<bool> stalled { false };
    std::atomic<bool> failed { false };
    std::thread writer([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (written < flood.size() && std::chrono::steady_clock::now() < giveUp) {
            // Writes whatever fits within 200 ms. 0 means the line was full for that long, and a
            // negative value is a failure.
            const long n = pty.writeSome(flood.data() + written, flood.size() - written, 200ms);
            if (n < 0) {
                failed = true;
                return;
            }
            if (n == 0)
                stalled = true; // the line is full: nobody reads it
            written += static_cast<std::size_t>(n);
        }
    });

    // The window's thread stays busy: nothing is raised meanwhile.
    const bool settled
        = waitWithoutEvents([&] { return stalled.load() || written.load() == flood.size(); }, kDeadline);
    const std::size_t backlog = link.receiveBacklog();
    EXPECT_TRUE(settled);
    EXPECT_LE(backlog, bound) << "read ahead of the window";
    EXPECT_TRUE(stalled) << "the whole flood was read while the window was busy";

    // Unlike the wait above, this one lets deliveries run, so the rest of the flood drains through
    // the backlog.
    const bool complete = waitUntil([&] { return received.bytes.size() >= flood.size(); }, 60s);
    writer.join();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(complete) << received.bytes.size() << " of " << flood.size() << " bytes arrived";
    EXPECT_TRUE(received.bytes == flood) << "bytes lost, changed or out of order";
    EXPECT_LE(peak, bound);
}

} // namespace
