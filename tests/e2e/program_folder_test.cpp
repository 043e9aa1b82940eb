// The programs copied into folders whose names are not UTF-8 (a GBK-named
// folder unzipped on Linux, a stray byte): the window loads and saves
// "配置.qdx" in that folder and nowhere else, and velmora-cli finds the
// pinned ports there; a pinned number whose device is missing opens
// nothing.

#include "support/pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kAutomaticName = fs::path(u8"配置.qdx");
// 串口配置 / 端口号 = 5 and 波特率, in GBK.
const std::string kSerialSection = "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]";
const std::string kPortEntry = "\xB6\xCB\xBF\xDA\xBA\xC5=5";
const std::string kBaudKey = "\xB2\xA8\xCC\xD8\xC2\xCA=";
const std::vector<std::uint8_t> kBegin { 0xAD, 0x66, 0x66, 0x66, 0x66, 0xAA, 0xAA, 0xAA, 0xBD };
constexpr int kNoOrdinaryUser = 99;

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Condition> bool waitUntil(Condition condition, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool catchesTerm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    }
    return false;
}

struct FolderCase {
    const char *name;
    const char *folder; // bytes
};

class ProgramFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        if (!fs::exists("/proc/self/exe"))
            GTEST_SKIP() << "no /proc: the program folder comes from Qt there, as text";
        std::string pattern = (fs::temp_directory_path() / "velmora-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = m_root / fs::path(std::string(GetParam().folder));
        m_home = m_root / "home";
        fs::create_directories(m_folder);
        fs::create_directories(m_home);
    }
    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        std::error_code error;
        if (!m_root.empty())
            fs::remove_all(m_root, error);
    }

    // Starts a program by its path's bytes, with a home of its own and its
    // output in files beside the folder; as `user` where one is given (the
    // test runs as root then).
    void start(const fs::path &program, const std::vector<std::string> &arguments, uid_t user = 0)
    {
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0))
                ::_exit(kNoOrdinaryUser);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("HOME", m_home.c_str(), 1);
            ::unsetenv("XDG_CONFIG_HOME");
            const int out = ::open((m_root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open((m_root / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char *> argv { const_cast<char *>(program.c_str()) };
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    // The exit status, or -1 when it did not end normally within a minute.
    int finish()
    {
        int status = 0;
        const bool ended = waitUntil(
            [&] { return ::waitpid(m_child, &status, WNOHANG) == m_child; }, std::chrono::seconds(60));
        if (!ended)
            return -1;
        m_child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const { return readFile(m_root / "err.txt"); }

    fs::path m_root;
    fs::path m_folder;
    fs::path m_home;
    pid_t m_child = -1;
};

TEST_P(ProgramFolderTest, WindowKeepsItsFileInThatFolder)
{
    const bool rootFileBefore = fs::exists(fs::path("/") / kAutomaticName);
    const fs::path automatic = m_folder / kAutomaticName;
    std::ofstream(automatic, std::ios::binary) << kSerialSection << "\r\n"
                                               << kPortEntry << "\r\n[other]\r\nkept=yes\r\n";
    fs::copy_file(VELMORA_PROGRAM, m_folder / "velmora");

    start(m_folder / "velmora", {});
    ASSERT_TRUE(waitUntil([&] { return catchesTerm(m_child); }, std::chrono::seconds(30)));
    ASSERT_EQ(::kill(m_child, SIGTERM), 0);
    ASSERT_EQ(finish(), 0) << errors();

    // Loaded (port 5, not the first start's 1) and saved there.
    const std::string saved = readFile(automatic);
    EXPECT_NE(saved.find(kPortEntry + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(kBaudKey), std::string::npos);
    EXPECT_NE(saved.find("[other]\r\nkept=yes\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_home / ".config" / "velmora" / kAutomaticName)) << "saved in the user's folder";
    EXPECT_EQ(fs::exists(fs::path("/") / kAutomaticName), rootFileBefore) << "saved at the root";
}

TEST_P(ProgramFolderTest, CommandLineFindsThePinsThere)
{
    velmora::test::PtyPair line;
    if (const std::string why = line.open(); !why.empty())
        GTEST_SKIP() << "no pseudo-terminal: " << why;
    fs::copy_file(VELMORA_CLI_PROGRAM, m_folder / "velmora-cli");
    fs::create_directories(m_folder / "ports");
    fs::create_symlink(line.slavePath(), m_folder / "ports" / "COM1");
    fs::create_symlink(m_root / "unplugged", m_folder / "ports" / "COM2");

    start(m_folder / "velmora-cli", { "erase", "--port", "1" });
    ASSERT_EQ(finish(), 0) << errors();
    const velmora::test::Bytes sent = line.read(kBegin.size(), 5s);
    EXPECT_EQ(sent, kBegin) << "the erase did not reach the pinned port";
    while (!line.readSome(100ms).empty()) { } // the rest of the erase

    // A configuration file named in GBK bytes, holding port 1 and 9600.
    const fs::path file = m_root / fs::path(std::string("\xC5\xE4\xD6\xC3.mbqdx"));
    std::ofstream(file, std::ios::binary) << kSerialSection << "\r\n\xB6\xCB\xBF\xDA\xBA\xC5=1\r\n"
                                          << kBaudKey << "9600\r\n";
    start(m_folder / "velmora-cli", { "write", file.string(), "--allow-empty" });
    ASSERT_EQ(finish(), 0) << errors();
    EXPECT_EQ(line.read(kBegin.size(), 5s), kBegin) << "the write did not reach the pinned port";

    // The pinned number's device is missing: nothing else stands in.
    start(m_folder / "velmora-cli", { "erase", "--port", "2" });
    EXPECT_EQ(finish(), 2);
    EXPECT_NE(errors().find("端口 2 不存在"), std::string::npos) << errors();
}

// Installed: the program's folder is not the user's to write, so the
// window keeps its settings and pins in the user's settings folder, and the
// command line, run as that ordinary user, finds the window's pin there.
TEST_P(ProgramFolderTest, InstalledCommandLineFindsTheWindowsPin)
{
    velmora::test::PtyPair line;
    if (const std::string why = line.open(); !why.empty())
        GTEST_SKIP() << "no pseudo-terminal: " << why;
    fs::copy_file(VELMORA_CLI_PROGRAM, m_folder / "velmora-cli");
    const fs::path pins = m_home / ".config" / "velmora" / "ports";
    fs::create_directories(pins);
    fs::create_symlink(line.slavePath(), pins / "COM2");

    uid_t user = 0;
    if (::geteuid() == 0) {
        // Root writes anywhere: the check runs as "nobody", who owns the
        // home and may use the line.
        user = 65534;
        for (const fs::path &path : fs::recursive_directory_iterator(m_home))
            ASSERT_EQ(::lchown(path.c_str(), user, user), 0);
        ASSERT_EQ(::chown(m_home.c_str(), user, user), 0);
        for (const char *output : { "out.txt", "err.txt" }) {
            std::ofstream(m_root / output).flush();
            ASSERT_EQ(::chown((m_root / output).c_str(), user, user), 0);
        }
        ASSERT_EQ(::chmod(line.slavePath().c_str(), 0666), 0);
        ASSERT_EQ(::chmod(m_root.c_str(), 0755), 0);
    }
    fs::permissions(m_folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
        fs::perm_options::remove);

    start(m_folder / "velmora-cli", { "erase", "--port", "2" }, user);
    const int status = finish();
    fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::add);
    if (status == kNoOrdinaryUser)
        GTEST_SKIP() << "cannot drop root rights here";
    ASSERT_EQ(status, 0) << errors();
    EXPECT_EQ(line.read(kBegin.size(), 5s), kBegin) << "the erase did not reach the window's pinned port";
}

INSTANTIATE_TEST_SUITE_P(Folders, ProgramFolderTest,
    ::testing::Values(
        FolderCase { "gbk_named", "Velmora_\xB2\xE2\xCA\xD4" }, FolderCase { "ff_fe", "tool\xFF\xFE" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
