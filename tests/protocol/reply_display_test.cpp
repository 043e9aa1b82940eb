// The reply display on its own: bytes in, the text it hands out for the
// feedback and the rate item it chooses, cut into replies by the real quiet
// timer.

#include "link/quiet_timer.h"
#include "protocol/reply_display.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

class ReplyDisplayTest : public ::testing::Test {
protected:
    ReplyDisplayTest()
        : display(timer)
    {
        QObject::connect(&timer, &QuietTimer::tick, &display, &ReplyDisplay::endReply);
        QObject::connect(
            &display, &ReplyDisplay::appended, &display, [this](const QString &text) { shown += text; });
        QObject::connect(&display, &ReplyDisplay::sequencerRateChosen, &display,
            [this](int index) { chosen.push_back(index); });
    }

    void receive(const std::vector<int> &bytes)
    {
        for (int b : bytes)
            display.showReceivedByte(b);
    }
    // Waits for the quiet timer to end the reply.
    bool replyEnded()
    {
        return QTest::qWaitFor([this] { return timer.period() == 0; }, 2000);
    }

    QuietTimer timer;
    ReplyDisplay display;
    QString shown;
    std::vector<int> chosen;
};

struct ReplyCase {
    const char *name;
    std::vector<int> bytes;
    const char *expected; // UTF-8, CR LF line ends
    int rateChosen; // -1: none
};

class ReplyCaseTest : public ReplyDisplayTest, public ::testing::WithParamInterface<ReplyCase> { };

TEST_P(ReplyCaseTest, ShownAndDecoded)
{
    const ReplyCase &c = GetParam();
    receive(c.bytes);
    EXPECT_EQ(timer.period(), kQuietPeriodMs);
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(shown, QString::fromUtf8(c.expected));
    EXPECT_EQ(chosen, c.rateChosen < 0 ? std::vector<int> {} : std::vector<int> { c.rateChosen });
    EXPECT_TRUE(display.replyBuffer().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyCaseTest,
    ::testing::Values(ReplyCase { "fixed_a", { 0x01, 0x77, 0x88, 0x02 },
                          "01 77 88 02 \r\n面板地址为：01\r\n面板按键模式为：固定A码\r\n", 2 },
        ReplyCase { "custom_a", { 0x01, 0x77, 0x88, 0x00 },
            "01 77 88 00 \r\n面板地址为：01\r\n面板按键模式为：自定义A码\r\n", 0 },
        ReplyCase { "custom_ab", { 0x02, 0x77, 0x88, 0x01 },
            "02 77 88 01 \r\n面板地址为：02\r\n面板按键模式为：自定义AB码\r\n", 1 },
        ReplyCase { "fixed_ab", { 0x03, 0x77, 0x88, 0x03 },
            "03 77 88 03 \r\n面板地址为：03\r\n面板按键模式为：固定AB码\r\n", 3 },
        // Past the last rate item: the window shows the last, 115200.
        ReplyCase { "modbus", { 0xFF, 0x77, 0x88, 0x04 },
            "FF 77 88 04 \r\n面板地址为：FF\r\n面板按键模式为：Modbus模式\r\n", 4 },
        ReplyCase { "single_double", { 0x0A, 0x77, 0x88, 0x05 },
            "0A 77 88 05 \r\n面板地址为：0A\r\n面板按键模式为：单双击模式\r\n", 4 },
        ReplyCase {
            "unknown_code", { 0x01, 0x77, 0x88, 0x09 }, "01 77 88 09 \r\n面板地址为：01\r\n\r\n", -1 },
        ReplyCase { "lower_case_never_matches", { 0x01, 0x77, 0x88, 0x0A },
            "01 77 88 0A \r\n面板地址为：01\r\n\r\n", -1 },
        ReplyCase { "markers_elsewhere", { 0x77, 0x88, 0x01, 0x02 }, "77 88 01 02 \r\n", -1 },
        ReplyCase { "five_bytes", { 0x01, 0x77, 0x88, 0x02, 0x00 }, "01 77 88 02 00 \r\n", -1 },
        ReplyCase { "three_bytes", { 0x01, 0x77, 0x88 }, "01 77 88 \r\n", -1 },
        ReplyCase { "byte_texts", { 0x00, 0x0A, 0xFF }, "00 0A FF \r\n", -1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReplyDisplayTest, RepliesApartGoOnSeparateLines)
{
    receive({ 0x01, 0x77 });
    ASSERT_TRUE(replyEnded());
    receive({ 0x88, 0x02 });
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(shown, QStringLiteral("01 77 \r\n88 02 \r\n"));
    EXPECT_TRUE(chosen.empty()); // a report split across two ticks is not recognised
}

} // namespace
