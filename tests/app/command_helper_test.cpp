// The command helper on the window's command boxes: F2 and the context menu
// open it on a box, what is typed shows as the box's hex text, a checksum is
// appended, OK writes the box and Cancel leaves it; and the boxes' own hint.

#include "app/command_helper_dialog.h"
#include "app/main_window.h"
#include "app/single_line_box.h"
#include "app/tab_control.h"
#include "app/translations.h"
#include "model/command_notation_text.h"
#include "model/slot_table.h"
#include "protocol/controller_operations.h"
#include "support/modal.h"
#include "support/notation_cases.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

// Failures show texts as text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace velmora;
using velmora::test::NotationCase;
using velmora::test::part;

namespace {

// Waits until the dialog has the keyboard, as it has for a user; closes it
// where it never gets it, so that the test ends.
bool activated(QWidget *dialog)
{
    // QWindow::isActive() holds for a dialog as soon as its parent window
    // is active; the keyboard goes to the application's active window.
    if (test::waitFor([dialog] { return QApplication::activeWindow() == dialog; }))
        return true;
    ADD_FAILURE() << "the dialog never became active";
    dialog->close();
    return false;
}

QPushButton *okButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// The hex text the dialog offers: the typed bytes and, apart, the checksum.
QString shownHex(QWidget *dialog)
{
    QString hex = part<QLabel>(dialog, "十六进制结果")->text();
    auto *checksum = part<QLabel>(dialog, "校验结果");
    if (!checksum->isHidden())
        hex += QLatin1Char(' ') + checksum->text().remove(QStringLiteral("＋ "));
    return hex;
}

void chooseChecksum(QWidget *dialog, ChecksumKind kind, int from = 1, int to = 0)
{
    auto *combo = part<QComboBox>(dialog, "校验算法");
    combo->setCurrentIndex(combo->findData(int(kind)));
    part<QSpinBox>(dialog, "校验起始")->setValue(from);
    part<QSpinBox>(dialog, "校验结束")->setValue(to);
}

// Picks the entry starting with `prefix` from the next context menu, by
// keyboard, as a user would.
void chooseFromNextMenu(const QString &prefix, const std::shared_ptr<QStringList> &seen)
{
    auto *poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && !deadline->hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (!menu)
            return;
        QAction *wanted = nullptr;
        for (QAction *action : menu->actions()) {
            seen->append(action->text());
            if (!wanted && action->text().startsWith(prefix))
                wanted = action;
        }
        if (!wanted) {
            menu->close();
            return;
        }
        menu->setActiveAction(wanted);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start(5);
}

class CommandHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(installQtTranslations()); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window
            = std::make_unique<MainWindow>(MainWindowOptions { m_dir.path(), [](int) { return QString(); } });
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // The projector's power-on box, on its page, focused.
    CommandBox *projectorOn()
    {
        auto *box = qobject_cast<CommandBox *>(m_window->commandBox(*slotByNumber(17)));
        EXPECT_NE(box, nullptr);
        m_window->controls().tabs->setCurrentIndex(0);
        box->setFocus();
        return box;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(CommandHelperTest, F2OpensOnTheBoxAndOkWritesWhatIsTyped)
{
    CommandBox *box = projectorOn();
    box->setText(QStringLiteral("50 57 52 20 4F 4E 0D"));
    bool acted = false;
    test::onNextModal([&](QWidget *dialog) {
        acted = true;
        if (!activated(dialog))
            return;
        EXPECT_NE(qobject_cast<CommandHelperDialog *>(dialog), nullptr);
        EXPECT_EQ(dialog->parentWidget(), m_window.get());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("命令助手 - 投影机 电源开"));
        auto *input = part<QLineEdit>(dialog, "输入");
        // The box's bytes in mixed notation, focused and selected.
        EXPECT_TRUE(part<QRadioButton>(dialog, "混合输入")->isChecked());
        EXPECT_EQ(input->text(), QStringLiteral("PWR ON<CR>"));
        EXPECT_EQ(QApplication::focusWidget(), input);
        EXPECT_EQ(input->selectedText(), input->text());
        EXPECT_EQ(okButton(dialog)->text(), QStringLiteral("确定"));
        // Typing replaces it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("PWON<cr>"));
        EXPECT_EQ(shownHex(dialog), QStringLiteral("50 57 4F 4E 0D"));
        EXPECT_EQ(part<QLabel>(dialog, "字节数")->text(), QStringLiteral("5 / 20 字节"));
        EXPECT_EQ(part<QLabel>(dialog, "ASCII结果")->text(), QStringLiteral("PWON<CR>"));
        okButton(dialog)->click();
    });
    QTest::keyClick(box, Qt::Key_F2);
    ASSERT_TRUE(acted);
    EXPECT_EQ(box->text(), QStringLiteral("50 57 4F 4E 0D"));
    EXPECT_EQ(m_window->commandText(*slotByNumber(17)), QByteArray("50 57 4F 4E 0D"));
    // Written as typing writes: one undo brings the old text back.
    box->undo();
    EXPECT_EQ(box->text(), QStringLiteral("50 57 52 20 4F 4E 0D"));
}

TEST_F(CommandHelperTest, ContextMenuOpensItAndAChecksumIsAppended)
{
    CommandBox *box = projectorOn();
    box->setText(QStringLiteral("01"));
    const auto menuTexts = std::make_shared<QStringList>();
    chooseFromNextMenu(QStringLiteral("命令助手"), menuTexts);
    bool acted = false;
    test::onNextModal([&](QWidget *dialog) {
        acted = true;
        if (!activated(dialog))
            return;
        part<QRadioButton>(dialog, "十六进制输入")->click();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20 81 01 60 01 00"));
        chooseChecksum(dialog, ChecksumKind::Sum8);
        // The appended byte stands apart from the typed ones.
        EXPECT_EQ(part<QLabel>(dialog, "十六进制结果")->text(), QStringLiteral("20 81 01 60 01 00"));
        EXPECT_EQ(part<QLabel>(dialog, "校验结果")->text(), QStringLiteral("＋ 03"));
        EXPECT_EQ(part<QLabel>(dialog, "字节数")->text(), QStringLiteral("7 / 20 字节"));
        okButton(dialog)->click();
    });
    const QPoint at = box->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);
    ASSERT_TRUE(acted) << menuTexts->join(QLatin1Char('|')).toStdString();
    // The helper heads Qt's own (Chinese) edit menu, apart from it; the
    // device library's items for the box's group close it.
    const std::unique_ptr<QMenu> standardMenu(box->createStandardContextMenu());
    QStringList standard;
    for (const QAction *action : standardMenu->actions())
        standard << action->text();
    EXPECT_EQ(*menuTexts,
        QStringList({ QStringLiteral("命令助手…\tF2"), QString() }) + standard
            + QStringList({ QString(), QStringLiteral("从设备库载入…"), QStringLiteral("存入设备库…") }));
    EXPECT_EQ(box->text(), QStringLiteral("20 81 01 60 01 00 03"));
}

TEST_F(CommandHelperTest, CancelLeavesTheBox)
{
    CommandBox *box = projectorOn();
    box->setText(QStringLiteral("AB C"));
    bool acted = false;
    test::onNextModal([&](QWidget *dialog) {
        acted = true;
        if (!activated(dialog))
            return;
        // It opens on the lone digit in hex mode; the digit settled, OK
        // would be offered.
        EXPECT_TRUE(part<QRadioButton>(dialog, "十六进制输入")->isChecked());
        EXPECT_FALSE(okButton(dialog)->isEnabled());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab cd"));
        EXPECT_TRUE(okButton(dialog)->isEnabled());
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QTest::keyClick(box, Qt::Key_F2);
    ASSERT_TRUE(acted);
    EXPECT_EQ(box->text(), QStringLiteral("AB C"));
    EXPECT_FALSE(box->isUndoAvailable());
}

// Ending the program closes every window, the dialog with the rest; the
// box is left as it was.
TEST_F(CommandHelperTest, ClosingEveryWindowUnderTheDialog)
{
    CommandBox *box = projectorOn();
    box->setText(QStringLiteral("01 02"));
    bool acted = false;
    test::onNextModal([&](QWidget *dialog) {
        acted = true;
        if (!activated(dialog))
            return;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("PWR ON<CR>"));
        QApplication::closeAllWindows();
    });
    QTest::keyClick(box, Qt::Key_F2);
    ASSERT_TRUE(acted);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("01 02"));
}

// A dialog per row of the shared table: it offers exactly what the core
// reads, and names the first fault of what it refuses.
class HelperTable : public ::testing::TestWithParam<NotationCase> { };

TEST_P(HelperTable, OffersWhatTheCoreReads)
{
    const NotationCase &c = GetParam();
    CommandHelperDialog dialog({}, {});
    part<QRadioButton>(&dialog, c.notation == InputNotation::Hex ? "十六进制输入" : "混合输入")->click();
    if (c.checksum)
        chooseChecksum(&dialog, c.checksum->kind, int(c.checksum->first), int(c.checksum->last));
    const QString input = QString::fromStdU16String(c.input);
    part<QLineEdit>(&dialog, "输入")->setText(input);

    const auto *problems = part<QLabel>(&dialog, "错误");
    EXPECT_EQ(okButton(&dialog)->isEnabled(), c.hex != nullptr);
    // A test send sends what would be accepted, and only something.
    EXPECT_EQ(part<QPushButton>(&dialog, "试发按钮")->isEnabled(), c.hex != nullptr && *c.hex != '\0');
    if (c.hex) {
        EXPECT_EQ(shownHex(&dialog).trimmed(), QString::fromLatin1(c.hex));
        EXPECT_EQ(dialog.hexText(), QString::fromLatin1(c.hex));
        EXPECT_TRUE(problems->isHidden());
    } else {
        const CommandBuild build = buildCommand(c.input, c.notation, c.checksum);
        EXPECT_FALSE(problems->isHidden());
        EXPECT_TRUE(problems->text().contains(
            describeNotationError(build.errors.front(), input, build).toHtmlEscaped()))
            << problems->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HelperTable, ::testing::ValuesIn(velmora::test::notationCases()),
    [](const auto &info) { return std::string(info.param.name); });

// What the helper opens with, for what a box may hold.
struct OpenCase {
    const char *name;
    QString box;
    bool hexMode;
    QString input;
    bool offered; // OK usable at once
};

class HelperOpens : public ::testing::TestWithParam<OpenCase> { };

TEST_P(HelperOpens, WithTheBoxText)
{
    const OpenCase &c = GetParam();
    CommandHelperDialog dialog(c.box, {});
    EXPECT_EQ(part<QRadioButton>(&dialog, "十六进制输入")->isChecked(), c.hexMode);
    EXPECT_EQ(part<QLineEdit>(&dialog, "输入")->text(), c.input);
    EXPECT_EQ(okButton(&dialog)->isEnabled(), c.offered);
    if (!c.hexMode && !c.box.isEmpty()) {
        // Bytes that read whole are written in the input as the reading
        // below writes them, and give the box's bytes back unchanged.
        EXPECT_EQ(part<QLabel>(&dialog, "ASCII结果")->text(), c.input);
        EXPECT_EQ(dialog.hexText(), fromAscii(formatHexText(inspectCommandText(c.box.toStdString()).bytes)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HelperOpens,
    ::testing::Values(OpenCase { "empty", QString(), false, QString(), true },
        OpenCase { "framed", QStringLiteral("02 50 4F 4E 03"), false, QStringLiteral("<STX>PON<ETX>"), true },
        OpenCase { "pwr_off_cr", QStringLiteral("50 57 52 20 4F 46 46 0D"), false,
            QStringLiteral("PWR OFF<CR>"), true },
        OpenCase { "backslash_and_name_text", QStringLiteral("5C3C43523E"), false,
            QStringLiteral("\\\\\\x3CCR>"), true },
        // No name for a byte above 7F, nor for a space: escaped and itself.
        OpenCase { "high_byte_del_space", QStringLiteral("A9 7F 20 00"), false,
            QStringLiteral("\\xA9<DEL> <NUL>"), true },
        // A lone last digit is shown as typed, refused until it is settled.
        OpenCase { "odd_digits", QStringLiteral("AB C"), true, QStringLiteral("AB C"), false },
        // Lower case from a file: a write refuses it, the helper reads it.
        OpenCase { "lower_case", QStringLiteral("ad 66"), true, QStringLiteral("ad 66"), true },
        OpenCase { "not_hex", QStringLiteral("PWR"), true, QStringLiteral("PWR"), false },
        OpenCase { "too_long", QString(42, QLatin1Char('7')), true, QString(42, QLatin1Char('7')), false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HelperMode, SwitchingReadsTheSameTextTheOtherWay)
{
    CommandHelperDialog dialog({}, {});
    part<QLineEdit>(&dialog, "输入")->setText(QStringLiteral("0D"));
    EXPECT_EQ(dialog.hexText(), QStringLiteral("30 44"));
    part<QRadioButton>(&dialog, "十六进制输入")->click();
    EXPECT_EQ(part<QLineEdit>(&dialog, "输入")->text(), QStringLiteral("0D"));
    EXPECT_EQ(dialog.hexText(), QStringLiteral("0D"));
}

// Faults come and go with the digits typed, and a list of them can be long;
// the dialog keeps its size, and the faults wrap within it.
TEST(HelperSize, StaysAsFaultsComeAndGo)
{
    CommandHelperDialog dialog(QStringLiteral("01"), {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.size();
    auto *input = part<QLineEdit>(&dialog, "输入");
    auto *problems = part<QLabel>(&dialog, "错误");
    const QString inputs[] = {
        QStringLiteral("PWR 开机"),
        QStringLiteral("A\\tB 中 <CRR> \\q 开 \\x4 😀 机 <XYZ> 文 \\"),
        QString(30, QLatin1Char('A')),
        QStringLiteral("PWR ON<CR>"),
    };
    for (const QString &text : inputs) {
        input->setText(text);
        QApplication::sendPostedEvents();
        EXPECT_EQ(dialog.size(), size) << text.toStdString();
        if (!problems->isHidden()) {
            EXPECT_LE(problems->width(), dialog.width()) << text.toStdString();
        }
    }
    // A text longer than a command shows the bytes a command can hold.
    input->setText(QString(30, QLatin1Char('A')));
    EXPECT_EQ(part<QLabel>(&dialog, "十六进制结果")->text(),
        QStringLiteral("41 ").repeated(19) + QStringLiteral("41 …"));
    EXPECT_EQ(part<QLabel>(&dialog, "字节数")->text(), QStringLiteral("30 / 20 字节"));
    part<QRadioButton>(&dialog, "十六进制输入")->click();
    for (const QString &text : { QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("AB C") }) {
        input->setText(text);
        QApplication::sendPostedEvents();
        EXPECT_EQ(dialog.size(), size) << text.toStdString();
    }
}

// A range the user chose stays as chosen when the input changes, but one
// chosen for an input of another length says so; the whole-input range
// follows any input without a word.
TEST(HelperChecksumRange, ARangeChosenForAnotherInputIsSaidToBeKept)
{
    CommandHelperDialog dialog({}, {});
    part<QRadioButton>(&dialog, "十六进制输入")->click();
    auto *input = part<QLineEdit>(&dialog, "输入");
    auto *note = part<QLabel>(&dialog, "校验范围提示");
    input->setText(QStringLiteral("02 50 4F 4E 03"));
    chooseChecksum(&dialog, ChecksumKind::Sum8, 2, 4);
    EXPECT_EQ(shownHex(&dialog), QStringLiteral("02 50 4F 4E 03 ED"));
    EXPECT_TRUE(note->isHidden());

    input->setText(QStringLiteral("02 50 4F 46 46 03"));
    EXPECT_EQ(shownHex(&dialog), QStringLiteral("02 50 4F 46 46 03 E5"));
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains(QStringLiteral("设定时输入为 5 字节，现在为 6 字节")))
        << note->text().toStdString();
    // Set again for this input: meant for it.
    part<QSpinBox>(&dialog, "校验结束")->setValue(5);
    EXPECT_TRUE(note->isHidden());
    // Another input of the same length keeps the positions.
    input->setText(QStringLiteral("02 50 4F 46 46 0D"));
    EXPECT_TRUE(note->isHidden());

    // The whole input, and a range chosen before there was any input.
    chooseChecksum(&dialog, ChecksumKind::Sum8, 1, 0);
    input->setText(QStringLiteral("01"));
    EXPECT_TRUE(note->isHidden());
    input->clear();
    chooseChecksum(&dialog, ChecksumKind::Xor8, 2, 3);
    input->setText(QStringLiteral("01 02 03 04"));
    EXPECT_TRUE(note->isHidden());
}

// The test send names the port's device beside its number; a long name
// gives way in the middle, where device paths differ least, keeps the
// remark on the window's own port whole, and is whole in the tooltip.
TEST(TestSendDevice, ALongNameGivesWayInTheMiddle)
{
    const QString path
        = QStringLiteral("/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D_")
        + QStringLiteral("0123456789ABCDEF").repeated(4) + QStringLiteral("-if00-port0");
    for (const bool controllers : { false, true }) {
        TestSendPorts ports;
        ports.resolver = [path](int) { return path; };
        if (controllers)
            ports.controllerDevice = [path] { return path; };
        CommandHelperDialog dialog({}, {}, ports);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto *device = part<QLabel>(&dialog, "试发设备");
        const QString remark = controllers ? QStringLiteral("（窗口的控制器端口）") : QString();
        EXPECT_EQ(device->toolTip(), path + remark);
        const QString shown = device->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/dev/"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("port0") + remark)) << shown.toStdString();
        EXPECT_LE(device->fontMetrics().horizontalAdvance(shown), device->contentsRect().width());
    }
}

// The one mark a command box shows (its name and tooltip); empty: none.
std::pair<QString, QString> shownMark(const CommandBox *box)
{
    std::pair<QString, QString> shown;
    for (QAction *action : box->actions()) {
        if (!action->objectName().endsWith(QStringLiteral("提示")))
            continue;
        EXPECT_TRUE(shown.first.isEmpty()) << "two marks: " << shown.first.toStdString();
        shown = { action->objectName(), action->toolTip() };
    }
    return shown;
}

// The boxes' hint: bytes and reading on hover, the mark's reason in it.
TEST_F(CommandHelperTest, BoxHint)
{
    CommandBox *box = projectorOn();
    box->setText(QStringLiteral("02 50 4F 4E 03"));
    EXPECT_TRUE(box->hint().contains(QStringLiteral("字节（5）：02 50 4F 4E 03")));
    EXPECT_TRUE(box->hint().contains(QStringLiteral("ASCII：&lt;STX&gt;PON&lt;ETX&gt;")));
    box->setText(QStringLiteral("AB C"));
    EXPECT_TRUE(box->hint().contains(QStringLiteral("最后一位会补 0，作为 C0 发送")));
    box->setText(QStringLiteral("12 G4"));
    EXPECT_TRUE(box->hint().contains(shownMark(box).second.toHtmlEscaped()));
    box->clear();
    EXPECT_TRUE(box->hint().contains(QStringLiteral("空")));

    // Hovering shows it.
    box->setText(QStringLiteral("0D"));
    QHelpEvent hover(QEvent::ToolTip, box->rect().center(), box->mapToGlobal(box->rect().center()));
    QApplication::sendEvent(box, &hover);
    ASSERT_TRUE(test::waitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), box->hint());
    QToolTip::hideText();
}

struct MarkCase {
    const char *name;
    int slot;
    QString text;
    const char *mark; // the mark's name; empty: none
    const char *reason; // what its tooltip begins with
};

class BoxMark : public CommandHelperTest, public ::testing::WithParamInterface<MarkCase> { };

// A box is marked exactly where 写入数据 would refuse its text (judged by
// the write's own check) or send other bytes than it reads; the mark sits
// inside the box, which keeps its place.
TEST_P(BoxMark, StandsWhereTheWriteWouldObject)
{
    const MarkCase &c = GetParam();
    const CommandSlot &slot = *slotByNumber(c.slot);
    auto *box = qobject_cast<CommandBox *>(m_window->commandBox(slot));
    ASSERT_NE(box, nullptr);
    const QRect place = box->geometry();
    box->setText(QStringLiteral("01"));
    box->setText(c.text);
    const auto [name, reason] = shownMark(box);
    EXPECT_EQ(name, QString::fromUtf8(c.mark));
    if (*c.mark) {
        EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
    SlotTexts texts;
    texts[slot] = m_window->commandText(slot).toStdString();
    EXPECT_EQ(!checkSlotTexts(texts).ok(), name == QStringLiteral("写入拒绝提示"));
    EXPECT_EQ(box->geometry(), place);
    // A text the write takes again leaves no mark behind.
    box->setText(QStringLiteral("AB CD"));
    EXPECT_TRUE(shownMark(box).first.isEmpty());
}

const QString k40Digits = QStringLiteral("0102030405060708090A0B0C0D0E0F1011121314");

INSTANTIATE_TEST_SUITE_P(Cases, BoxMark,
    ::testing::Values(MarkCase { "sound", 17, QStringLiteral("02 50 4F 4E 03"), "", "" },
        MarkCase { "empty", 17, QString(), "", "" },
        MarkCase { "spaces_only", 17, QStringLiteral("   "), "", "" },
        MarkCase { "odd_digits", 17, QStringLiteral("AB C"), "奇数位提示", "十六进制数字有 3 个（奇数）" },
        MarkCase { "not_hex", 17, QStringLiteral("12 G4"), "写入拒绝提示", "非法" },
        MarkCase { "lower_case_from_a_file", 1, QStringLiteral("ad 66"), "写入拒绝提示", "非法" },
        MarkCase { "full_width_letter", 30, QStringLiteral("ＡＢ"), "写入拒绝提示", "非法" },
        MarkCase { "twenty_bytes", 17, k40Digits, "", "" },
        MarkCase {
            "twenty_bytes_and_a_digit", 78, k40Digits + QStringLiteral(" 1"), "写入拒绝提示", "数据超长" },
        MarkCase { "too_long_and_not_hex", 17, k40Digits + QStringLiteral("G"), "写入拒绝提示", "数据超长" },
        // The handshake box is sent as it stands, never refused.
        MarkCase { "handshake_not_hex", kHandshakeSlotNumber, QStringLiteral("12 G4"), "不检查提示", "非法" },
        MarkCase { "handshake_too_long", kHandshakeSlotNumber, k40Digits + QStringLiteral("15"), "不检查提示",
            "数据超长" },
        MarkCase {
            "handshake_odd", kHandshakeSlotNumber, QStringLiteral("ABC"), "奇数位提示", "十六进制数字" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
