// The window's single-line boxes keep no line break, whatever is pasted
// into them, and no more text than the configuration file gives back, said
// when cut. Command boxes turn a-z into capitals as they come in, and
// nothing else.

#include "app/main_window.h"
#include "app/single_line_box.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "model/gbk.h"
#include "model/gbk_text.h"
#include "model/slot_table.h"
#include "support/gbk.h"
#include "support/loaded.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

struct PasteCase {
    const char *name;
    bool commandBox;
    const char *before; // the box's text, the cursor at its end
    QString pasted;
    const char *expected;
    int cursor; // where the cursor stands afterwards
};

class PasteTest : public ::testing::TestWithParam<PasteCase> { };

TEST_P(PasteTest, LineBreaksBecomeSpaces)
{
    const PasteCase &c = GetParam();
    std::unique_ptr<SingleLineBox> box
        = c.commandBox ? std::make_unique<CommandBox>() : std::make_unique<SingleLineBox>();
    box->setText(QString::fromUtf8(c.before));
    box->setCursorPosition(int(box->text().size()));
    QApplication::clipboard()->setText(c.pasted);
    box->paste();
    EXPECT_EQ(box->text(), QString::fromUtf8(c.expected));
    EXPECT_EQ(box->cursorPosition(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteTest,
    ::testing::Values(PasteCase { "lf", true, "", QStringLiteral("01 02\n03 04"), "01 02 03 04", 11 },
        PasteCase {
            "crlf_is_one_space", true, "AD ", QStringLiteral("01 02\r\n03 04\r\n"), "AD 01 02 03 04 ", 15 },
        PasteCase { "lone_cr", false, "1", QStringLiteral("\r2"), "1 2", 3 },
        PasteCase { "lower_case_too", true, "", QStringLiteral("ad\nbd"), "AD BD", 5 },
        PasteCase { "port_box_keeps_case", false, "", QStringLiteral("com\n3"), "com 3", 5 },
        PasteCase { "text_before_keeps_its_case", true, "ab", QStringLiteral("cd"), "abCD", 4 },
        PasteCase { "only_a_to_z", true, "", QStringLiteral("āｂé x"), "āｂé X", 5 }),
    [](const auto &info) { return std::string(info.param.name); });

void type(QLineEdit &box, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &release);
}

// What comes in lands where the cursor was, and only it is converted: a
// letter repeated around the cursor, a selection replaced, a restored one.
TEST(CommandBox, ConvertsOnlyWhatComesIn)
{
    CommandBox box;
    box.setText(QStringLiteral("ab"));
    box.setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("b"));
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("aBb"));
    EXPECT_EQ(box.cursorPosition(), 2);

    box.setText(QStringLiteral("ab12"));
    box.setSelection(2, 2);
    QApplication::clipboard()->setText(QStringLiteral("cd"));
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("abCD"));

    // Undo brings back what was deleted as it was.
    box.setText(QStringLiteral("ab12"));
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_TRUE(box.text().isEmpty());
    QTest::keySequence(&box, QKeySequence::Undo);
    EXPECT_EQ(box.text(), QStringLiteral("ab12"));
}

// Every code of code page 936, pasted, typed, and already in the box while a
// letter is typed: only a-z become capitals, and what is saved is the code.
TEST(CommandBox, KeepsEveryCodePage936Code)
{
    CommandBox box;
    std::vector<std::string> codes;
    for (int byte = 0x20; byte <= 0x7E; ++byte)
        codes.emplace_back(1, char(byte));
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                codes.push_back({ char(lead), char(trail) });
        }
    }
    std::string changed; // the codes that did not come out as expected
    for (const std::string &code : codes) {
        const QString text = QString::fromStdU16String(gbk::decode(code));
        if (text == QString(QChar::ReplacementCharacter))
            continue;
        std::string capital = code;
        if (code.size() == 1 && code[0] >= 'a' && code[0] <= 'z')
            capital[0] = char(code[0] - 'a' + 'A');
        box.clear();
        box.insert(text); // as a paste puts it in
        bool same = toGbkString(box.text()) == capital;
        if (text.at(0).isPrint()) {
            box.clear();
            type(box, text);
            same = same && toGbkString(box.text()) == capital;
        }
        box.setText(text);
        box.end(false);
        type(box, QStringLiteral("a"));
        same = same && toGbkString(box.text()) == code + "A";
        if (!same)
            changed += test::utf8FromGbk(code) + " ";
    }
    EXPECT_EQ(changed, "");
}

// A box takes what the configuration file can give back whole, however much
// is pasted; a cut is said in the status-bar field.
struct CutCase {
    const char *name;
    bool commandBox;
    int length;
    bool cut;
};

class LongPasteTest : public ::testing::TestWithParam<CutCase> { };

TEST_P(LongPasteTest, KeepsWhatTheFileKeepsAndSaysSo)
{
    const CutCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int kept = std::min(c.length, SingleLineBox::kMaxLength);
    {
        MainWindow window(MainWindowOptions { dir.path(), [](int) { return QString(); } });
        QLineEdit *box = c.commandBox ? window.commandBox(*slotByNumber(1)) : window.controls().portNumber;
        box->clear();
        QApplication::clipboard()->setText(QString(c.length, QLatin1Char('a')));
        box->paste();
        const QChar letter = c.commandBox ? QLatin1Char('A') : QLatin1Char('a');
        EXPECT_EQ(box->text(), QString(kept, letter));
        EXPECT_EQ(window.portFieldText().startsWith(QStringLiteral("文字过长")), c.cut)
            << window.portFieldText().toStdString();
    } // closing saves the automatic file
    const QString file = automaticConfigPath(QDir::toNativeSeparators(dir.path()));
    const Configuration saved = test::loadedValues(std::filesystem::path(file.toStdU16String()));
    EXPECT_EQ((c.commandBox ? saved.commands[*slotByNumber(1)] : saved.portNumber).size(), std::size_t(kept));
}

INSTANTIATE_TEST_SUITE_P(Cases, LongPasteTest,
    ::testing::Values(CutCase { "ten_megabytes", true, 10'000'000, true },
        CutCase { "ten_megabytes_port_box", false, 10'000'000, true },
        CutCase { "exactly_full", true, SingleLineBox::kMaxLength, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SingleLineBox, APastedCommandIsSavedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        MainWindow window(MainWindowOptions { dir.path(), [](int) { return QString(); } });
        QLineEdit *handshake = window.commandBox(SlotTable::handshake());
        QApplication::clipboard()->setText(QStringLiteral("01 02\r\n03 04"));
        handshake->paste();
        EXPECT_EQ(window.commandText(SlotTable::handshake()), QByteArray("01 02 03 04"));
    } // closing saves the automatic file
    const QString file = automaticConfigPath(QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(
        test::loadedValues(std::filesystem::path(file.toStdU16String())).commands[SlotTable::handshake()],
        "01 02 03 04");
}

// Loaded text keeps its case when a character is typed after it.
TEST(SingleLineBox, TypingKeepsTheLoadedText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = automaticConfigPath(QDir::toNativeSeparators(dir.path()));
    const std::filesystem::path path(file.toStdU16String());
    Configuration values;
    values.commands[*slotByNumber(1)] = "ab12";
    ASSERT_TRUE(saveConfiguration(path, values));
    {
        MainWindow window(MainWindowOptions { dir.path(), [](int) { return QString(); } });
        QLineEdit *box = window.commandBox(*slotByNumber(1));
        box->end(false);
        QTest::keyClick(box, Qt::Key_3);
        EXPECT_EQ(box->text(), QStringLiteral("ab123"));
    }
    EXPECT_EQ(test::loadedValues(path).commands[*slotByNumber(1)], "ab123");
}

} // namespace
