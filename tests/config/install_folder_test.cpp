// Which program folders count as installed: nothing is written there at run
// time, whoever runs the program, root included; a copy a user unpacked
// into a folder of their own keeps its files beside it.

#include "config/settings_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace velmora;

namespace {

namespace fs = std::filesystem;

struct InstallCase {
    const char *name;
    const char *folder;
    bool installed;
};

const std::vector<fs::path> kRoots { "/usr", "/opt", "/bin", "/sbin", "/snap" };

class InstallFolderTest : public ::testing::TestWithParam<InstallCase> { };

TEST_P(InstallFolderTest, Rule)
{
    EXPECT_EQ(isInstallFolder(fs::path(GetParam().folder), kRoots), GetParam().installed);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstallFolderTest,
    ::testing::Values(InstallCase { "deb", "/usr/bin", true }, InstallCase { "deb_slash", "/usr/bin/", true },
        InstallCase { "usr_local", "/usr/local/bin", true }, InstallCase { "opt", "/opt/velmora", true },
        InstallCase { "opt_deep", "/opt/velmora/1.02/bin", true }, InstallCase { "bin", "/bin", true },
        InstallCase { "unpacked_package", "/tmp/check/root/usr/bin", true },
        InstallCase { "dotted_into_usr", "/home/alice/../../usr/bin", true },
        InstallCase { "home_copy", "/home/alice/velmora", false },
        InstallCase { "home_bin", "/home/alice/bin", false },
        InstallCase { "usr_lookalike", "/usrx/bin", false },
        InstallCase { "opt_lookalike", "/optional/velmora", false },
        InstallCase { "dotted_out_of_usr", "/usr/../home/alice/velmora", false },
        InstallCase { "root_folder", "/", false }),
    [](const auto &info) { return std::string(info.param.name); });

// A writable folder under an install root still sends the settings to the
// user's folder (root writes /usr/bin); beside a user's own copy they stay.
TEST(SettingsDirectory, InstalledFolderIsNeverUsedEvenWhenWritable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base = fs::path(dir.path().toStdU16String());
    const fs::path installed = base / "root" / "usr" / "bin";
    const fs::path own = base / "velmora";
    const fs::path user = base / "home" / ".config" / "velmora";
    fs::create_directories(installed);
    fs::create_directories(own);
    EXPECT_EQ(settingsDirectory(installed, user), user);
    EXPECT_EQ(settingsDirectory(own, user), own);
    EXPECT_EQ(settingsDirectory(fs::path(), user), user);
    EXPECT_TRUE(fs::is_empty(installed)) << "nothing probed or left there";
}

// What an earlier version kept beside an installed program (the setup's
// folder, or /usr/bin where root ran it) moves to the user's folder at the
// next start, so an upgrade loses no settings; what the user's folder has
// already is never replaced.
TEST(SettingsDirectory, EarlierSettingsBesideAnInstalledProgramMoveToTheUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base = fs::path(dir.path().toStdU16String());
    const fs::path installed = base / "root" / "usr" / "bin";
    const fs::path user = base / "home" / ".config" / "velmora";
    const fs::path automatic(u"配置.qdx");
    const fs::path record(u"记录.csv");
    const fs::path library(u"设备库.json");
    // COM12: names up to COM9 are devices on Windows.
    fs::create_directories(installed / "ports");
    std::ofstream(installed / automatic, std::ios::binary) << "[old]\r\n";
    std::ofstream(installed / record, std::ios::binary) << "earlier record";
    std::ofstream(installed / library, std::ios::binary) << "{}";
    std::ofstream(installed / "ports" / "COM12", std::ios::binary) << "pin";
    // The user's own record is theirs: it stays, and the earlier one with it.
    fs::create_directories(user);
    std::ofstream(user / record, std::ios::binary) << "user record";

    EXPECT_EQ(settingsDirectory(installed, user), user);
    const auto read = [](const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(user / automatic), "[old]\r\n");
    EXPECT_FALSE(fs::exists(installed / automatic));
    EXPECT_EQ(read(user / library), "{}");
    EXPECT_FALSE(fs::exists(installed / library));
    // A folder moves where the system renames folders; wherever it ends up,
    // it is whole and in one place.
    EXPECT_NE(fs::exists(user / "ports"), fs::exists(installed / "ports"));
    EXPECT_EQ(read((fs::exists(user / "ports") ? user : installed) / "ports" / "COM12"), "pin");
    EXPECT_EQ(read(user / record), "user record");
    EXPECT_EQ(read(installed / record), "earlier record");
}

} // namespace
