// The four controller operations end to end: the real window (offscreen), a
// fake controller on a pseudo-terminal that records every byte, and message
// boxes answered as a user would. The operations' pauses are recorded, not
// waited out: each frame on the line is checked with the pauses the window
// placed after it. One test, OperationsOnTheLine, waits them out and
// measures them on the line.

#include "app/feedback_box.h"
#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/session_records.h"
#include "app/tab_control.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/line_log.h"
#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/controller_operations.h"
#include "protocol/controller_session.h"
#include "protocol/frames.h"
#include "protocol/session_journal.h"
#include "support/bounded_child.h"
#include "support/fake_controller.h"
#include "support/loaded.h"
#include "support/modal.h"
#include "support/record_file.h"
#include "support/shown_byte.h"
#include "texts/controller_texts.h"
#include "texts/failure_texts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;
using test::Bytes;

namespace {

// A frame as it should arrive, and the pause the operation places after it
// (on top of the one millisecond per character of every send).
struct Expected {
    std::string text;
    int pauseAfter;
};

enum class Timing {
    Recorded, // the pauses are written down and pass at once
    Real, // the pauses are waited out, as for a user
};

class OperationsFixture : public ::testing::Test {
protected:
    explicit OperationsFixture(Timing timing)
        : m_timing(timing)
    {
    }

    void SetUp() override
    {
        if (const std::string why = controller.open(); !why.empty())
            GTEST_SKIP() << "no pseudo-terminal: " << why;
        ASSERT_TRUE(dir.isValid());
        const QString device = QString::fromStdString(controller.path());
        MainWindowOptions options { dir.path(), [device](int) { return device; } };
        options.sessionLogBytes = sessionLogBytes;
        if (m_timing == Timing::Recorded)
            options.pause = [this](int ms) { recordPause(ms); };
        window = std::make_unique<MainWindow>(options);
        QObject::connect(&window->session(), &ControllerSession::frameSent, window.get(),
            [this](const std::vector<std::uint8_t> &bytes, bool sent) {
                sentFrames.push_back({ Bytes(bytes.begin(), bytes.end()), sent, 0 });
            });
        window->controls().portNumber->setText(QStringLiteral("1"));
        window->controls().baudRate->setText(QStringLiteral("9600"));
        QTest::mouseClick(ui().start, Qt::LeftButton);
        ASSERT_TRUE(window->session().isOpen());
        ASSERT_TRUE(ui().writeData->isEnabled());
    }
    void TearDown() override
    {
        window.reset();
        controller.close();
    }

    const WindowControls &ui() const { return window->controls(); }
    QProgressBar *progress() const { return window->controls().progress; }
    void setSlot(int number, const QString &text)
    {
        window->commandBox(*slotByNumber(number))->setText(text);
    }

    bool deviceButtonsEnabled() const
    {
        for (QPushButton *button : ui().deviceButtons()) {
            if (!button->isEnabled())
                return false;
        }
        return true;
    }
    bool deviceButtonsDisabled() const
    {
        for (QPushButton *button : ui().deviceButtons()) {
            if (button->isEnabled())
                return false;
        }
        return true;
    }

    // The bytes that arrived are exactly the frames, in order, and after
    // every frame the window paused as long as the operation owes: recorded,
    // exactly; waited out, at least as long between the frames' arrivals.
    void expectFrames(const std::vector<Expected> &frames)
    {
        Bytes all;
        for (const Expected &frame : frames) {
            const auto bytes = hexTextToBytes(frame.text);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        ASSERT_TRUE(controller.waitForBytes(all.size(), 5s));
        ASSERT_EQ(controller.receivedBytes(), all);
        if (m_timing == Timing::Recorded)
            expectRecordedPauses(frames);
        else
            expectArrivalGaps(frames);
    }

    // Forgets what the line carried so far, on both ends.
    void clearLine()
    {
        controller.clear();
        sentFrames.clear();
    }

    test::FakeController controller;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;

    struct SentFrame {
        Bytes bytes;
        bool sent = false;
        int pauseAfter = 0; // every recorded pause until the next frame
    };
    std::vector<SentFrame> sentFrames;
    // Called at every recorded pause, after the events have had their turn.
    std::function<void()> onPause;
    // What the session log keeps; 0: as the window keeps it.
    qint64 sessionLogBytes = 0;

private:
    void recordPause(int ms)
    {
        if (!sentFrames.empty())
            sentFrames.back().pauseAfter += ms;
        // A real pause gives the controller the time to read the frame;
        // here the pause lasts until it has, so that what arrives is
        // checked frame by frame.
        std::size_t sent = 0;
        for (const SentFrame &frame : sentFrames)
            sent += frame.sent ? frame.bytes.size() : 0;
        controller.waitForBytes(sent, 5s);
        // What arrives meanwhile is handled, as in a real pause.
        QCoreApplication::processEvents();
        if (onPause)
            onPause();
    }

    void expectRecordedPauses(const std::vector<Expected> &frames)
    {
        ASSERT_EQ(sentFrames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(sentFrames[i].bytes, hexTextToBytes(frames[i].text)) << "frame " << i;
            EXPECT_TRUE(sentFrames[i].sent) << "frame " << i;
            EXPECT_EQ(sentFrames[i].pauseAfter, frames[i].pauseAfter + int(frames[i].text.size()))
                << "after frame " << i << " " << frames[i].text;
        }
    }

    void expectArrivalGaps(const std::vector<Expected> &frames)
    {
        const auto received = controller.received();
        // The recorder thread may see a frame late, which shortens the gap
        // before the next one: by what it waited for a processor, which it
        // records, and by the scheduler's wake-up beyond that. The sum over
        // the whole operation has that slack only at its two ends.
        constexpr long kRecorderSlackMs = 40;
        constexpr long kTotalSlackMs = 15;
        std::size_t offset = 0;
        long owedTotal = 0;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            const std::size_t next = offset + hexTextToBytes(frames[i].text).size();
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                received[next].at - received[offset].at + received[offset].late);
            const long owed = frames[i].pauseAfter + long(frames[i].text.size());
            owedTotal += owed;
            EXPECT_GE(gap.count(), owed - kRecorderSlackMs) << "after frame " << i << " " << frames[i].text;
            offset = next;
        }
        const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(
            received[offset].at - received.front().at + received.front().late);
        EXPECT_GE(total.count(), owedTotal - kTotalSlackMs);
    }

    Timing m_timing;
};

class OperationsTest : public OperationsFixture {
protected:
    OperationsTest()
        : OperationsFixture(Timing::Recorded)
    {
    }
};

TEST_F(OperationsTest, FullWriteSendsEveryFrameInOrder)
{
    // The engine's table test checks every event of a full write; on the
    // line a few slots of each kind show the bytes and the pauses.
    std::vector<Expected> frames { { std::string(BEGIN_FRAME), 200 } };
    for (const CommandSlot &slot : SlotTable::numbered()) {
        if (slot.number != 1 && slot.number != 3 && slot.number != 40 && slot.number != 78)
            continue;
        // Twenty bytes with spaces for some slots, shorter texts for others.
        const QString text = slot.number % 3 == 0
            ? QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 %1")
                  .arg(QString::fromStdString(toHex2(slot.number)))
            : QString::fromStdString(toHex2(slot.number) + "A5");
        setSlot(slot.number, text);
        frames.push_back({ makeSlotFrame(slot.number, text.toStdString()), 200 });
    }
    frames.back().pauseAfter += 50;
    setSlot(98, QStringLiteral("ABC"));
    frames.push_back({ "ADBD3D62ABC", 200 });
    window->controls().binding->setCurrentIndex(2);
    frames.push_back({ "AD66887788CCDD02BD", 200 });
    frames.push_back({ std::string(COMMIT_FRAME), 200 + 100 });
    frames.push_back({ std::string(END_FRAME), 0 });

    std::vector<int> values;
    bool buttonsDisabledThroughout = true;
    Bytes atFull; // what had arrived when the bar reached 100
    QObject::connect(progress(), &QProgressBar::valueChanged, progress(), [&](int value) {
        values.push_back(value);
        if (value != 0)
            buttonsDisabledThroughout = buttonsDisabledThroughout && deviceButtonsDisabled();
        if (value == 100) {
            controller.waitForBytes(1, 0ms);
            atFull = controller.receivedBytes();
        }
    });
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);

    expectFrames(frames);
    std::vector<int> expectedValues;
    for (int n = 1; n <= 78; ++n) {
        const int v = int(n * 1.282);
        if (expectedValues.empty() || expectedValues.back() != v)
            expectedValues.push_back(v);
    }
    ASSERT_EQ(expectedValues.back(), 99);
    expectedValues.push_back(100);
    expectedValues.push_back(0);
    EXPECT_EQ(values, expectedValues);
    EXPECT_TRUE(buttonsDisabledThroughout);
    // 100 comes after COMMIT_FRAME, and END_FRAME after it.
    const auto commit = hexTextToBytes(COMMIT_FRAME);
    ASSERT_GE(atFull.size(), commit.size());
    EXPECT_TRUE(std::equal(commit.begin(), commit.end(), atFull.end() - std::ptrdiff_t(commit.size())));
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("确认写入"));
    EXPECT_EQ(boxes.seen()[0].caption, QStringLiteral("信息："));
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("写入完成"));
    EXPECT_TRUE(boxes.seen()[1].hasCancel);
    EXPECT_TRUE(deviceButtonsEnabled());
    EXPECT_EQ(progress()->value(), 0);
}

TEST_F(OperationsTest, WriteSendsTheTextsItChecked)
{
    setSlot(1, QStringLiteral("01"));
    setSlot(2, QStringLiteral("02"));
    // While slot 1 goes out, slot 2 is edited into something unsendable,
    // and the start and open buttons are tried.
    bool resting = false;
    QObject::connect(ui().progress, &QProgressBar::valueChanged, ui().progress, [&](int value) {
        if (value != 1)
            return;
        setSlot(2, QStringLiteral("GG HH 7"));
        resting = !ui().start->isEnabled() && !ui().openFile->isEnabled() && ui().saveFileAs->isEnabled()
            && ui().commandBoxes[*slotByNumber(2)]->isEnabled();
    });
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 200 }, { "ADBD3D0101", 200 }, { "ADBD3D0202", 200 + 50 },
        { "AD66887788CCDD00BD", 200 }, { std::string(COMMIT_FRAME), 300 }, { std::string(END_FRAME), 0 } });
    EXPECT_TRUE(resting);
    EXPECT_TRUE(ui().start->isEnabled());
    EXPECT_TRUE(ui().openFile->isEnabled());
    EXPECT_EQ(ui().commandBoxes[*slotByNumber(2)]->text(), QStringLiteral("GG HH 7"));
}

TEST_F(OperationsTest, EmptyWriteSendsTheFrameOfEveryStep)
{
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 200 + 50 }, { "AD66887788CCDD00BD", 200 },
        { std::string(COMMIT_FRAME), 300 }, { std::string(END_FRAME), 0 } });
    EXPECT_EQ(boxes.seen().size(), 2u);
}

TEST_F(OperationsTest, SpacesOnlyAndOddTexts)
{
    setSlot(4, QStringLiteral("   "));
    setSlot(10, QStringLiteral("01 02 0A"));
    setSlot(11, QStringLiteral("ABC"));
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 200 }, { "ADBD3D04", 200 }, { "ADBD3D0A01020A", 200 },
        { "ADBD3D0BABC", 200 + 50 }, { "AD66887788CCDD00BD", 200 }, { std::string(COMMIT_FRAME), 300 },
        { std::string(END_FRAME), 0 } });
}

struct ValidationCase {
    const char *name;
    std::vector<std::pair<int, const char *>> slotNumbers;
    const char *message; // followed by the failing slot's text
    const char *failingText;
};

class ValidationTest : public OperationsTest, public ::testing::WithParamInterface<ValidationCase> { };

TEST_P(ValidationTest, StopsBeforeSendingAnything)
{
    for (const auto &[number, text] : GetParam().slotNumbers) {
        setSlot(number, QString::fromUtf8(text));
    }
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text,
        QString::fromUtf8(GetParam().message) + QStringLiteral("\r\n")
            + QString::fromUtf8(GetParam().failingText));
    EXPECT_EQ(boxes.seen()[0].caption, QStringLiteral("信息："));
    EXPECT_TRUE(boxes.seen()[0].hasCancel);
    // Sending is synchronous: had anything been handed to the line, it
    // would be recorded by now.
    EXPECT_TRUE(sentFrames.empty());
    EXPECT_TRUE(deviceButtonsEnabled());
    EXPECT_EQ(progress()->value(), 0);
}

const std::string k41Digits(41, '1');

INSTANTIATE_TEST_SUITE_P(Cases, ValidationTest,
    ::testing::Values(ValidationCase { "too_long_first", { { 3, k41Digits.c_str() }, { 5, "G" } },
                          "请检查数据长度，不要超过20个字节", k41Digits.c_str() },
        ValidationCase { "not_hex_first", { { 3, "AD G1" }, { 5, k41Digits.c_str() } },
            "请检查输入的数据是否为十六进制", "AD G1" },
        ValidationCase { "lower_case", { { 70, "ad" } }, "请检查输入的数据是否为十六进制", "ad" },
        ValidationCase { "too_long_with_spaces_kept",
            { { 1, "0102030405060708090A0B0C0D0E0F1011121314 15" } }, "请检查数据长度，不要超过20个字节",
            "0102030405060708090A0B0C0D0E0F1011121314 15" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationsTest, CancelAtTheConfirmationSendsNothing)
{
    setSlot(1, QStringLiteral("01"));
    test::MessageBoxAnswerer boxes([](const test::SeenBox &) { return false; });
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("确认写入"));
    EXPECT_TRUE(sentFrames.empty());
    EXPECT_TRUE(deviceButtonsEnabled());
    EXPECT_EQ(progress()->value(), 0);
}

TEST_F(OperationsTest, EraseShowsBothBoxesBeforeTheBarReturns)
{
    std::vector<int> barAtBox;
    test::MessageBoxAnswerer boxes([&](const test::SeenBox &) {
        barAtBox.push_back(progress()->value());
        return true;
    });
    QTest::mouseClick(ui().eraseData, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 20 }, { std::string(ERASE_FRAME), 100 },
        { std::string(END_FRAME), 0 } });
    ASSERT_EQ(boxes.seen().size(), 3u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("确认擦除"));
    EXPECT_EQ(boxes.seen()[0].caption, QStringLiteral("确认擦除"));
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("完成设置"));
    EXPECT_EQ(boxes.seen()[1].caption, QStringLiteral("完成设置"));
    EXPECT_FALSE(boxes.seen()[1].hasCancel);
    EXPECT_EQ(boxes.seen()[2].text, QStringLiteral("完成擦除"));
    EXPECT_EQ(boxes.seen()[2].caption, QStringLiteral("完成擦除"));
    EXPECT_EQ(barAtBox, (std::vector<int> { 0, 100, 100 }));
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_TRUE(deviceButtonsEnabled());
}

TEST_F(OperationsTest, DataIntervalSendsTheChosenItem)
{
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().dataInterval, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 50 }, { "AD66887788DDCC64BD", 100 },
        { std::string(COMMIT_FRAME), 100 }, { std::string(END_FRAME), 0 } });
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("端口每条数据之间间隔时长修改；"));
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("完成设置"));

    clearLine();
    window->controls().interval->setCurrentIndex(0xFE);
    QTest::mouseClick(ui().dataInterval, Qt::LeftButton);
    ASSERT_TRUE(controller.waitForBytes(18, 5s));
    const Bytes second = controller.receivedBytes();
    EXPECT_EQ(Bytes(second.begin() + 9, second.begin() + 18), hexTextToBytes("AD66887788DDCCFEBD"));
}

TEST_F(OperationsTest, BaudRatesSendFourFramesAndNeverPort3)
{
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().baudRates, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 50 }, { "AD66778866960001BD", 100 },
        { "AD66778866960002BD", 100 }, { "AD66778866960004BD", 100 }, { "AD66778866960005BD", 100 },
        { std::string(COMMIT_FRAME), 100 }, { std::string(END_FRAME), 0 } });
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("即将对总线上_所有_进入配置状态的面板进行波特率设置；"));

    clearLine();
    window->controls().portRates.player->setCurrentIndex(3);
    window->controls().portRates.projector->setCurrentIndex(-1); // nothing chosen
    QTest::mouseClick(ui().baudRates, Qt::LeftButton);
    expectFrames({ { std::string(BEGIN_FRAME), 50 }, { "AD66778866960001BD", 100 + 100 },
        { "AD66778866115204BD", 100 }, { "AD66778866960005BD", 100 }, { std::string(COMMIT_FRAME), 100 },
        { std::string(END_FRAME), 0 } });
}

TEST_F(OperationsTest, RepliesAreShownWhileAnOperationRuns)
{
    test::MessageBoxAnswerer boxes([&](const test::SeenBox &box) {
        if (box.text == QStringLiteral("端口每条数据之间间隔时长修改；"))
            return true;
        // At the closing box the controller's answer is on screen.
        return true;
    });
    // The controller reports a panel while the operation pauses after
    // BEGIN_FRAME; the report is on screen before the operation goes on.
    auto *feedback = window->controls().feedback;
    bool replied = false;
    bool shownDuringTheOperation = false;
    onPause = [&] {
        if (replied)
            return;
        replied = controller.reply({ 0x01, 0x77, 0x88, 0x02 });
        shownDuringTheOperation
            = test::waitFor([&] { return feedback->text().contains(QStringLiteral("固定A码")); });
    };
    QTest::mouseClick(ui().dataInterval, Qt::LeftButton);
    EXPECT_TRUE(replied);
    EXPECT_TRUE(shownDuringTheOperation);
    EXPECT_TRUE(feedback->text().startsWith(QStringLiteral("01 77 88 02 \r\n面板地址为：01\r\n")));
    EXPECT_EQ(window->controls().portRates.sequencer->currentText(), QStringLiteral("38400"));
}

TEST_F(OperationsTest, WriteAgainstAClosedLinkReportsTheFailure)
{
    controller.hangUp();
    setSlot(1, QStringLiteral("01"));
    test::MessageBoxAnswerer boxes;
    window->writeLearnedData();
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].text, failureText());
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_FALSE(window->session().isOpen());
    // The line went away: once the write has shown its failure, the window
    // shows the port closed and says why.
    EXPECT_FALSE(deviceButtonsEnabled());
    EXPECT_EQ(ui().start->text(), QStringLiteral("启动"));
    EXPECT_EQ(window->statusText(), QStringLiteral("状态：串口未打开..."));
    EXPECT_EQ(window->portFieldText(), lineLostText(QString::fromStdString(controller.path())));
}

// What the window shows at the moment a message box appears, before the
// box's own event loop has run anything that was queued.
class DisplayAtBoxes : public QObject {
public:
    struct Display {
        QString box;
        QString status;
        QString field;
        QString startButton;
    };

    explicit DisplayAtBoxes(const MainWindow &window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~DisplayAtBoxes() override { qApp->removeEventFilter(this); }

    std::vector<Display> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(watched); box && event->type() == QEvent::Show)
            seen.push_back({ box->text(), m_window.statusText(), m_window.portFieldText(),
                m_window.controls().start->text() });
        return false;
    }

private:
    const MainWindow &m_window;
};

// The device goes away in the middle of a write: the window says the port
// is closed, and why, no later than the write's failure box appears.
TEST_F(OperationsTest, LineLostMidWriteIsShownBeforeTheFailureBox)
{
    for (int n = 1; n <= 8; ++n)
        setSlot(n, QStringLiteral("0102"));
    bool pulled = false;
    onPause = [&] {
        // BEGIN_FRAME and two slots went out.
        if (!pulled && sentFrames.size() == 3) {
            pulled = true;
            controller.hangUp();
        }
    };
    DisplayAtBoxes display(*window);
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    ASSERT_TRUE(pulled);
    ASSERT_EQ(display.seen.size(), 2u);
    EXPECT_EQ(display.seen[1].box, failureText());
    EXPECT_EQ(display.seen[1].status, QStringLiteral("状态：串口未打开..."));
    EXPECT_EQ(display.seen[1].field, lineLostText(QString::fromStdString(controller.path())));
    EXPECT_EQ(display.seen[1].startButton, QStringLiteral("启动"));
    // After the write the device buttons stay off, the start button is back.
    EXPECT_FALSE(deviceButtonsEnabled());
    EXPECT_TRUE(ui().start->isEnabled());
    EXPECT_EQ(progress()->value(), 0);
}

// A refused write: once its box is closed, the page of the first box at
// fault (in the order the box names it) is shown and the cursor stands in
// that box, marked; nothing went out.
TEST_F(OperationsTest, RefusedWriteLeavesTheFocusInTheFirstBoxAtFault)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto refusalMarked = [this](int number) {
        for (QAction *action : window->commandBox(*slotByNumber(number))->actions()) {
            if (action->objectName() == QStringLiteral("写入拒绝提示"))
                return true;
        }
        return false;
    };
    struct Step {
        int fixed; // the slot mended before this write; 0: none
        int focused; // the slot the focus ends in
        int page;
    };
    // 21 (功放, second page) comes before 40 (播放器, first page).
    setSlot(21, QStringLiteral("12 G4"));
    setSlot(40, QString(41, QLatin1Char('1')));
    ASSERT_EQ(ui().tabs->currentIndex(), 2);
    for (const Step &step : { Step { 0, 21, 1 }, Step { 21, 40, 0 } }) {
        if (step.fixed)
            setSlot(step.fixed, QStringLiteral("12 34"));
        ui().writeData->setFocus();
        test::MessageBoxAnswerer boxes;
        QTest::mouseClick(ui().writeData, Qt::LeftButton);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_TRUE(boxes.seen()[0].text.endsWith(window->commandBox(*slotByNumber(step.focused))->text()));
        EXPECT_EQ(ui().tabs->currentIndex(), step.page) << "slot " << step.focused;
        // The box closed, the window is active again (the offscreen
        // platform leaves that to the test) and its focus is in the box.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(test::waitFor([&] {
            return QApplication::focusWidget() == window->commandBox(*slotByNumber(step.focused));
        })) << "slot "
            << step.focused;
        EXPECT_TRUE(refusalMarked(step.focused));
    }
    EXPECT_TRUE(sentFrames.empty());
}

TEST_F(OperationsTest, ClosingTheWindowDuringAWriteEndsItCleanly)
{
    for (const CommandSlot &slot : SlotTable::numbered())
        setSlot(slot.number, QStringLiteral("0102"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QObject::connect(progress(), &QProgressBar::valueChanged, progress(), [this](int value) {
        if (value == 5)
            window->close();
    });
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Only the confirmation: no closing box after the window went away.
    ASSERT_EQ(boxes.seen().size(), 1u);
    // Slots 1 to 4 went out, then END_FRAME without a commit.
    std::vector<Expected> frames { { std::string(BEGIN_FRAME), 200 } };
    for (int n = 1; n <= 4; ++n)
        frames.push_back({ makeSlotFrame(n, "0102"), 200 });
    frames.push_back({ std::string(END_FRAME), 0 });
    expectFrames(frames);

    // The record says so: four slots, interrupted.
    const auto lines = test::recordLines(dir.filePath(QStringLiteral("记录.csv")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value(test::kResult), QStringLiteral("中断"));
    EXPECT_EQ(lines[0].value(test::kSlots), QStringLiteral("4"));

    const QString automatic = automaticConfigPath(QDir::toNativeSeparators(dir.path()));
    window.reset();
    ASSERT_TRUE(QFile::exists(automatic));
    EXPECT_EQ(
        test::loadedValues(std::filesystem::path(automatic.toStdU16String())).commands[*slotByNumber(1)],
        "0102");
}

// Closing the window while an operation's closing message is open: every
// frame had gone out, so the operation stays completed in the record.
struct ClosingBoxCase {
    const char *name;
    bool erase;
    const char *closeAt; // the text of the box during which the window is closed
};

class ClosingBoxTest : public OperationsTest, public ::testing::WithParamInterface<ClosingBoxCase> { };

TEST_P(ClosingBoxTest, OperationStaysCompleted)
{
    const ClosingBoxCase &c = GetParam();
    setSlot(1, QStringLiteral("0102"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    bool closed = false;
    test::MessageBoxAnswerer boxes([&](const test::SeenBox &box) {
        if (box.text == QString::fromUtf8(c.closeAt) && !closed) {
            closed = true;
            window->close();
        }
        return true;
    });
    QTest::mouseClick(c.erase ? ui().eraseData : ui().writeData, Qt::LeftButton);
    EXPECT_TRUE(closed);
    const auto lines = test::recordLines(dir.filePath(QStringLiteral("记录.csv")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value(test::kResult), QStringLiteral("完成"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, ClosingBoxTest,
    ::testing::Values(ClosingBoxCase { "write", false, "写入完成" },
        ClosingBoxCase { "erase_first_box", true, "完成设置" }),
    [](const auto &info) { return std::string(info.param.name); });

// A write from the window leaves one line in the record beside 配置.qdx,
// with the window's port, device, file and table.
TEST_F(OperationsTest, WriteIsRecordedWithTheWindowsValues)
{
    setSlot(1, QStringLiteral("01 02"));
    setSlot(40, QStringLiteral("AB"));
    window->controls().binding->setCurrentIndex(1);
    WriteRequest request;
    request.texts = window->configuration().commands;
    request.bindingIndex = 1;
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 2u);

    const auto lines = test::recordLines(dir.filePath(QStringLiteral("记录.csv")));
    ASSERT_EQ(lines.size(), 1u);
    const QStringList &line = lines.front();
    EXPECT_EQ(line.value(test::kProgram), QStringLiteral("velmora"));
    EXPECT_EQ(line.value(test::kOperation), QStringLiteral("写入数据"));
    EXPECT_EQ(line.value(test::kPort), QStringLiteral("1"));
    EXPECT_EQ(line.value(test::kDevice), QString::fromStdString(controller.path()));
    EXPECT_EQ(line.value(test::kFile), window->fileCommands().configPath());
    EXPECT_EQ(line.value(test::kHash), writeTableHash(request));
    EXPECT_EQ(line.value(test::kSlots), QStringLiteral("2"));
    EXPECT_EQ(line.value(test::kResult), QStringLiteral("完成"));

    // An operation that never reached the line is not recorded.
    boxes.stop();
    test::MessageBoxAnswerer cancel([](const test::SeenBox &) { return false; });
    QTest::mouseClick(ui().eraseData, Qt::LeftButton);
    EXPECT_EQ(test::recordLines(dir.filePath(QStringLiteral("记录.csv"))).size(), 1u);
}

// The session's log keeps every reply with its time after the feedback
// box has stopped growing; the box's context menu saves it.
TEST_F(OperationsTest, SessionLogOutlastsTheFeedbackBox)
{
    auto *feedback = window->controls().feedback;
    int ended = 0;
    QObject::connect(&window->session(), &ControllerSession::replyEnded, window.get(), [&] { ++ended; });
    // 40 replies of 200 bytes: 602 bytes each in the box, 24080 in all.
    constexpr int kReplies = 40;
    for (int r = 0; r < kReplies; ++r) {
        ASSERT_TRUE(controller.reply(Bytes(200, std::uint8_t(r))));
        ASSERT_TRUE(test::waitFor([&] { return ended == r + 1; })) << "reply " << r;
    }
    EXPECT_LE(feedback->length(), feedback->maxLength());
    EXPECT_FALSE(feedback->text().contains(QStringLiteral("27 27 27")));

    // 保存记录… from the box's menu, and a file named in the dialog.
    const QString saved = dir.filePath(QStringLiteral("会话.log"));
    emit feedback->customContextMenuRequested(QPoint(10, 10));
    QAction *save = nullptr;
    for (QMenu *menu : feedback->findChildren<QMenu *>()) {
        if (QAction *found = menu->findChild<QAction *>(QStringLiteral("保存记录")))
            save = found;
    }
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("保存记录…"));
    bool answered = false;
    test::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(saved);
        static_cast<QDialog *>(dialog)->accept(); // the file dialog's own accept, as its button does
        answered = true;
    });
    save->trigger();
    ASSERT_TRUE(test::waitFor([&] { return answered && QFile::exists(saved); }));

    QFile in(saved);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList lines
        = QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QRegularExpression received(QStringLiteral("^端口 1 +(\\d+) ms 收到 ((?:[0-9A-F]{2} ){200})\\|"));
    int replies = 0;
    long lastMs = -1;
    for (const QString &line : lines) {
        const auto match = received.match(line);
        if (!match.hasMatch())
            continue;
        const QString byte = QStringLiteral("%1 ").arg(replies, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(match.captured(2), byte.repeated(200)) << "reply " << replies;
        EXPECT_GE(match.captured(1).toLong(), lastMs);
        lastMs = match.captured(1).toLong();
        ++replies;
    }
    EXPECT_EQ(replies, kReplies);
}

// A device that floods the line: the session log stays within its bound,
// dropping replies, and keeps every frame of a write made meanwhile.
class FloodedSessionLogTest : public OperationsTest {
protected:
    static constexpr qint64 kBound = qint64(64) * 1024;
    FloodedSessionLogTest() { sessionLogBytes = kBound; }
};

TEST_F(FloodedSessionLogTest, KeepsEveryFrameOfAWriteWithinItsBound)
{
    setSlot(1, QStringLiteral("01 02"));
    setSlot(40, QStringLiteral("AB"));
    setSlot(78, QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"));
    std::size_t shown = 0;
    QObject::connect(&window->session(), &ControllerSession::replyText, window.get(),
        [&](const QString &text) { shown += test::shownByte(text) >= 0 ? 1 : 0; });
    // A megabyte and a half of replies, six of log text: the bound 96
    // times over.
    constexpr std::size_t kFlood = std::size_t(1) << 20;
    Bytes flood(kFlood);
    for (std::size_t i = 0; i < kFlood; ++i)
        flood[i] = std::uint8_t(i * 7);
    std::atomic<bool> written = false;
    std::thread device([&] {
        controller.reply(flood);
        written = true;
    });
    // The flood's pace is the machine's: only a stall of twenty seconds
    // fails a wait.
    const auto progress = [&] { return shown; };
    const bool begun = test::waitWhileProgressing([&] { return shown >= kFlood / 4; }, progress, 20000);
    if (begun) {
        test::MessageBoxAnswerer boxes;
        QTest::mouseClick(ui().writeData, Qt::LeftButton);
        EXPECT_EQ(boxes.seen().size(), 2u);
    }
    bool ended = test::waitWhileProgressing([&] { return written.load(); }, progress, 20000);
    device.join();
    // And half a megabyte after the write, should it have outlasted the
    // flood: the replies around its frames must make room.
    written = false;
    std::thread after([&] {
        controller.reply(Bytes(kFlood / 2, 0x33));
        written = true;
    });
    ended = test::waitWhileProgressing([&] { return written.load(); }, progress, 20000) && ended;
    after.join();
    // What the line still holds; a send drops what it held then, so the
    // count of bytes shown is no measure of the end.
    for (std::size_t before = 0; before != shown;) {
        before = shown;
        QTest::qWait(200);
    }
    ASSERT_TRUE(begun && ended) << shown << " of " << kFlood << " bytes shown";
    window->session().endPendingReply();
    ASSERT_GT(sentFrames.size(), 6u);

    const QString saved = dir.filePath(QStringLiteral("会话.log"));
    ASSERT_TRUE(window->records().saveSessionLogTo(saved));
    QFile in(saved);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray log = in.readAll();
    const qsizetype headingEnd = log.indexOf("\r\n", log.indexOf("\r\n") + 2) + 2;
    EXPECT_TRUE(log.startsWith("\xEF\xBB\xBF# 会话记录只保留最近的 65536 字节：已舍去较早的 "))
        << log.left(300).toStdString();
    EXPECT_LE(log.size() - headingEnd, kBound);
    qsizetype at = headingEnd;
    for (std::size_t i = 0; i < sentFrames.size(); ++i) {
        const QByteArray &bytes = QByteArray(reinterpret_cast<const char *>(sentFrames[i].bytes.data()),
            qsizetype(sentFrames[i].bytes.size()));
        const QByteArray line = " ms 发送 " + LineLog::hexAndAscii(bytes).toUtf8() + "\r\n";
        at = log.indexOf(line, at);
        ASSERT_GE(at, 0) << "frame " << i << " is not in the saved log after the one before";
    }
    // The newest replies are kept, after the write's last frame.
    EXPECT_GE(log.indexOf(" ms 续收 33 33 33 ", at), 0);
}

// A temporary folder that is not there, or full: the log's failure is said
// once in the status bar's field, the operations go on, and the
// configuration is saved at the close as ever.
enum class TemporaryFolder { Missing, Full };

struct TemporaryFolderCase {
    const char *name;
    TemporaryFolder folder;
    const char *said; // after the folder, if there is one
};

class TemporaryFolderTest : public OperationsTest, public ::testing::WithParamInterface<TemporaryFolderCase> {
protected:
    void SetUp() override
    {
        m_before = qgetenv("TMPDIR");
        m_hadBefore = qEnvironmentVariableIsSet("TMPDIR");
        ASSERT_TRUE(m_scratch.isValid());
        if (GetParam().folder == TemporaryFolder::Missing) {
            m_folder = m_scratch.filePath(QStringLiteral("gone"));
        } else {
            m_disk = std::make_unique<test::TinyFileSystem>(64);
            if (!m_disk->mounted())
                GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
            m_disk->fill();
            m_folder = textOfPath(m_disk->path());
        }
        qputenv("TMPDIR", QFile::encodeName(m_folder));
        OperationsTest::SetUp();
    }
    void TearDown() override
    {
        OperationsTest::TearDown();
        if (m_hadBefore)
            qputenv("TMPDIR", m_before);
        else
            qunsetenv("TMPDIR");
    }

    QTemporaryDir m_scratch;
    QString m_folder;

private:
    QByteArray m_before;
    bool m_hadBefore = false;
    std::unique_ptr<test::TinyFileSystem> m_disk;
};

TEST_P(TemporaryFolderTest, SaidOnceWhileOperationsAndTheConfigurationGoOn)
{
    setSlot(1, QStringLiteral("01 02"));
    for (int write = 0; write < 2; ++write) {
        test::MessageBoxAnswerer boxes;
        QTest::mouseClick(ui().writeData, Qt::LeftButton);
        EXPECT_EQ(boxes.seen().size(), 2u) << "write " << write;
    }
    ASSERT_TRUE(controller.reply(Bytes(600, 0x41)));
    QTest::qWait(100);
    QCoreApplication::processEvents();

    const QString field = window->portFieldText();
    EXPECT_EQ(field.count(QStringLiteral("会话记录无法写入临时文件夹")), 1) << field.toStdString();
    // Qt names no temporary folder that is not there.
    const QString folder
        = GetParam().folder == TemporaryFolder::Full ? QStringLiteral(" ") + m_folder : QString();
    EXPECT_TRUE(field.contains(QStringLiteral("会话记录无法写入临时文件夹") + folder)) << field.toStdString();
    EXPECT_TRUE(field.contains(QString::fromUtf8(GetParam().said))) << field.toStdString();
    EXPECT_TRUE(field.startsWith(QStringLiteral("已打开")))
        << "the port's own text stays: " << field.toStdString();
    const auto lines = test::recordLines(dir.filePath(QStringLiteral("记录.csv")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].value(test::kResult), QStringLiteral("完成"));
    // 保存记录… saves what there is.
    EXPECT_TRUE(window->records().saveSessionLogTo(dir.filePath(QStringLiteral("会话.log"))));

    const QString configuration = window->fileCommands().configPath();
    window.reset();
    const auto loaded = loadConfiguration(fsPath(configuration));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().values.commands[*slotByNumber(1)], "01 02");
}

INSTANTIATE_TEST_SUITE_P(Folders, TemporaryFolderTest,
    ::testing::Values(
        TemporaryFolderCase { "missing", TemporaryFolder::Missing, "：无法写入（文件或文件夹不存在）" },
        TemporaryFolderCase { "full", TemporaryFolder::Full, "：无法写入（磁盘空间不足）" }),
    [](const auto &info) { return std::string(info.param.name); });

// The pauses waited out for real: a write of a few slots of each kind owes
// its pauses between the frames' arrivals on the line.
class OperationsOnTheLine : public OperationsFixture {
protected:
    OperationsOnTheLine()
        : OperationsFixture(Timing::Real)
    {
    }
};

TEST_F(OperationsOnTheLine, WriteOwesItsPausesBetweenTheFrames)
{
    std::vector<Expected> frames { { std::string(BEGIN_FRAME), 200 } };
    for (int number : { 1, 3, 78 }) {
        const std::string text = number % 3 == 0
            ? "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"
            : toHex2(number) + "A5";
        setSlot(number, QString::fromStdString(text));
        frames.push_back({ makeSlotFrame(number, text), 200 });
    }
    frames.back().pauseAfter += 50;
    frames.push_back({ "AD66887788CCDD00BD", 200 });
    frames.push_back({ std::string(COMMIT_FRAME), 200 + 100 });
    frames.push_back({ std::string(END_FRAME), 0 });
    test::MessageBoxAnswerer boxes;
    QTest::mouseClick(ui().writeData, Qt::LeftButton);
    expectFrames(frames);
    EXPECT_EQ(boxes.seen().size(), 2u);
}

} // namespace
