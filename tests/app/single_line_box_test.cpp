// The window's single-line boxes keep no line break and no length limit,
// whatever is pasted into them.

#include "app/main_window.h"
#include "app/single_line_box.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "model/slot_table.h"
#include "support/loaded.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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
        PasteCase { "port_box_keeps_case", false, "", QStringLiteral("com\n3"), "com 3", 5 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SingleLineBox, TakesTextOfAnyLength)
{
    CommandBox box;
    const QString long40k(40000, QLatin1Char('A'));
    QApplication::clipboard()->setText(long40k);
    box.paste();
    EXPECT_EQ(box.text().size(), 40000);
}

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

} // namespace
