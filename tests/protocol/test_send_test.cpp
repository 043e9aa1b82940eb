// The test send on pseudo-terminals: the device side receives exactly the
// bytes at the chosen rate, its answer comes back reply by reply, the
// controller's own port is refused, and every way it ends lets the port go.

#include "protocol/test_send.h"

#include "link/event_loop.h"
#include "support/fake_controller.h"
#include "support/posted_events.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 10s;

const Bytes kPowerOn { 'P', 'W', 'R', ' ', 'O', 'N', '\r' };
const Bytes kPowerOnAnswer { 'P', 'W', 'R', '=', 'O', 'N', '\r' };

// What a test send reported.
struct Reported {
    std::vector<TestSendReply> replies;
    std::optional<TestSendEnd> end;

    void listen(TestSend &testSend)
    {
        QObject::connect(&testSend, &TestSend::replyReceived, &testSend,
            [this](const TestSendReply &reply) { replies.push_back(reply); });
        QObject::connect(&testSend, &TestSend::finished, &testSend, [this](TestSendEnd how) { end = how; });
    }
};

class TestSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = device.open(); !why.empty())
            GTEST_SKIP() << "no pseudo-terminal: " << why;
        path = QString::fromStdString(device.path());
    }

    // Port 3 is the device; any other number names nothing.
    PortResolver resolver() const
    {
        return [path = path](int n) { return n == 3 ? path : QString(); };
    }

    TestSendRequest request(const Bytes &bytes, int rate = 9600, int listenMs = 60'000) const
    {
        return { 3, rate, bytes, listenMs };
    }

    // Whether the device can be opened now: only once the test send has let
    // it go (the link opens it exclusively).
    bool deviceFree() const
    {
        SerialLink probe([path = path](int) { return path; });
        return probe.start().ok();
    }

    FakeController device;
    QString path;
};

TEST_F(TestSendTest, SendsExactlyTheBytesAtTheRateAndReportsTheAnswer)
{
    device.answer(kPowerOn, kPowerOnAnswer);
    TestSend testSend(resolver());
    Reported reported;
    reported.listen(testSend);

    ASSERT_TRUE(testSend.start(request(kPowerOn, 19200)));
    EXPECT_TRUE(testSend.isListening());
    EXPECT_EQ(testSend.device(), path);
    EXPECT_EQ(device.lineSpeed(), 19200);
    ASSERT_TRUE(waitUntil([&] { return !reported.replies.empty(); }, kDeadline));
    EXPECT_EQ(device.receivedBytes(), kPowerOn);
    EXPECT_EQ(reported.replies.front().bytes, kPowerOnAnswer);
    EXPECT_GE(reported.replies.front().ms, 0);
    EXPECT_FALSE(reported.end);

    testSend.stop();
    EXPECT_EQ(reported.end, TestSendEnd::Stopped);
    EXPECT_FALSE(testSend.isListening());
    EXPECT_TRUE(deviceFree());
    EXPECT_EQ(reported.replies.size(), 1u);
}

// A pause in the bytes ends a reply; the second reply is sent only once the
// first has been reported, so the pause is certain.
TEST_F(TestSendTest, APauseEndsAReply)
{
    TestSend testSend(resolver());
    Reported reported;
    reported.listen(testSend);
    ASSERT_TRUE(testSend.start(request({ 0x01 })));
    ASSERT_TRUE(device.reply({ 0x06, 0x0D }));
    ASSERT_TRUE(waitUntil([&] { return reported.replies.size() == 1; }, kDeadline));
    ASSERT_TRUE(device.reply({ 0x41, 0x42 }));
    ASSERT_TRUE(waitUntil([&] { return reported.replies.size() == 2; }, kDeadline));
    EXPECT_EQ(reported.replies[0].bytes, (Bytes { 0x06, 0x0D }));
    EXPECT_EQ(reported.replies[1].bytes, (Bytes { 0x41, 0x42 }));
    EXPECT_LE(reported.replies[0].ms, reported.replies[1].ms);
}

// When the time is up, the reply under way is reported and the port let go.
TEST_F(TestSendTest, TimeUpReportsTheReplyUnderWayAndClosesThePort)
{
    device.answer({ 0x02 }, { 0x15 });
    TestSend testSend(resolver());
    Reported reported;
    reported.listen(testSend);
    ASSERT_TRUE(testSend.start(request({ 0x02 }, 9600, 300)));
    ASSERT_TRUE(waitUntil([&] { return reported.end.has_value(); }, kDeadline));
    EXPECT_EQ(reported.end, TestSendEnd::TimeUp);
    ASSERT_EQ(reported.replies.size(), 1u);
    EXPECT_EQ(reported.replies[0].bytes, Bytes { 0x15 });
    EXPECT_TRUE(deviceFree());
}

TEST_F(TestSendTest, AnUnpluggedDeviceEndsTheListening)
{
    TestSend testSend(resolver());
    Reported reported;
    reported.listen(testSend);
    ASSERT_TRUE(testSend.start(request({ 0x01 })));
    device.hangUp();
    ASSERT_TRUE(waitUntil([&] { return reported.end.has_value(); }, kDeadline));
    EXPECT_EQ(reported.end, TestSendEnd::HungUp);
    EXPECT_FALSE(testSend.isListening());
}

// Gone while it listens (the dialog closed, the window with it): the port
// is free at once and nothing is reported any more.
TEST_F(TestSendTest, DestroyedWhileListeningLetsThePortGo)
{
    Reported reported;
    {
        auto testSend = std::make_unique<TestSend>(resolver());
        reported.listen(*testSend);
        ASSERT_TRUE(testSend->start(request({ 0x01 })));
        ASSERT_TRUE(device.reply({ 0x06 }));
    }
    EXPECT_TRUE(deviceFree());
    deliverPostedEvents();
    EXPECT_FALSE(reported.end);
}

// A second start stops the first: one port at a time.
TEST_F(TestSendTest, StartingAgainEndsTheRunningOne)
{
    TestSend testSend(resolver());
    Reported reported;
    reported.listen(testSend);
    ASSERT_TRUE(testSend.start(request({ 0x01 })));
    ASSERT_TRUE(testSend.start(request({ 0x02 })));
    EXPECT_EQ(reported.end, TestSendEnd::Stopped);
    reported.end.reset();
    ASSERT_TRUE(device.waitForBytes(2, kDeadline));
    EXPECT_EQ(device.receivedBytes(), (Bytes { 0x01, 0x02 }));
    EXPECT_TRUE(testSend.isListening());
}

struct RefusalCase {
    const char *name;
    int port;
    int rate;
    Bytes bytes;
    bool controllerHere; // the controller session holds the device
    TestSendFailure::Kind kind;
    StartError::Kind startKind = StartError::Kind::NoSuchPort;
};

class TestSendRefusal : public TestSendTest, public ::testing::WithParamInterface<RefusalCase> { };

// Nothing reaches the device, nothing is left open, and the reason says why.
TEST_P(TestSendRefusal, SendsNothing)
{
    const RefusalCase &c = GetParam();
    TestSend testSend(resolver());
    Reported reported;
    reported.listen(testSend);
    if (c.controllerHere)
        testSend.setControllerDevice([this] { return path; });
    else
        testSend.setControllerDevice([] { return QStringLiteral("/dev/velmora-no-such-controller"); });
    const auto started = testSend.start({ c.port, c.rate, c.bytes, 60'000 });
    ASSERT_FALSE(started);
    EXPECT_EQ(started.reason().kind, c.kind);
    EXPECT_EQ(started.reason().start.portNumber, c.port);
    if (c.kind == TestSendFailure::Kind::NotOpened) {
        EXPECT_EQ(started.reason().start.kind, c.startKind);
    }
    if (c.kind == TestSendFailure::Kind::ControllerPort) {
        EXPECT_EQ(started.reason().start.device, path);
    }
    EXPECT_FALSE(testSend.isListening());
    EXPECT_TRUE(deviceFree());
    EXPECT_TRUE(device.nothingArrived());
    EXPECT_FALSE(reported.end);
}

INSTANTIATE_TEST_SUITE_P(Cases, TestSendRefusal,
    ::testing::Values(
        RefusalCase { "controller_port", 3, 9600, { 0x01 }, true, TestSendFailure::Kind::ControllerPort },
        RefusalCase { "no_such_port", 4, 9600, { 0x01 }, false, TestSendFailure::Kind::NotOpened,
            StartError::Kind::NoSuchPort },
        RefusalCase { "rate_zero", 3, 0, { 0x01 }, false, TestSendFailure::Kind::NotOpened,
            StartError::Kind::RateRefused },
        RefusalCase { "nothing_to_send", 3, 9600, {}, false, TestSendFailure::Kind::NothingToSend }),
    [](const auto &info) { return std::string(info.param.name); });

// The controller's device reached another way (a pinned port's link) is
// still the controller's.
TEST_F(TestSendTest, TheControllerReachedThroughALinkIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pinned = dir.filePath(QStringLiteral("COM5"));
    ASSERT_TRUE(QFile::link(path, pinned));
    TestSend testSend([pinned](int) { return pinned; });
    testSend.setControllerDevice([this] { return path; });
    const auto started = testSend.start({ 5, 9600, { 0x01 }, 60'000 });
    ASSERT_FALSE(started);
    EXPECT_EQ(started.reason().kind, TestSendFailure::Kind::ControllerPort);
    EXPECT_TRUE(device.nothingArrived());
}

// The write is given up when the line holds it: the dialog waits for it.
TEST_F(TestSendTest, StuckLineIsNotReportedAsSent)
{
    ASSERT_TRUE(device.stopOutput());
    TestSend testSend(resolver());
    const auto started = testSend.start(request(kPowerOn));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.reason().kind, TestSendFailure::Kind::NotSent);
    EXPECT_EQ(started.reason().fault, LineFault::TimedOut);
    EXPECT_FALSE(testSend.isListening());
}

struct GapCase {
    int rate;
    int gapMs;
};

class ReplyGap : public ::testing::TestWithParam<GapCase> { };

// 3.5 characters of ten bits, never shorter than the controller's 11 ms.
TEST_P(ReplyGap, ByRate)
{
    EXPECT_EQ(TestSend::replyGapMs(GetParam().rate), GetParam().gapMs);
}

INSTANTIATE_TEST_SUITE_P(Rates, ReplyGap,
    ::testing::Values(GapCase { 115200, 11 }, GapCase { 9600, 11 }, GapCase { 2400, 15 },
        GapCase { 1200, 30 }, GapCase { 300, 117 }, GapCase { 0, 11 }),
    [](const auto &info) { return "rate_" + std::to_string(info.param.rate); });

} // namespace
