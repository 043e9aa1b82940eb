// The file the program is started with (`velmora FILE.mbqdx`, a double-
// clicked file): opened as 打开文件 opens a chosen file, after the automatic
// file; a path that cannot be read, or holds no configuration, leaves the
// plain start and says why. And where 打开文件 and 另存文件 open: before any
// file the user's Documents on Windows (never the program's own folder, the
// Start menu's working folder), after one that file's folder.
#include "app/file_commands.h"
#include "app/main_window.h"
#include "config/configuration.h"
#include "model/slot_table.h"
#include "support/loaded.h"
#include "support/modal.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace velmora;

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// A configuration with a port number and one command. The texts become
// strings first: GCC 12 warns falsely (-Wrestrict) on assigning a short
// literal to one at -O3.
Configuration configuration(const char *port, int slot, const char *command)
{
    Configuration values;
    values.portNumber = std::string(port);
    values.commands[*slotByNumber(slot)] = std::string(command);
    return values;
}

// What the command line holds, made in the test's folder.
// StrayByte names a file whose name is the byte FF (not UTF-8); a file named
// U+FFFD, what a text round trip would make of that name, stands beside it
// with another configuration and must never be opened instead.
enum class Given {
    File,
    RelativeFile,
    Missing,
    Folder,
    Unreadable,
    OtherContent,
    TwoFiles,
    StrayByte,
    StrayByteMissing
};

struct Case {
    const char *name;
    Given given;
    const char *reason; // the message's last line; null: the file opens
};

class StartFileTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(saveConfiguration(fsPath(automaticFile()), configuration("3", 1, "AD 66")));
        ASSERT_TRUE(saveConfiguration(fsPath(path("客厅 影院.mbqdx")), configuration("2", 9, "0102")));
        m_window = std::make_unique<MainWindow>(
            MainWindowOptions { QDir::toNativeSeparators(m_dir.path()), [](int) { return QString(); } });
        m_window->show();
    }

    void TearDown() override
    {
        QFile::setPermissions(path("locked.mbqdx"), QFile::ReadOwner | QFile::WriteOwner);
        QDir::setCurrent(m_startFolder);
    }

    QString automaticFile() const { return automaticConfigPath(QDir::toNativeSeparators(m_dir.path())); }
    QString path(const char *name) const
    {
        return QDir::toNativeSeparators(m_dir.filePath(QString::fromUtf8(name)));
    }

    // The arguments for `given` and the full path the window should name.
    QStringList arguments(Given given, QString &named)
    {
        switch (given) {
        case Given::File: named = path("客厅 影院.mbqdx"); return { named };
        case Given::RelativeFile:
            named = path("客厅 影院.mbqdx");
            QDir::setCurrent(m_dir.path());
            return { QStringLiteral("客厅 影院.mbqdx") };
        case Given::Missing: named = path("missing.mbqdx"); return { named };
        case Given::Folder:
            named = path("folder.mbqdx");
            QDir().mkdir(named);
            return { named };
        case Given::Unreadable: {
            named = path("locked.mbqdx");
            QFile::copy(path("客厅 影院.mbqdx"), named);
            QFile::setPermissions(named, QFile::WriteOwner);
            QFile probe(named);
            if (probe.open(QIODevice::ReadOnly))
                return {}; // the system lets this user read it anyway
            return { named };
        }
        case Given::OtherContent: {
            named = path("passwd.mbqdx");
            QFile other(named);
            if (!other.open(QIODevice::WriteOnly) || other.write("root:x:0:0:root:/root:/bin/bash\n") < 0)
                return {};
            return { named };
        }
        case Given::TwoFiles: return { path("客厅 影院.mbqdx"), automaticFile() };
        case Given::StrayByte:
        case Given::StrayByteMissing: {
            // Names are bytes only where the system's own are.
            if (std::filesystem::path::preferred_separator != '/')
                return {};
            const std::filesystem::path folder = fsPath(m_dir.path());
            EXPECT_TRUE(saveConfiguration(folder / u8"\uFFFD", configuration("5", 9, "EEEE")));
            if (given == Given::StrayByte)
                std::filesystem::copy_file(fsPath(path("客厅 影院.mbqdx")), folder / "\xFF");
            named = path("\xEF\xBF\xBD");
            // As the command line hands it over: its bytes.
            return { textOfPath(folder / "\xFF") };
        }
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_startFolder = QDir::currentPath();
    std::unique_ptr<MainWindow> m_window;
};

TEST_P(StartFileTest, OpensOrKeepsThePlainStart)
{
    const Case &c = GetParam();
    QString named;
    const QStringList given = arguments(c.given, named);
    if (given.isEmpty())
        GTEST_SKIP() << "the case cannot be made here (a file without read permission that is still "
                        "readable to root, or names that are not bytes)";

    test::MessageBoxAnswerer boxes;
    const bool opened = m_window->fileCommands().openStartFile(given);
    boxes.stop();
    FileCommands &files = m_window->fileCommands();
    const WindowControls &ui = m_window->controls();

    if (!c.reason) {
        EXPECT_TRUE(opened);
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(files.configPath().toStdString(), named.toStdString());
        EXPECT_EQ(
            m_window->windowTitle().toStdString(), (QStringLiteral("Velmora_V1.02") + named).toStdString());
        EXPECT_EQ(ui.portNumber->text(), QStringLiteral("2"));
        EXPECT_EQ(m_window->commandText(*slotByNumber(9)), QByteArray("0102"));
        EXPECT_TRUE(m_window->commandText(*slotByNumber(1)).isEmpty());
        // As after 打开文件, the next open starts from that file.
        QString prefilled;
        QString folder;
        test::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            prefilled = dialog->selectedFiles().value(0);
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QTest::mouseClick(ui.openFile, Qt::LeftButton);
        EXPECT_EQ(QDir::toNativeSeparators(prefilled).toStdString(), named.toStdString());
        EXPECT_EQ(folder.toStdString(), QFileInfo(named).absolutePath().toStdString());
        return;
    }

    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.seen().size(), 1U);
    EXPECT_EQ(boxes.seen().front().caption, QStringLiteral("信息："));
    const QString expected = named.isEmpty()
        ? QString::fromUtf8(c.reason)
        : QStringLiteral("文件打开失败：") + named + QLatin1Char('\n') + QString::fromUtf8(c.reason);
    EXPECT_EQ(boxes.seen().front().text.toStdString(), expected.toStdString());
    // The plain start: the automatic file, its values, its caption.
    EXPECT_EQ(files.configPath().toStdString(), automaticFile().toStdString());
    EXPECT_EQ(m_window->windowTitle().toStdString(),
        (QStringLiteral("Velmora_V1.02") + automaticFile()).toStdString());
    EXPECT_EQ(ui.portNumber->text(), QStringLiteral("3"));
    EXPECT_EQ(m_window->commandText(*slotByNumber(1)), QByteArray("AD 66"));
    // So the close keeps what the automatic file held.
    m_window.reset();
    EXPECT_EQ(test::loadedValues(fsPath(automaticFile())).commands[*slotByNumber(1)], "AD 66");
}

INSTANTIATE_TEST_SUITE_P(Given, StartFileTest,
    ::testing::Values(Case { "FullPath", Given::File, nullptr },
        Case { "PathRelativeToTheCurrentFolder", Given::RelativeFile, nullptr },
        Case { "MissingFile", Given::Missing, "文件不存在。" },
        Case { "Folder", Given::Folder, "这是一个文件夹，不是文件。" },
        Case { "FileWithoutReadPermission", Given::Unreadable, "没有读取这个文件的权限。" },
        Case { "NotAConfiguration", Given::OtherContent, "不是配置文件：其中没有任何配置的小节。" },
        Case { "TwoFiles", Given::TwoFiles, "一次只能打开一个文件。" },
        Case { "NameNotUtf8", Given::StrayByte, nullptr },
        Case { "NameNotUtf8Missing", Given::StrayByteMissing, "文件不存在。" }),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

bool onWindows()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

QString cleanFolder(const QString &folder)
{
    return folder.isEmpty() ? folder : QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

TEST(DialogStartFolderTest, DocumentsBeforeAnyFileThenTheFilesFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString temp = QDir::tempPath();
    const struct {
        const char *name;
        QString lastChosen;
        QString folder;
    } cases[] = {
        { "nothing chosen yet", QString(), onWindows() ? documents : QString() },
        { "a file chosen", QDir::toNativeSeparators(temp + QStringLiteral("/客户 资料/一号厅.mbqdx")),
            temp + QStringLiteral("/客户 资料") },
        { "a file at the top of a drive",
            QDir::toNativeSeparators(QDir::rootPath() + QStringLiteral("一号厅.mbqdx")), QDir::rootPath() },
    };
    ASSERT_FALSE(documents.isEmpty());
    for (const auto &c : cases) {
        EXPECT_EQ(
            cleanFolder(dialogStartFolder(c.lastChosen)).toStdString(), cleanFolder(c.folder).toStdString())
            << c.name;
    }
}

// The window's first 打开文件, started in the program's own folder as the
// Start menu's entry starts it.
TEST(DialogStartFolderTest, TheFirstOpenStartsOutsideTheProgramsFolder)
{
    if (!onWindows())
        GTEST_SKIP() << "elsewhere the first folder is Qt's own choice (the folder of any earlier dialog)";
    QTemporaryDir installed;
    ASSERT_TRUE(installed.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(installed.path());
    QString folder;
    {
        MainWindow window(
            MainWindowOptions { QDir::toNativeSeparators(installed.path()), [](int) { return QString(); } });
        window.show();
        test::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QTest::mouseClick(window.controls().openFile, Qt::LeftButton);
    }
    QDir::setCurrent(before);
    EXPECT_EQ(cleanFolder(folder).toStdString(),
        cleanFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toStdString());
}

} // namespace
