// Settings survive an installed program: where the program's folder is not
// the user's to write, "配置.qdx" is loaded from and saved into the user's
// configuration folder, and the caption names it; a program in a folder of
// its user's keeps the file beside it. Run as an ordinary user (as root the
// check runs in a child that has become "nobody": root writes anywhere).
#include "app/file_commands.h"
#include "app/main_window.h"
#include "config/settings_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

namespace {

constexpr int kNoOrdinaryUser = 99;

// Runs `check` in this process when not root; as root, runs it in a forked child that has switched
// to uid and gid 65534 and returns the child's exit code, or -1 if the fork fails or the child
// does not exit normally.
int asOrdinaryUser(const std::function<int()> &check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group has to be dropped first, because once the user id is no longer root, setgid
        // would be refused.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kNoOrdinaryUser);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    // Only the low 8 bits of the child's return value survive, so `check` must return small codes,
    // and never kNoOrdinaryUser, which the caller reads as a skip.
    return WEXITSTATUS(status);
}

// "[串口配置]" with the port number, GBK, CR LF.
QByteArray portFile(const char *port)
{
    return QByteArray("[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n\xB6\xCB\xBF\xDA\xBA\xC5=") + port + "\r\n";
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, so two reads of an absent file compare
    // equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    // True only if every byte was written and the permissions were then applied.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.setPermissions(permissions);
}

constexpr QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
// No write bit for anyone, but the execute bits keep the folder passable, so a file inside that is
// itself writable can still be rewritten.
constexpr QFile::Permissions kReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions kWritableFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
    | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

struct Case {
    const char *name;
    bool programFolderWritable;
    bool fileBesideProgram; // a writable "配置.qdx" is already in the program's folder
    bool settingsBesideProgram; // expected
};

// For example, installed_program has a locked program folder and no file beside the program, so
// the settings are expected in the user folder.
const Case kCases[] = {
    { "program_folder_writable", true, false, true },
    { "installed_program", false, false, false },
    { "read_only_folder_with_writable_file", false, true, true },
};

class SettingsFolderTest : public ::testing::TestWithParam<Case> { };

TEST_P(SettingsFolderTest, AutomaticFileWhereTheUserCanKeepIt)
{
    const Case c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Opened to everyone so that the child running as "nobody" can reach and create paths under
    // the temporary folder.
    ASSERT_TRUE(QFile::setPermissions(root.path(), kAll));
    const QString program = QDir::toNativeSeparators(root.filePath(QStringLiteral("program")));
    const QString user = QDir::toNativeSeparators(root.filePath(QStringLiteral("home/.config/velmora")));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("home"))));
    ASSERT_TRUE(QFile::setPermissions(root.filePath(QStringLiteral("home")), kAll));
    const QString besideProgram = automaticConfigPath(program);
    const QString inUserFolder = automaticConfigPath(user);
    if (c.fileBesideProgram) {
        ASSERT_TRUE(writeFile(besideProgram, portFile("5"), kWritableFile));
    } else if (!c.settingsBesideProgram) {
        // In the user-folder case the file is made in advance, with port 5, so loading can be
        // checked.
        ASSERT_TRUE(QDir().mkpath(user) && writeFile(inUserFolder, portFile("5"), kWritableFile)
            && QFile::setPermissions(user, kAll));
    }
    // Locked only after the file beside the program has been written, since writing into a
    // read-only folder would fail.
    ASSERT_TRUE(QFile::setPermissions(program, c.programFolderWritable ? kAll : kReadOnlyFolder));
    const QString expected = c.settingsBesideProgram ? besideProgram : inUserFolder;
    const QString other = c.settingsBesideProgram ? inUserFolder : besideProgram;
    const QByteArray otherBefore = readFile(other);

    const int result = asOrdinaryUser([&] {
        int argc = 1;
        char name[] = "settings_folder_tests";
        char *argv[] = { name, nullptr };
        QApplication app(argc, argv);
        {
            MainWindow window(MainWindowOptions { program, [](int) { return QString(); }, user });
            if (window.fileCommands().configPath() != expected)
                return 1;
            if (window.windowTitle() != programTitleText() + expected)
                return 2;
            // In cases two and three a file holding port 5 already sits where the settings are
            // expected; in the first case nothing is loaded.
            const bool hadFile = c.fileBesideProgram || !c.settingsBesideProgram;
            if (hadFile && window.controls().portNumber->text() != QStringLiteral("5"))
                return 3;
            window.controls().portNumber->setText(QStringLiteral("7"));
        } // closing saves
        return 0;
    });
    if (result == kNoOrdinaryUser)
        GTEST_SKIP() << "cannot drop root rights here";
    ASSERT_EQ(result, 0) << "1: wrong file, 2: wrong caption, 3: file not loaded";
    EXPECT_TRUE(readFile(expected).contains("=7\r\n")) << expected.toStdString();
    // The unchosen location must not be created or rewritten by the save.
    EXPECT_EQ(readFile(other), otherBefore) << other.toStdString();
    // Write permission is restored so QTemporaryDir can delete the folder.
    QFile::setPermissions(program, kAll);
}

// Each case's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Folders, SettingsFolderTest, ::testing::ValuesIn(kCases),
    [](const auto &info) { return info.param.name; });

} // namespace
