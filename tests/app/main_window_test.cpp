/*
 * Drives the main window end to end inside a temporary folder that holds its automatic
 * configuration file. Each test builds a MainWindow through open(), works its controls with QTest
 * or answers its modal dialogs through test::onNextModal, then calls close() to destroy it, which
 * writes the automatic file. Files are prepared with saveConfiguration or raw bytes and checked
 * through test::loadedValues or readFile, so both the parsed values and the exact bytes can be
 * compared. Parameterised suites cover opening files of several kinds and an automatic file that
 * holds something other than a configuration.
 */
#include "app/feedback_box.h"
#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/operation_front_end.h"
#include "app/tab_control.h"
#include "config/configuration.h"
#include "config/profile.h"
#include "model/slot_table.h"
#include "protocol/controller_session.h"
#include "support/gbk.h"
#include "support/loaded.h"
#include "support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace velmora;
using velmora::test::gbk;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal here; tests that need the difference check QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Goes through UTF-16 so that any non-ASCII characters in the temporary folder's path reach
// std::filesystem unchanged rather than through a narrow local encoding.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

class MainWindowTest : public ::testing::Test {
protected:
    // Every helper builds its paths inside m_dir, so a folder that failed to be created must stop
    // the test before anything is written.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The default resolver gives an empty device path for every port number;
    // MissingPortGivesTheClosedDisplay passes its own resolver instead.
    MainWindow &open(PortResolver resolver = [](int) { return QString(); })
    {
        // The folder goes in with native separators, the same form automaticFile() and path()
        // produce, so their strings can be compared directly with the window's title and
        // configPath().
        m_window = std::make_unique<MainWindow>(
            MainWindowOptions { QDir::toNativeSeparators(m_dir.path()), std::move(resolver) });
        return *m_window;
    }
    // Destroying the window is what writes the automatic file, so tests call this before reading
    // that file.
    void close() { m_window.reset(); }

    QString automaticFile() const { return automaticConfigPath(QDir::toNativeSeparators(m_dir.path())); }
    QString path(const char *name) const
    {
        return QDir::toNativeSeparators(m_dir.filePath(QString::fromUtf8(name)));
    }
    const WindowControls &ui() const { return m_window->controls(); }

    // m_window is declared after m_dir and so is destroyed first: a window a test leaves open
    // still writes its file before the folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, StateAfterFirstStart)
{
    MainWindow &window = open();
    EXPECT_EQ(window.controls().tabs->currentIndex(), 2);
    EXPECT_EQ(window.statusText(), QStringLiteral("状态：串口未打开..."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora_V1.02") + automaticFile());
    EXPECT_EQ(window.fileCommands().configPath(), automaticFile());
    EXPECT_TRUE(window.controls().feedback->text().isEmpty());
    // With no session open every device button is disabled, while opening a file stays available.
    for (QPushButton *button : ui().deviceButtons())
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(window.controls().openFile->isEnabled());
    EXPECT_EQ(window.controls().start->text(), QStringLiteral("启动"));
    EXPECT_FALSE(window.session().isOpen());
    // No file yet: port 1 at 9600, as the instructions page says; every
    // command box is empty.
    EXPECT_EQ(ui().portNumber->text(), QStringLiteral("1"));
    EXPECT_EQ(ui().baudRate->text(), QStringLiteral("9600"));
    for (const CommandSlot &slot : SlotTable::all())
        EXPECT_TRUE(window.commandText(slot).isEmpty()) << slot.number;
    // Nothing is written at start; the automatic file appears only when the window closes.
    EXPECT_FALSE(QFile::exists(automaticFile()));

    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.controls().replyBuffer->isVisible());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes, together with the missing maximise hint, fix the window's
    // size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    close();
    // The close writes the automatic file with all 81 entries.
    ASSERT_TRUE(QFile::exists(automaticFile()));
    const QByteArray content = readFile(automaticFile());
    // The counts pin the layout the close writes: five section headers that follow a CRLF line
    // end, and 81 '=' signs, one per saved entry, since every default value is empty.
    EXPECT_EQ(content.count("\r\n["), 5);
    EXPECT_EQ(content.count("="), 81);
}

// A file that is there is loaded as it is: its empty port and rate stay
// empty, and the first-start values are not put in.
TEST_F(MainWindowTest, FileWithEmptyPortValuesStaysEmpty)
{
    Configuration values;
    values.commands[*slotByNumber(1)] = "01";
    // Only slot 1 is set, so the port number and rate are saved empty and the test shows they load
    // as empty.
    ASSERT_TRUE(saveConfiguration(fsPath(automaticFile()), values));
    open();
    EXPECT_TRUE(ui().portNumber->text().isEmpty());
    EXPECT_TRUE(ui().baudRate->text().isEmpty());
    EXPECT_EQ(m_window->commandText(*slotByNumber(1)), QByteArray("01"));
}

TEST_F(MainWindowTest, CommandBoxesTurnLettersIntoCapitals)
{
    MainWindow &window = open();
    window.show();
    window.controls().tabs->setCurrentIndex(0);
    QLineEdit *box = window.commandBox(*slotByNumber(1));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("ad66 x1"));
    EXPECT_EQ(box->text(), QStringLiteral("AD66 X1"));
    // Pasted text is capitalised too, so the conversion does not depend on key presses alone.
    QApplication::clipboard()->setText(QStringLiteral(" bd"));
    box->paste();
    EXPECT_EQ(box->text(), QStringLiteral("AD66 X1 BD"));
    EXPECT_EQ(box->font().pixelSize(), 10);
    // Other boxes take text as typed.
    QLineEdit *port = ui().portNumber;
    port->clear();
    QTest::keyClicks(port, QStringLiteral("com"));
    EXPECT_EQ(port->text(), QStringLiteral("com"));
}

TEST_F(MainWindowTest, LoadsAndSavesTheAutomaticFile)
{
    Configuration values;
    values.portNumber = "3";
    values.baudRate = "19200";
    values.commands[*slotByNumber(1)] = "AD 66";
    values.commands[*slotByNumber(54)] = gbk("0A0B"); // 功放 HDMI1
    values.commands[SlotTable::handshake()] = "abc"; // loaded as found
    ASSERT_TRUE(saveConfiguration(fsPath(automaticFile()), values));

    MainWindow &window = open();
    EXPECT_EQ(ui().portNumber->text(), QStringLiteral("3"));
    EXPECT_EQ(ui().baudRate->text(), QStringLiteral("19200"));
    EXPECT_EQ(window.commandText(*slotByNumber(1)), QByteArray("AD 66"));
    EXPECT_EQ(window.commandText(*slotByNumber(54)), QByteArray("0A0B"));
    // Slot 98 reads back the "abc" stored in SlotTable::handshake(), so the handshake slot carries
    // number 98.
    EXPECT_EQ(window.commandText(*slotByNumber(98)), QByteArray("abc"));
    EXPECT_FALSE(window.session().isOpen());

    // An edit after the load, then a close: the saved file holds the edit and keeps the loaded
    // values that were not touched.
    window.commandBox(*slotByNumber(2))->setText(QStringLiteral("FF"));
    close();
    const Configuration saved = test::loadedValues(fsPath(automaticFile()));
    EXPECT_EQ(saved.commands[*slotByNumber(2)], "FF");
    EXPECT_EQ(saved.commands[*slotByNumber(1)], "AD 66");
    EXPECT_EQ(saved.baudRate, "19200");
}

TEST_F(MainWindowTest, OpenEditCloseLeavesTheOpenedFileAlone)
{
    const QString other = path("client.mbqdx");
    Configuration values;
    values.portNumber = "2";
    values.baudRate = "9600";
    values.commands[*slotByNumber(9)] = "0102";
    ASSERT_TRUE(saveConfiguration(fsPath(other), values));
    const QByteArray before = readFile(other);

    MainWindow &window = open();
    // The handler must be armed before the click, because the click does not return until the
    // dialog it opens has been closed.
    test::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("通用对话框1"));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(other);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(window.controls().openFile, Qt::LeftButton);
    EXPECT_EQ(window.fileCommands().configPath(), other);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora_V1.02") + other);
    EXPECT_EQ(window.commandText(*slotByNumber(9)), QByteArray("0102"));
    EXPECT_EQ(ui().portNumber->text(), QStringLiteral("2"));

    window.commandBox(*slotByNumber(9))->setText(QStringLiteral("0103"));
    // Edits after opening another file go to the automatic file: the opened file stays byte for
    // byte as it was, while the automatic file gets slot 9's new value and the opened file's port.
    close();
    EXPECT_EQ(readFile(other), before);
    const Configuration saved = test::loadedValues(fsPath(automaticFile()));
    EXPECT_EQ(saved.commands[*slotByNumber(9)], "0103");
    EXPECT_EQ(saved.portNumber, "2");
}

TEST_F(MainWindowTest, CancelledOpenChangesNothing)
{
    MainWindow &window = open();
    const QString caption = window.windowTitle();
    // Rejecting the dialog must leave the title and the configuration path as they were.
    test::onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    QTest::mouseClick(window.controls().openFile, Qt::LeftButton);
    EXPECT_EQ(window.windowTitle(), caption);
    EXPECT_EQ(window.fileCommands().configPath(), automaticFile());
}

TEST_F(MainWindowTest, SaveAsAppendsTheExtensionAndKeepsTheName)
{
    MainWindow &window = open();
    window.commandBox(*slotByNumber(5))->setText(QStringLiteral("AB CD"));
    const QString typed = path("cinema");
    test::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectFile(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(window.controls().saveFileAs, Qt::LeftButton);
    // The name given to the dialog had no extension; the window adds ".mbqdx" and takes the result
    // as its new configuration path.
    const QString saved = typed + QStringLiteral(".mbqdx");
    EXPECT_EQ(window.fileCommands().configPath(), saved);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora_V1.02") + saved);
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(test::loadedValues(fsPath(saved)).commands[*slotByNumber(5)], "AB CD");

    // The next open starts with the file just saved.
    QString prefilled;
    test::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // The first selected file shows what the dialog was prefilled with; rejecting it keeps the
        // click from loading anything.
        prefilled = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    QTest::mouseClick(window.controls().openFile, Qt::LeftButton);
    // Converted because the dialog may report its path with '/' separators while saved uses native
    // ones.
    EXPECT_EQ(QDir::toNativeSeparators(prefilled), saved);
}

// 打开文件 on files of each kind: a configuration, even one of a single
// section, and an empty file load as they are; a file of another kind is
// refused with a message and changes nothing, nor does the close write its
// blanks over the automatic file.
struct OpenedFileCase {
    const char *name;
    std::string content;
    bool refused;
    // Empty for a refused file and for a file with no such entry; OneSection's single entry is the
    // one that lands in slot 67.
    const char *extension1; // slot 67 after the open
};

class OpenFileTest : public MainWindowTest, public ::testing::WithParamInterface<OpenedFileCase> { };

TEST_P(OpenFileTest, LoadsAConfigurationOnly)
{
    const OpenedFileCase &c = GetParam();
    Configuration values;
    values.portNumber = "3";
    values.commands[*slotByNumber(1)] = "AD 66";
    // Port 3 and slot 1 in the automatic file tell the outcomes apart: a refused open must still
    // show them, while an accepted file replaces every value and leaves them empty.
    ASSERT_TRUE(saveConfiguration(fsPath(automaticFile()), values));
    const QString chosen = path("chosen.mbqdx");
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.content.data(), qint64(c.content.size())), qint64(c.content.size()));
    }

    MainWindow &window = open();
    const QString caption = window.windowTitle();
    // Collects the message boxes shown between its creation and stop(), so the checks below see
    // only those raised by the open.
    test::MessageBoxAnswerer boxes;
    test::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(window.controls().openFile, Qt::LeftButton);
    boxes.stop();

    if (!c.refused) {
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora_V1.02") + chosen);
        // Values absent from the accepted file come up empty instead of being kept from the
        // automatic file.
        EXPECT_TRUE(ui().portNumber->text().isEmpty());
        EXPECT_TRUE(window.commandText(*slotByNumber(1)).isEmpty());
        EXPECT_EQ(window.commandText(*slotByNumber(67)), QByteArray(c.extension1));
        return;
    }
    ASSERT_EQ(boxes.seen().size(), 1U);
    EXPECT_EQ(boxes.seen().front().caption, QStringLiteral("信息："));
    EXPECT_EQ(boxes.seen().front().text,
        QStringLiteral("文件打开失败：") + chosen
            + QStringLiteral("\n不是配置文件：其中没有任何配置的小节。"));
    EXPECT_EQ(window.windowTitle(), caption);
    EXPECT_EQ(window.fileCommands().configPath(), automaticFile());
    EXPECT_EQ(ui().portNumber->text(), QStringLiteral("3"));
    EXPECT_EQ(window.commandText(*slotByNumber(1)), QByteArray("AD 66"));
    // The close still writes the values loaded at start, and the refused file itself is left with
    // the bytes the test wrote.
    close();
    EXPECT_EQ(test::loadedValues(fsPath(automaticFile())).commands[*slotByNumber(1)], "AD 66");
    EXPECT_EQ(readFile(chosen).toStdString(), c.content);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenFileTest,
    ::testing::Values(OpenedFileCase { "PasswordFile", "root:x:0:0:root:/root:/bin/bash\n", true, "" },
        OpenedFileCase { "KeysWithoutASection", gbk("端口号=5\r\n扩展1=0A\r\n"), true, "" },
        OpenedFileCase { "OneSection", gbk("[扩展]\r\n扩展1=0A\r\n"), false, "0A" },
        OpenedFileCase { "EmptyFile", "", false, "" }),
    [](const auto &info) { return std::string(info.param.name); });

// The automatic file holding something else: found at start, or put there
// while the window was open. Its content is kept beside it under a free
// name, never written over; an empty one is an empty configuration.
enum class Other { AtStart, DuringRun, EmptyAtStart };

class AutomaticOtherFileTest : public MainWindowTest, public ::testing::WithParamInterface<Other> { };

TEST_P(AutomaticOtherFileTest, IsKeptBesideIt)
{
    const Other when = GetParam();
    const QByteArray other
        = when == Other::EmptyAtStart ? QByteArray() : QByteArray("root:x:0:0::/root:/bin/sh\n");
    // A name already taken is passed over.
    const QString taken = automaticFile() + QStringLiteral(".1");
    // With ".1" already taken, the kept copy must go to the next free name, ".2".
    const QString kept = automaticFile() + QStringLiteral(".2");
    const auto write = [](const QString &name, const QByteArray &bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(taken, "taken"));
    // For DuringRun the automatic file does not exist at start; the other content is written while
    // the window is open.
    if (when != Other::DuringRun) {
        ASSERT_TRUE(write(automaticFile(), other));
    }

    MainWindow &window = open();
    test::MessageBoxAnswerer boxes;
    // Called directly so the start notice, if there is one, falls inside the answerer's recording.
    window.fileCommands().showStartNotice();
    boxes.stop();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora_V1.02") + automaticFile());
    if (when == Other::EmptyAtStart) {
        EXPECT_TRUE(boxes.seen().empty());
        // An empty automatic file is loaded as an empty configuration: no notice, no renamed copy,
        // and no first-start values put in.
        EXPECT_TRUE(window.portFieldText().isEmpty());
        EXPECT_TRUE(ui().portNumber->text().isEmpty());
        EXPECT_FALSE(QFile::exists(kept));
        return;
    }
    if (when == Other::AtStart) {
        ASSERT_EQ(boxes.seen().size(), 1U);
        EXPECT_EQ(boxes.seen().front().caption, QStringLiteral("信息："));
        EXPECT_EQ(boxes.seen().front().text,
            automaticFile() + QStringLiteral(" 不是配置文件：其中没有任何配置的小节。\n原文件已改名为 ")
                + kept + QStringLiteral(" 保留。"));
        // The port field text carries the same notice of where the original content went.
        EXPECT_EQ(
            window.portFieldText(), QStringLiteral("原配置文件已改名为 ") + kept + QStringLiteral(" 保留"));
        EXPECT_EQ(readFile(kept), other);
        // The start of a first run.
        EXPECT_EQ(ui().portNumber->text(), QStringLiteral("1"));
        EXPECT_EQ(ui().baudRate->text(), QStringLiteral("9600"));
    } else {
        EXPECT_TRUE(boxes.seen().empty());
        // Written while the window is open, so no notice is shown; the close below must still move
        // this content aside rather than write over it.
        ASSERT_TRUE(write(automaticFile(), other));
    }
    window.commandBox(*slotByNumber(1))->setText(QStringLiteral("0A"));
    close();
    // In both cases the other content ends at ".2", ".1" keeps its own bytes, and the automatic
    // file holds the window's values, including the new slot 1.
    EXPECT_EQ(readFile(kept), other);
    EXPECT_EQ(readFile(taken), QByteArray("taken"));
    EXPECT_EQ(test::loadedValues(fsPath(automaticFile())).commands[*slotByNumber(1)], "0A");
}

// Gives each case a readable test name; the final return covers a value outside the three
// enumerators.
std::string otherName(const ::testing::TestParamInfo<Other> &info)
{
    switch (info.param) {
    case Other::AtStart: return "AtStart";
    case Other::DuringRun: return "DuringRun";
    case Other::EmptyAtStart: return "EmptyAtStart";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(When, AutomaticOtherFileTest,
    ::testing::Values(Other::AtStart, Other::DuringRun, Other::EmptyAtStart), otherName);

TEST_F(MainWindowTest, AlwaysOnTopFollowsTheCheckBox)
{
    MainWindow &window = open();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The position is recorded to show that changing the window's flags, which in Qt can hide and
    // re-show a window, leaves it in place.
    const QPoint place = window.pos();
    auto *check = window.controls().alwaysOnTop;
    EXPECT_FALSE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    ASSERT_TRUE(check->isChecked());
    EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.pos(), place);
    // A message box, which has no owner, comes above such a window, not
    // behind it; without the flag it stays an ordinary window.
    const auto boxOnTop = [] {
        bool onTop = false;
        QTimer::singleShot(0, [&onTop] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                onTop = box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
                box->close();
            }
        });
        showMessageBox(QStringLiteral("写入完成"), QStringLiteral("信息："), false);
        return onTop;
    };
    EXPECT_TRUE(boxOnTop());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(boxOnTop());
}

TEST_F(MainWindowTest, MissingPortGivesTheClosedDisplay)
{
    // Every port number resolves to a path that does not exist, so the start click cannot open a
    // port and the display must stay in its closed state.
    MainWindow &window = open([](int) { return QStringLiteral("/nonexistent/velmora-tty"); });
    ui().portNumber->setText(QStringLiteral("1"));
    ui().baudRate->setText(QStringLiteral("9600"));
    QTest::mouseClick(window.controls().start, Qt::LeftButton);
    EXPECT_EQ(window.statusText(), QStringLiteral("状态：串口未打开..."));
    EXPECT_EQ(window.controls().start->text(), QStringLiteral("启动"));
    EXPECT_FALSE(window.controls().writeData->isEnabled());
}

} // namespace
