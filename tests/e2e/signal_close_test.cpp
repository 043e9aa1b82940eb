// A shutdown (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) sent
// to the real program: it closes as its window's close button would, so
// "配置.qdx" in its folder receives what the window shows. The command line,
// held by a write that a line at 1 bit/s does not take, still ends at once.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const fs::path kAutomaticName = fs::path(u8"配置.qdx");
// 串口配置 / 端口号 = 3 and a line of another program, in GBK.
const std::string kSerialSection = "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]";
const std::string kPortEntry = "\xB6\xCB\xBF\xDA\xBA\xC5=3";
const std::string kBaudKey = "\xB2\xA8\xCC\xD8\xC2\xCA=";

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the process has its own handler for the signal yet, from the
// caught-signals mask that Linux shows; false also when it cannot be read.
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1u;
        }
    }
    return false;
}

template <typename Condition> bool waitUntil(Condition condition, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Sends the signal once the program has its own handler for it, and waits
// up to `limit` for the program to end; `exitStatus` is its status when it
// ended by itself.
::testing::AssertionResult endsOnSignal(pid_t &child, int signal, std::chrono::seconds limit, int &exitStatus)
{
    int status = 0;
    const bool ready
        = waitUntil([&] { return catches(child, signal) || ::waitpid(child, &status, WNOHANG) == child; },
            std::chrono::seconds(30));
    if (!ready || !catches(child, signal))
        return ::testing::AssertionFailure() << "the program never set up a handler for the signal";
    if (::kill(child, signal) != 0)
        return ::testing::AssertionFailure() << "the signal could not be sent";
    if (!waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, limit))
        return ::testing::AssertionFailure() << "the program did not end";
    child = -1;
    if (!WIFEXITED(status))
        return ::testing::AssertionFailure() << "ended by the signal itself";
    exitStatus = WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

struct SignalCase {
    const char *name;
    int signal;
};

class SignalCloseTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        if (!fs::exists("/proc/self/status"))
            GTEST_SKIP() << "no /proc to see when the program is ready";
        std::string pattern = (fs::temp_directory_path() / "velmora-signal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // A program folder of its own: the automatic file lives beside it.
        fs::copy_file(VELMORA_PROGRAM, m_folder / "velmora");
    }
    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        std::error_code error;
        if (!m_folder.empty())
            fs::remove_all(m_folder, error);
    }

    fs::path m_folder;
    pid_t m_child = -1;
};

TEST_P(SignalCloseTest, SavesTheAutomaticFileAndEnds)
{
    const fs::path automatic = m_folder / kAutomaticName;
    const std::string old = kSerialSection + "\r\n" + kPortEntry + "\r\n[other]\r\nkept=yes\r\n";
    std::ofstream(automatic, std::ios::binary) << old;

    const std::string program = (m_folder / "velmora").string();
    m_child = ::fork();
    ASSERT_GE(m_child, 0);
    if (m_child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    ASSERT_TRUE(endsOnSignal(m_child, GetParam().signal, std::chrono::seconds(60), status));
    EXPECT_EQ(status, 0);

    // Loaded at start and saved at the close: the port stays, the other
    // entries are added, the foreign lines are kept.
    const std::string saved = readFile(automatic);
    EXPECT_NE(saved.find(kPortEntry + "\r\n"), std::string::npos);
    EXPECT_NE(saved.find(kBaudKey), std::string::npos);
    EXPECT_NE(saved.find("[other]\r\nkept=yes\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCloseTest,
    ::testing::Values(
        SignalCase { "sigterm", SIGTERM }, SignalCase { "sighup", SIGHUP }, SignalCase { "sigint", SIGINT }),
    [](const auto &info) { return std::string(info.param.name); });

// One frame at 1 bit/s on a line whose output is stopped: the write's own
// time-out is minutes away. The signal must end it, and the program, with
// the word that nothing was committed.
class SlowLineSignalTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        for (int fd : { m_master, m_slave, m_err })
            if (fd >= 0)
                ::close(fd);
    }

    pid_t m_child = -1;
    int m_master = -1;
    int m_slave = -1;
    int m_err = -1;
};

TEST_P(SlowLineSignalTest, EndsWithinASecondOrTwo)
{
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc to see when the program is ready";
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_master, 0);
    ASSERT_EQ(::grantpt(m_master), 0);
    ASSERT_EQ(::unlockpt(m_master), 0);
    const std::string device = ::ptsname(m_master);
    m_slave = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(m_slave, 0);
    ASSERT_EQ(::tcflow(m_slave, TCOOFF), 0);
    char errName[] = "/tmp/velmora-signal-err-XXXXXX";
    m_err = ::mkstemp(errName);
    ASSERT_GE(m_err, 0);
    ::unlink(errName);

    m_child = ::fork();
    ASSERT_GE(m_child, 0);
    if (m_child == 0) {
        ::dup2(m_err, STDERR_FILENO);
        ::execl(VELMORA_CLI_PROGRAM, VELMORA_CLI_PROGRAM, "erase", "--device", device.c_str(), "--rate", "1",
            "--no-record", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // The program promises a second; more is allowed for a busy machine,
    // far less than the frame's own time-out of minutes.
    int status = -1;
    ASSERT_TRUE(endsOnSignal(m_child, GetParam().signal, std::chrono::seconds(10), status));
    EXPECT_EQ(status, 130);
    std::string said(4096, '\0');
    said.resize(std::size_t(std::max<ssize_t>(::pread(m_err, said.data(), said.size(), 0), 0)));
    EXPECT_NE(said.find("未提交任何更改"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Signals, SlowLineSignalTest,
    ::testing::Values(
        SignalCase { "sigterm", SIGTERM }, SignalCase { "sighup", SIGHUP }, SignalCase { "sigint", SIGINT }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
