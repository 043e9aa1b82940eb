// The reply display on its own: bytes in, the text it hands out for the
// feedback and the panel reports it decodes, cut into replies by the real
// quiet timer.

#include "link/quiet_timer.h"
#include "protocol/reply_display.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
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
        QObject::connect(&display, &ReplyDisplay::panelReported, &display,
            [this](const PanelReport &report) { reports.push_back(report); });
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
    std::vector<PanelReport> reports;
};

using Mode = PanelKeyMode;

struct ReplyCase {
    const char *name;
    std::vector<int> bytes;
    const char *expected; // CR LF line ends
    std::optional<PanelReport> report;
};

class ReplyCaseTest : public ReplyDisplayTest, public ::testing::WithParamInterface<ReplyCase> { };

TEST_P(ReplyCaseTest, ShownAndDecoded)
{
    const ReplyCase &c = GetParam();
    receive(c.bytes);
    EXPECT_EQ(timer.period(), kQuietPeriodMs);
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(shown, QString::fromUtf8(c.expected));
    EXPECT_EQ(reports, c.report ? std::vector<PanelReport> { *c.report } : std::vector<PanelReport> {});
    // The next reply starts afresh: its four bytes are a report of their own.
    reports.clear();
    receive({ 0x05, 0x77, 0x88, 0x01 });
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(reports, (std::vector<PanelReport> { { 0x05, 0x01, Mode::CustomAB } }));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Replies, ReplyCaseTest,
    ::testing::Values(
        ReplyCase { "custom_a", { 0x01, 0x77, 0x88, 0x00 }, "01 77 88 00 \r\n", PanelReport { 0x01, 0x00, Mode::CustomA } },
        ReplyCase { "custom_ab", { 0x02, 0x77, 0x88, 0x01 }, "02 77 88 01 \r\n", PanelReport { 0x02, 0x01, Mode::CustomAB } },
        ReplyCase { "fixed_a", { 0x01, 0x77, 0x88, 0x02 }, "01 77 88 02 \r\n", PanelReport { 0x01, 0x02, Mode::FixedA } },
        ReplyCase { "fixed_ab", { 0x03, 0x77, 0x88, 0x03 }, "03 77 88 03 \r\n", PanelReport { 0x03, 0x03, Mode::FixedAB } },
        ReplyCase { "modbus", { 0xFF, 0x77, 0x88, 0x04 }, "FF 77 88 04 \r\n", PanelReport { 0xFF, 0x04, Mode::Modbus } },
        ReplyCase { "single_double", { 0x0A, 0x77, 0x88, 0x05 }, "0A 77 88 05 \r\n", PanelReport { 0x0A, 0x05, Mode::SingleDouble } },
        ReplyCase { "unknown_code", { 0x01, 0x77, 0x88, 0x09 }, "01 77 88 09 \r\n", PanelReport { 0x01, 0x09, std::nullopt } },
        ReplyCase { "code_past_the_modes", { 0x01, 0x77, 0x88, 0x0A }, "01 77 88 0A \r\n", PanelReport { 0x01, 0x0A, std::nullopt } },
        ReplyCase { "markers_elsewhere", { 0x77, 0x88, 0x01, 0x02 }, "77 88 01 02 \r\n", std::nullopt },
        ReplyCase { "five_bytes", { 0x01, 0x77, 0x88, 0x02, 0x00 }, "01 77 88 02 00 \r\n", std::nullopt },
        ReplyCase { "three_bytes", { 0x01, 0x77, 0x88 }, "01 77 88 \r\n", std::nullopt },
        ReplyCase { "byte_texts", { 0x00, 0x0A, 0xFF }, "00 0A FF \r\n", std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// Key modes 04 and 05 choose past the last rate item: the window shows the
// last, 115200.
TEST(PanelKeyMode, ChoosesTheSequencerRate)
{
    const std::vector<std::pair<Mode, int>> expected { { Mode::CustomA, 0 }, { Mode::CustomAB, 1 },
        { Mode::FixedA, 2 }, { Mode::FixedAB, 3 }, { Mode::Modbus, 4 }, { Mode::SingleDouble, 4 } };
    for (const auto &[mode, index] : expected)
        EXPECT_EQ(sequencerRateIndex(mode), index) << int(mode);
}

TEST_F(ReplyDisplayTest, RepliesApartGoOnSeparateLines)
{
    receive({ 0x01, 0x77 });
    ASSERT_TRUE(replyEnded());
    receive({ 0x88, 0x02 });
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(shown, QStringLiteral("01 77 \r\n88 02 \r\n"));
    EXPECT_TRUE(reports.empty()); // a report split across two ticks is not recognised
}

} // namespace
