// velmora-sim as a program: started on a temporary program directory, driven
// through its ports/COM<n> link as the tool would drive a controller.

#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits the test's environment, including the
// XDG_CONFIG_HOME that SimFolder sets.
extern char **environ;

using namespace velmora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Bound on each wait for output, for bytes or for exit; a hung simulator fails a test after at
// most this long per wait.
constexpr auto kDeadline = 10s;

// The simulator as a child process with its standard input and output on pipes.
class SimProcess {
public:
    // Kills with SIGKILL and reaps a child still running, so a failed test leaves no simulator
    // behind holding its link, then closes the pipe ends the parent kept.
    ~SimProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : { m_in, m_out })
            if (fd >= 0)
                ::close(fd);
    }

    // Spawns program with args after it; the child reads one pipe and writes both stdout and
    // stderr into the other, so waitFor and output() see error messages too. Returns false when a
    // pipe or the spawn fails.
    bool start(const std::vector<std::string> &args, const std::string &program = VELMORA_SIM_PROGRAM)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        // File actions run in the order added: the dup2s first, then the four original descriptors
        // are closed in the child, which keeps only 0, 1 and 2 from them.
        for (int fd : { in[0], in[1], out[0], out[1] })
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> all { program };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        argv.reserve(all.size() + 1);
        // argv points into the strings of all, which outlive the posix_spawn call; the list ends
        // with the null pointer exec needs.
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps only the write end of the input pipe and the read end of the output
        // pipe; closing out[1] above is what lets finish see end of file once the child exits.
        m_in = in[1];
        m_out = out[0];
        // On spawn failure m_pid goes back to -1 so finish, signal and the destructor do not act
        // on an unset pid.
        if (rc != 0)
            m_pid = -1;
        return rc == 0;
    }

    // Reads output until `text` appears after what earlier waits consumed.
    bool waitFor(const std::string &text)
    {
        const auto deadline = Clock::now() + kDeadline;
        for (;;) {
            // The search starts at m_seen, so a text printed twice needs two waits and a text
            // matched earlier cannot satisfy a later wait.
            if (const auto at = m_output.find(text, m_seen); at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            // readSome fails on deadline, end of file or a read error; any of them ends the wait
            // unmatched.
            if (!readSome(deadline))
                return false;
        }
    }

    // Reads output to its end and returns the exit status, -1 if the
    // program did not end in time.
    int finish()
    {
        const auto deadline = Clock::now() + kDeadline;
        // All output is drained first; readSome stops at end of file, which comes once the child
        // has closed its end, or at the deadline.
        while (readSome(deadline)) { }
        if (m_pid <= 0)
            return -1;
        int status = 0;
        while (Clock::now() < deadline) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                // An exit status is returned as is; death by a signal becomes 128 plus its number,
                // as shells report it, e.g. 137 for SIGKILL.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::poll(nullptr, 0, 5); // the pipe is closed already: the exit is imminent
        }
        // The child had not exited before the deadline.
        return -1;
    }

    void type(const std::string &line)
    {
        // ASSERT in a void helper returns only from this helper; the calling test carries on after
        // a failed write.
        ASSERT_EQ(::write(m_in, line.data(), line.size()), ssize_t(line.size()));
    }
    void signal(int sig) { ::kill(m_pid, sig); }
    const std::string &output() const { return m_output; }

private:
    // One poll and one read of up to 4096 bytes within the time left; false once the deadline has
    // passed, on a poll timeout or error, or when read returns end of file or an error.
    bool readSome(Clock::time_point deadline)
    {
        // Truncating to whole milliseconds makes a remainder under 1 ms count as expired.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd { m_out, POLLIN, 0 };
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_output;
    // Offset in m_output just past the last text waitFor matched.
    std::size_t m_seen = 0;
};

// Each test gets a fresh program directory, a simulator linked under it, and its own descriptor on
// the port link, opened as the tool would open it.
class SimProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "velmora-sim-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Written only by the tests that pass --expect.
        expectFile = dir / "expected.mbqdx";
    }
    void TearDown() override
    {
        // client stays -1 when startSim never reached the open.
        if (client >= 0)
            ::close(client);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path link(int port = 1) const { return dir / "ports" / ("COM" + std::to_string(port)); }

    // Appends the program directory and port to the test's args, starts the simulator, and waits
    // for "linked as" so the link exists before it is opened; raw mode then makes the terminal
    // driver pass every byte, CR, LF and control bytes included, unchanged.
    void startSim(std::vector<std::string> args, int port = 1)
    {
        args.insert(args.end(), { "--program-dir", dir.string(), "--port", std::to_string(port) });
        ASSERT_TRUE(sim.start(args));
        ASSERT_TRUE(sim.waitFor("linked as")) << sim.output();
        client = ::open(link(port).c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(client, 0) << "cannot open " << link(port);
        termios tio {};
        ASSERT_EQ(tcgetattr(client, &tio), 0);
        cfmakeraw(&tio);
        ASSERT_EQ(tcsetattr(client, TCSANOW, &tio), 0);
    }

    // Sends one frame text as the tool does, then waits until the simulator
    // has printed it: for a slot frame that is after the quiet time, which
    // is also the gap the next frame needs.
    void send(const std::string &frameText, const std::string &printed)
    {
        // The frame text becomes bytes, and the write must take all of them in one call.
        const Bytes bytes = hexTextToBytes(frameText);
        ASSERT_EQ(::write(client, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_TRUE(sim.waitFor(printed)) << "waiting for " << printed << " in\n" << sim.output();
    }

    // Reads until count bytes have arrived or the deadline passes; each read asks for no more than
    // is still missing, so the tail of a longer burst stays for the next receive. Fewer bytes than
    // count make the caller's comparison fail rather than hang.
    Bytes receive(std::size_t count)
    {
        Bytes bytes;
        const auto deadline = Clock::now() + kDeadline;
        while (bytes.size() < count && Clock::now() < deadline) {
            pollfd fd { client, POLLIN, 0 };
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            std::uint8_t b[16];
            const ssize_t n = ::read(client, b, std::min(sizeof b, count - bytes.size()));
            if (n > 0)
                bytes.insert(bytes.end(), b, b + n);
        }
        return bytes;
    }

    // A text for every slot, with spaces, odd lengths and 0xAD inside.
    static std::vector<std::string> fullTable()
    {
        // Slot n gets n in two hex digits, AD, then n mod 18 more bytes counting up from 7n, and a
        // trailing B when n is a multiple of 5; e.g. slot 2 gives 02 AD 0E 0F, the text
        // ListsTheSlotsThatDiffer expects for slot 2.
        std::vector<std::string> texts;
        for (const CommandSlot &slot : SlotTable::all()) {
            std::string text = toHex2(slot.number) + " AD";
            // Appended, not " " + ...: GCC 12 warns falsely (-Wrestrict) on that at -O3.
            for (int i = 0; i < slot.number % 18; ++i)
                text.append(1, ' ').append(toHex2(slot.number * 7 + i));
            if (slot.number % 5 == 0)
                text += "B"; // an odd number of digits
            texts.push_back(text);
        }
        return texts;
    }

    // The configuration file as the tool saves it (GBK, CR LF).
    void writeExpectFile(const std::vector<std::string> &texts)
    {
        std::string content = "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n" // [串口配置]
                              "\xB6\xCB\xBF\xDA\xBA\xC5=1\r\n" // 端口号=1
                              "\xB2\xA8\xCC\xD8\xC2\xCA=9600\r\n"; // 波特率=9600
        // One header per section, as saving by key does it; a second header
        // of the same name would not be read.
        std::vector<std::pair<std::string_view, std::string>> sections;
        // Slot i's text goes under that slot's section, sections in order of first appearance, so
        // texts must hold one entry per slot in SlotTable::all() order.
        const auto slots = SlotTable::all();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto it = std::find_if(sections.begin(), sections.end(),
                [&](const auto &s) { return s.first == slots[i].section(); });
            if (it == sections.end())
                it = sections.insert(sections.end(), { slots[i].section(), "" });
            it->second += std::string(slots[i].key) + "=" + texts[i] + "\r\n";
        }
        for (const auto &[name, lines] : sections)
            content += "[" + std::string(name) + "]\r\n" + lines;
        // Binary mode writes the encoded bytes and each CR LF exactly as built.
        std::ofstream(expectFile, std::ios::binary) << content;
    }

    // The write operation's frames for the given texts, slot by slot.
    void sendWrite(const std::vector<std::string> &texts, int binding)
    {
        // Frames go in the order a write sends them: begin, one slot frame per non-empty text,
        // binding, commit, end; each send waits for the simulator's print, so frames never
        // overlap.
        send(std::string(BEGIN_FRAME), "BEGIN");
        const auto slots = SlotTable::all();
        // An empty text sends no frame, so the simulator learns no command for that slot.
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!texts[i].empty())
                send(makeSlotFrame(slots[i].number, texts[i]), "SLOT " + std::string(slots[i].wire) + " (");
        send(makeBindingFrame(binding), "BINDING");
        send(std::string(COMMIT_FRAME), "COMMIT");
        send(std::string(END_FRAME), "END");
    }

    fs::path dir;
    fs::path expectFile;
    SimProcess sim;
    int client = -1;
};

// The expectation file and the frames come from the same texts, so every slot matches; the
// simulator exits 0 on its own after END and removes its link.
TEST_F(SimProgram, ConfirmsACompleteWriteAndRemovesItsLink)
{
    const auto texts = fullTable();
    writeExpectFile(texts);
    startSim({ "--expect", expectFile.string() });
    sendWrite(texts, 2);
    EXPECT_EQ(sim.finish(), 0) << sim.output();
    EXPECT_NE(sim.output().find("expectation met"), std::string::npos) << sim.output();
    // Binding 2 is printed as the two-digit 02.
    EXPECT_NE(sim.output().find("extension binding: 02"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link()))) << "the link outlived the simulator";
}

TEST_F(SimProgram, ListsTheSlotsThatDiffer)
{
    auto texts = fullTable();
    writeExpectFile(texts);
    // Index 1 is slot 2 and index 77 is slot 78, 4E in hex, in SlotTable::all() order; one missing
    // and one changed slot make exactly two differences, and exit status 1 marks the unmet
    // expectation.
    texts[1].clear(); // slot 2 never sent
    texts[77] = "4E 00"; // slot 78 sent with other bytes
    startSim({ "--expect", expectFile.string() });
    sendWrite(texts, 0);
    EXPECT_EQ(sim.finish(), 1) << sim.output();
    EXPECT_NE(sim.output().find("2 slots differ"), std::string::npos) << sim.output();
    EXPECT_NE(
        sim.output().find("  02 时序器 通道1关: expected 02 AD 0E 0F, learned no command"), std::string::npos)
        << sim.output();
    EXPECT_NE(sim.output().find("  4E 扩展 扩展12: expected"), std::string::npos);
}

TEST_F(SimProgram, ReportsGarbageAndCarriesOn)
{
    startSim({ "--exit-after-end" });
    // Bytes before any BEGIN are reported and skipped: 01 02 lie outside a frame, and AD 66 is
    // reported as truncated; the session then goes on, and --exit-after-end ends the run after
    // END.
    send("0102AD66", "REJECTED 01 02: outside a frame");
    ASSERT_TRUE(sim.waitFor("REJECTED AD 66: truncated")) << sim.output();
    send(std::string(BEGIN_FRAME), "BEGIN");
    // The interval text 20 is hex and is printed with its decimal value, 32.
    send(makeIntervalFrame("20"), "INTERVAL 20 (32)");
    send(makeBaudFrame(3, 0x05), "BAUD 115200 -> amplifier port (05)");
    // The settings are listed as applied at COMMIT, and the summary printed at the end shows the
    // rate.
    send(std::string(COMMIT_FRAME), "applied: data interval, amplifier port rate");
    send(std::string(END_FRAME), "END");
    EXPECT_EQ(sim.finish(), 0) << sim.output();
    EXPECT_NE(sim.output().find("amplifier port rate: 115200"), std::string::npos) << sim.output();
}

TEST_F(SimProgram, SendsPanelReportsOnRequestAndStopsOnSignal)
{
    startSim({ "--panel", "0A:05" });
    // Once, as soon as the tool is evidently listening.
    send(std::string(BEGIN_FRAME), "BEGIN");
    // A panel report is four bytes, address, 77, 88, mode, so --panel 0A:05 gives 0A 77 88 05.
    EXPECT_EQ(receive(4), (Bytes { 0x0A, 0x77, 0x88, 0x05 }));
    // A line "p address:mode" on the simulator's input sends one more report; a malformed one is
    // answered on its output.
    sim.type("p 01:02\n");
    EXPECT_EQ(receive(4), (Bytes { 0x01, 0x77, 0x88, 0x02 }));
    sim.type("p zz\n");
    ASSERT_TRUE(sim.waitFor("not a panel report: zz"));
    // SIGTERM ends the run with status 0 and the link removed.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.finish(), 0) << sim.output();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
}

TEST_F(SimProgram, SendsPanelReportsAtAnInterval)
{
    startSim({ "--panel", "03:01", "--panel-interval", "20" });
    // With --panel-interval the report repeats on its own; three in a row must arrive within the
    // deadline.
    EXPECT_EQ(
        receive(12), (Bytes { 0x03, 0x77, 0x88, 0x01, 0x03, 0x77, 0x88, 0x01, 0x03, 0x77, 0x88, 0x01 }));
    sim.type("q\n");
    EXPECT_EQ(sim.finish(), 0) << sim.output();
}

// A link to a missing pseudo-terminal is what a crashed run leaves; the simulator replaces it,
// says so, and still removes its own link at exit.
TEST_F(SimProgram, ReplacesAStaleLinkOfACrashedRun)
{
    fs::create_directories(dir / "ports");
    fs::create_symlink("/dev/pts/999999", link(2));
    startSim({}, 2);
    EXPECT_NE(sim.output().find("replaced the earlier link"), std::string::npos) << sim.output();
    sim.signal(SIGINT);
    EXPECT_EQ(sim.finish(), 0) << sim.output();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link(2))));
}

// A pin the simulator did not make stays as the user left it: to an
// adapter that is unplugged now, or to any device that is no
// pseudo-terminal.
struct PinCase {
    const char *name;
    const char *target;
};

class SimKeepsPins : public SimProgram, public ::testing::WithParamInterface<PinCase> { };

// Each pin is made before the simulator starts, so none is its own; each must be refused with
// status 2 and still point where it did.
TEST_P(SimKeepsPins, RefusesAndNamesThePin)
{
    fs::create_directories(dir / "ports");
    fs::create_symlink(GetParam().target, link(3));
    // start is called directly rather than startSim, since no link appears for the test to open.
    ASSERT_TRUE(sim.start({ "--program-dir", dir.string(), "--port", "3" }));
    EXPECT_EQ(sim.finish(), 2) << sim.output();
    EXPECT_NE(sim.output().find(link(3).string() + " is a pin to " + GetParam().target), std::string::npos)
        << sim.output();
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link(3)))) << "the pin is gone";
    EXPECT_EQ(fs::read_symlink(link(3)).string(), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Pins, SimKeepsPins,
    ::testing::Values(PinCase { "unplugged_adapter", "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0" },
        PinCase { "missing_device", "/dev/ttyUSB97" }, PinCase { "present_device", "/dev/null" }),
    [](const auto &info) { return std::string(info.param.name); });

// The second simulator finds the port's link pointing at the first one's live pseudo-terminal and
// is refused with status 2; the first keeps its link unchanged and still exits 0.
TEST_F(SimProgram, ASecondSimulatorOnARunningOnesPortIsRefused)
{
    startSim({}, 2);
    const std::string first = fs::read_symlink(link(2)).string();
    SimProcess second;
    ASSERT_TRUE(second.start({ "--program-dir", dir.string(), "--port", "2" }));
    EXPECT_EQ(second.finish(), 2) << second.output();
    EXPECT_NE(second.output().find("in use by another velmora-sim"), std::string::npos) << second.output();
    EXPECT_EQ(fs::read_symlink(link(2)).string(), first) << "the running simulator lost its link";
    sim.signal(SIGINT);
    EXPECT_EQ(sim.finish(), 0) << sim.output();
}

TEST_F(SimProgram, StoppedBeforeTheExpectedEndIsNoSuccess)
{
    writeExpectFile(fullTable());
    startSim({ "--expect", expectFile.string() });
    sim.signal(SIGTERM);
    // Status 3: an expected write stopped by SIGTERM before any frame arrived does not count as
    // success.
    EXPECT_EQ(sim.finish(), 3) << sim.output();
}

struct SetupCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
    const char *programDir = ""; // under the test's folder; a file "file" is there
};

class SimProgramSetup : public SimProgram, public ::testing::WithParamInterface<SetupCase> { };

TEST_P(SimProgramSetup, RefusesWithExitStatus2)
{
    const SetupCase &c = GetParam();
    // The file named file is there for the program_dir_is_a_file row, and it is the one entry the
    // count below allows.
    std::ofstream(dir / "file") << "not a folder";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), { "--program-dir", (dir / c.programDir).string() });
    ASSERT_TRUE(sim.start(args));
    EXPECT_EQ(sim.finish(), 2) << sim.output();
    EXPECT_NE(sim.output().find(c.message), std::string::npos) << sim.output();
    // Nothing made: no links, no folders.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Sim, SimProgramSetup,
    ::testing::Values(SetupCase { "unknown_option", { "--fast" }, "unknown option: --fast" },
        SetupCase {
            "missing_expect_file", { "--expect", "/nonexistent/x.mbqdx" }, "cannot read the --expect file" },
        SetupCase { "missing_program_dir", {}, "missing/dir does not exist", "missing/dir" },
        SetupCase { "program_dir_is_a_file", {}, "file is not a folder", "file" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

struct FolderCase {
    const char *name;
    const char *simulator; // where the simulator is, below the test's folder
    const char *program; // the velmora beside it or in its build tree
    std::vector<std::string> args; // "@" stands for the test's folder
    const char *link; // where ports/COM1 is expected, below the test's folder
};

class SimFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "velmora-sim-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The user's settings folder does not exist yet.
        const char *old = std::getenv("XDG_CONFIG_HOME");
        // XDG_CONFIG_HOME points at a config folder in the test's folder that does not exist yet,
        // so an installed layout finds its settings folder there; TearDown restores the old value
        // or unsets it.
        savedConfigHome = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override
    {
        if (savedConfigHome)
            ::setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    std::optional<std::string> savedConfigHome;
};

// Unnamed, the folder is where the program beside the simulator reads its
// pinned ports: the user's settings folder for an installed one, made when
// missing; the program's own folder in a build tree.
TEST_P(SimFolder, LinksWhereTheProgramLooks)
{
    const FolderCase &c = GetParam();
    const fs::path simulator = dir / c.simulator;
    fs::create_directories(simulator.parent_path());
    // The built simulator is copied into each layout, so its own path there, not the build's,
    // decides where it links.
    fs::copy_file(VELMORA_SIM_PROGRAM, simulator);
    fs::create_directories((dir / c.program).parent_path());
    std::ofstream(dir / c.program) << "";
    // Only a simulator under tree/ gets a CMakeCache.txt at the tree's root, which makes tree a
    // build tree; root/usr/bin has none and counts as installed.
    if (std::string(c.simulator).starts_with("tree/"))
        std::ofstream(dir / "tree" / "CMakeCache.txt") << "";
    std::vector<std::string> args = c.args;
    // "@" becomes config/velmora under the test's folder, the same folder the installed layout
    // resolves to.
    for (std::string &arg : args)
        if (arg == "@")
            arg = (dir / "config" / "velmora").string();

    SimProcess sim;
    ASSERT_TRUE(sim.start(args, simulator.string()));
    ASSERT_TRUE(sim.waitFor("linked as")) << sim.output();
    const fs::path link = dir / c.link;
    EXPECT_TRUE(fs::is_symlink(link)) << sim.output();
    EXPECT_NE(sim.output().find("linked as " + link.string()), std::string::npos) << sim.output();
    sim.type("q\n");
    EXPECT_EQ(sim.finish(), 0) << sim.output();
    // After q the simulator has removed its link wherever it made it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SimFolder,
    ::testing::Values(FolderCase { "installed", "root/usr/bin/velmora-sim", "root/usr/bin/velmora", {},
                          "config/velmora/ports/COM1" },
        FolderCase {
            "build_tree", "tree/tools/sim/velmora-sim", "tree/app/velmora", {}, "tree/app/ports/COM1" },
        FolderCase { "user_folder_named", "tree/tools/sim/velmora-sim", "tree/app/velmora",
            { "--program-dir", "@" }, "config/velmora/ports/COM1" }),
    [](const auto &info) { return std::string(info.param.name); });

// A missing --program-dir outside the user's settings folder is not created; the run ends with
// status 2.
TEST(SimFolderRefusal, AMissingFolderThatIsNotTheUsersIsRefused)
{
    SimProcess sim;
    ASSERT_TRUE(
        sim.start({ "--program-dir", (fs::temp_directory_path() / "velmora-no-such-folder").string() }));
    EXPECT_EQ(sim.finish(), 2);
    EXPECT_NE(sim.output().find("does not exist"), std::string::npos) << sim.output();
}

} // namespace
