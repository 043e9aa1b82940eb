// The feedback box in the window: its length limit, and the replies shown
// and decoded through the window's reply display whatever the box holds.

#include "app/feedback_box.h"
#include "app/main_window.h"
#include "protocol/controller_session.h"
#include "support/modal.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

// Each test builds its own MainWindow in a fresh temporary folder, and the options' lambda returns
// an empty QString for any int it is given, so no test sees state left by another.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window
            = std::make_unique<MainWindow>(MainWindowOptions { dir.path(), [](int) { return QString(); } });
    }

    // Every byte goes through receiveByte one at a time, so a reply can be split across calls the
    // way the first test splits it.
    void receive(const std::vector<int> &bytes)
    {
        for (int b : bytes)
            window->session().receiveByte(b);
    }
    // Returns false if waitFor gives up at its 2000 limit while the session still has a reply
    // under way; callers assert on it before they read the results.
    bool replyEnded()
    {
        return test::waitFor([this] { return !window->session().replyUnderWay(); }, 2000);
    }
    FeedbackBox &feedback() const { return *window->controls().feedback; }
    QComboBox &sequencerRate() const { return *window->controls().portRates.sequencer; }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(FeedbackTest, ClearingDuringAReplyStillDecodesIt)
{
    // The first two bytes of the reply 01 77 88 02 arrive, then the box is cleared mid-reply. The
    // echo afterwards shows only "88 02", but the decoded lines still give address 01, so decoding
    // works from all four buffered bytes. The last byte 02 selects rate index 2, which is 38400.
    receive({ 0x01, 0x77 });
    window->clearFeedback();
    EXPECT_TRUE(feedback().text().isEmpty());
    receive({ 0x88, 0x02 });
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(feedback().text(), QStringLiteral("88 02 \r\n面板地址为：01\r\n面板按键模式为：固定A码\r\n"));
    EXPECT_EQ(sequencerRate().currentText(), QStringLiteral("38400"));
}

TEST_F(FeedbackTest, KeyModePastTheLastRateSelectsTheLast)
{
    // Starting from index 1 makes the 115200 result a real change: key mode 05 lies past index 3,
    // the last rate, and is clamped to it.
    sequencerRate().setCurrentIndex(1);
    receive({ 0x0A, 0x77, 0x88, 0x05 });
    ASSERT_TRUE(replyEnded());
    EXPECT_EQ(sequencerRate().currentText(), QStringLiteral("115200"));
}

TEST_F(FeedbackTest, FullBoxShowsNoMore)
{
    // Each byte is echoed as two hex digits and a space, so 7000 bytes would need 21000
    // characters, which is more than the box's 20000.
    for (int i = 0; i < 7000; ++i)
        window->session().receiveByte(i & 0xFF);
    EXPECT_EQ(feedback().length(), 20000);
    // Ending the reply would append the decoded lines, but a full box takes none of them.
    window->session().endPendingReply();
    EXPECT_EQ(feedback().length(), 20000);
    // The reply is still decoded from the buffer, not from the box.
    window->clearFeedback();
    receive({ 0x05, 0x77, 0x88, 0x01 });
    window->session().endPendingReply();
    EXPECT_EQ(sequencerRate().currentIndex(), 1);
    EXPECT_EQ(feedback().text(),
        QStringLiteral("05 77 88 01 \r\n面板地址为：05\r\n面板按键模式为：自定义AB码\r\n"));
}

// prefill counts the 'x' characters written first, and expectedLength is in GBK bytes against a
// limit of 10.
struct LimitCase {
    const char *name;
    int prefill;
    const char *appended;
    int expectedLength;
};

class FeedbackLimitTest : public ::testing::TestWithParam<LimitCase> { };

TEST_P(FeedbackLimitTest, CutsAtTheLimit)
{
    FeedbackBox box(10);
    box.appendText(QString(GetParam().prefill, QLatin1Char('x')));
    box.appendText(QString::fromUtf8(GetParam().appended));
    EXPECT_EQ(box.length(), GetParam().expectedLength);
    EXPECT_LE(box.length(), 10);
}

// Worked cases: "cut" is 8 + 4 bytes, so only "01" fits and the length is 10. "chinese_not_halved"
// is 7 + 2 + 2, so one character fits (9) and no half character is written.
// "line_break_does_not_fit" keeps \r\n whole, leaving 9. In "mixed", 地, 址 and the full-width colon
// count two each, and 05 and \r\n add two each, giving 10.
INSTANTIATE_TEST_SUITE_P(Cases, FeedbackLimitTest,
    ::testing::Values(LimitCase { "fits", 0, "0102", 4 }, LimitCase { "exactly_full", 6, "0102", 10 },
        LimitCase { "cut", 8, "0102", 10 }, LimitCase { "full_already", 10, "01", 10 },
        LimitCase { "line_break_counts_two", 8, "\r\n", 10 },
        LimitCase { "line_break_does_not_fit", 9, "\r\n", 9 },
        // Lengths are GBK bytes: a Chinese character counts two.
        LimitCase { "chinese_counts_two", 0, "面板", 4 },
        LimitCase { "chinese_fills_exactly", 6, "面板", 10 },
        LimitCase { "chinese_not_halved", 7, "面板", 9 }, LimitCase { "mixed", 0, "地址：05\r\n", 10 }),
    [](const auto &info) { return std::string(info.param.name); });

// Typing and pasting count the same bytes, also after the user's own edits.
TEST(FeedbackBoxEdits, PasteAndTypingCountGbkBytes)
{
    FeedbackBox box(10);
    box.appendText(QStringLiteral("0102"));
    // Waits until the appended text is in the document before moving the cursor to its end.
    ASSERT_TRUE(test::waitFor([&] { return box.toPlainText() == QStringLiteral("0102"); }));
    box.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("面板地址"));
    box.paste();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("0102面板地"));
    // The 6 bytes of room left after "0102" take three of the four pasted characters.
    EXPECT_EQ(box.length(), 10);
    // Deleting one Chinese character leaves room for one, not two.
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.length(), 8);
    for (const QString &typed : { QStringLiteral("址"), QStringLiteral("x") }) {
        // A key event with Qt::Key_unknown that carries text goes through the same text-insertion
        // limit as real typing. 址 brings the length back to 10, and "x" is then refused.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(&box, &key);
    }
    EXPECT_EQ(box.toPlainText(), QStringLiteral("0102面板址"));
    EXPECT_EQ(box.length(), 10);
}

} // namespace
