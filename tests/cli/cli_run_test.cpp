// velmora-cli's commands run in this process, as the program runs them:
// the arguments in, a fake controller on a pseudo-terminal, the output
// streams recorded and the pauses between frames recorded instead of
// waited out.

#include "cli/cli_run.h"
#include "cli/console.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "link/port_resolver.h"
#include "model/command_notation_text.h"
#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/controller_session.h"
#include "protocol/frames.h"
#include "support/fake_controller.h"
#include "support/gbk.h"
#include "support/record_file.h"
#include "support/recording_console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;
using test::Bytes;
using test::RecordingConsole;

namespace {

using test::RecordingConsole;

class CliRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = controller.open(); !why.empty())
            GTEST_SKIP() << "no pseudo-terminal: " << why;
        ASSERT_TRUE(dir.isValid());
        device = QString::fromStdString(controller.path());
    }

    // Runs velmora-cli with the arguments; port n is the fake controller,
    // or the port of that number in `ports` where it is given.
    int run(const QStringList &arguments, bool terminal = false)
    {
        console = std::make_unique<RecordingConsole>(terminal);
        cli::CliContext context;
        context.console = console.get();
        if (ports)
            context.portList = ports;
        else if (!numbered.empty())
            context.resolver = [this](int n) { return numbered.contains(n) ? numbered.at(n) : QString(); };
        else
            context.resolver = [this](int) { return device; };
        context.settingsFolder = dir.path();
        context.watch = [this](ControllerSession &session) {
            this->session = &session;
            QObject::connect(&session, &ControllerSession::frameSent, &session,
                [this, &session](const std::vector<std::uint8_t> &bytes, bool sent) {
                    bytesSent += sent ? bytes.size() : 0;
                    lineRate = session.lineSettings().baudRate;
                    if (watchFrames)
                        watchFrames(bytes);
                });
        };
        context.pause = [this](int ms) {
            pauses.push_back(ms);
            // A real pause lets the controller read the frame before the
            // next send discards what the line still holds.
            controller.waitForBytes(bytesSent, 5s);
            QCoreApplication::processEvents();
            if (onPause)
                onPause();
        };
        return cli::runCli(arguments, context);
    }

    QString saveFile(const char *name, const Configuration &values)
    {
        const QString file = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(saveConfiguration(std::filesystem::path(file.toStdU16String()), values));
        return file;
    }
    QString writeFile(const char *name, const std::string &bytes)
    {
        const QString file = dir.filePath(QString::fromUtf8(name));
        std::ofstream(std::filesystem::path(file.toStdU16String()), std::ios::binary) << bytes;
        return file;
    }

    // The bytes of the frames, in order, exactly as they must arrive.
    static Bytes framesOf(std::initializer_list<std::string_view> frames)
    {
        Bytes all;
        for (std::string_view frame : frames) {
            const auto bytes = hexTextToBytes(frame);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }
    void expectLine(const Bytes &expected)
    {
        ASSERT_TRUE(controller.waitForBytes(expected.size(), 5s)) << err();
        EXPECT_EQ(controller.receivedBytes(), expected);
    }
    // The command has returned: whatever it wrote is on the line by now.
    bool lineSilent() { return controller.nothingArrived(); }

    std::string out() const { return console ? console->outText.toStdString() : std::string(); }
    std::string err() const { return console ? console->errText.toStdString() : std::string(); }

    test::FakeController controller;
    QTemporaryDir dir;
    QString device;
    std::unique_ptr<RecordingConsole> console;
    std::vector<int> pauses;
    std::size_t bytesSent = 0;
    int lineRate = 0; // the rate the port was opened at
    std::function<void()> onPause;
    std::function<void(const std::vector<std::uint8_t> &)> watchFrames; // every frame handed to the line
    ControllerSession *session = nullptr; // of the last run

    // Sends a panel report and waits until the command has shown it whole
    // (the quiet timer has ended it).
    void panelReport()
    {
        controller.reply({ 0x01, 0x77, 0x88, 0x02 });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!console->outText.contains(QStringLiteral("面板按键模式"))
            && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    PortLister ports;
    std::map<int, QString> numbered; // port n's device, where not every number is the controller
};

TEST_F(CliRunTest, WriteSendsTheFileWithItsPauses)
{
    Configuration values;
    values.portNumber = "7";
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "01 02";
    values.commands[*slotByNumber(70)] = "AB";
    values.commands[SlotTable::handshake()] = "5A";
    const QString file = saveFile("影院 1.mbqdx", values);

    EXPECT_EQ(run({ QStringLiteral("write"), file, QStringLiteral("--port"), QStringLiteral("2"),
                  QStringLiteral("--binding"), QStringLiteral("功放") }),
        0)
        << err();
    expectLine(framesOf({ BEGIN_FRAME, "ADBD3D010102", "ADBD3D46AB", "ADBD3D625A", makeBindingFrame(3),
        COMMIT_FRAME, END_FRAME }));
    // Each frame's own pause (one per character) and the operation's pauses,
    // as the window owes them.
    EXPECT_EQ(
        pauses, (std::vector<int> { 50, 18, 200, 12, 200, 10, 200, 50, 10, 200, 18, 200, 18, 200, 100, 18 }));
    EXPECT_EQ(out(), "写入完成\n");
}

// Stderr names the device a write reached, and says which commands go out
// padded, in show's words; stdout stays as scripts read it.
TEST_F(CliRunTest, WriteNamesItsDeviceAndPaddedCommands)
{
    Configuration values;
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "01 02";
    values.commands[*slotByNumber(2)] = "ABC";
    const QString file = saveFile("odd.mbqdx", values);

    ASSERT_EQ(run({ QStringLiteral("show"), file }), 0) << err();
    const QString warning = QStringLiteral("十六进制数字有 3 个（奇数）：最后一位会补 0，作为 C0 发送");
    ASSERT_TRUE(console->outText.contains(warning)) << out();

    EXPECT_EQ(run({ QStringLiteral("write"), file, QStringLiteral("-p"), QStringLiteral("1") }), 0) << err();
    expectLine(framesOf(
        { BEGIN_FRAME, "ADBD3D010102", "ADBD3D02ABC0", makeBindingFrame(0), COMMIT_FRAME, END_FRAME }));
    EXPECT_EQ(out(), "写入完成\n");
    const std::string said = err();
    const auto padded = said.find(QStringLiteral("velmora-cli: 注意：%1：%2：%3\n")
                                      .arg(file, slotCaption(*slotByNumber(2)), warning)
                                      .toStdString());
    const auto reached = said.find(QStringLiteral("端口 1：已打开 %1\n").arg(device).toStdString());
    EXPECT_NE(padded, std::string::npos) << said;
    EXPECT_NE(reached, std::string::npos) << said;
    EXPECT_LT(padded, reached) << "the file's warning comes before the port opens";
}

// listen says what it listens to, and how it ends, before anything comes;
// stdout holds only what the controller says.
TEST_F(CliRunTest, ListenSaysWhatItListensTo)
{
    const QString link = dir.filePath(QStringLiteral("ttyLINK"));
    ASSERT_TRUE(QFile::link(device, link));
    struct Case {
        QStringList arguments;
        QString said;
    };
    const Case cases[] = {
        { { QStringLiteral("-p"), QStringLiteral("1") },
            QStringLiteral("端口 1（%1），9600 波特").arg(device) },
        { { QStringLiteral("-d"), device, QStringLiteral("-r"), QStringLiteral("38400") },
            QStringLiteral("设备 %1，38400 波特").arg(device) },
        { { QStringLiteral("-d"), link }, QStringLiteral("设备 %1（%2），9600 波特").arg(link, device) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        EXPECT_EQ(
            run(QStringList { QStringLiteral("listen"), QStringLiteral("--seconds"), QStringLiteral("0") }
                + c.arguments),
            0);
        EXPECT_EQ(err(),
            QStringLiteral("正在监听%1，8N1；0 秒后结束，按 Ctrl+C 可提前结束\n").arg(c.said).toStdString());
        EXPECT_EQ(out(), "");
    }
}

// Ports given twice under different names reach one device: refused before
// any port opens, naming both as given and the device they share.
struct SameDeviceCase {
    const char *name;
    std::vector<const char *> arguments; // {dev}: the controller, {link} a link to it, {chain} a link to
                                         // that, {pin}: ports/COM3 pinned to it
    std::map<int, const char *> numbers; // port n as the numbering finds it
    const char *first;
    const char *second;
};

class SameDeviceTest : public CliRunTest, public ::testing::WithParamInterface<SameDeviceCase> { };

TEST_P(SameDeviceTest, RefusedBeforeAnyPortOpens)
{
    const SameDeviceCase &c = GetParam();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ports")));
    const std::map<QString, QString> names {
        { QStringLiteral("{dev}"), device },
        { QStringLiteral("{link}"), dir.filePath(QStringLiteral("ttyLINK")) },
        { QStringLiteral("{chain}"), dir.filePath(QStringLiteral("ttyCHAIN")) },
        { QStringLiteral("{pin}"), dir.filePath(QStringLiteral("ports/COM3")) },
    };
    ASSERT_TRUE(QFile::link(device, names.at(QStringLiteral("{link}"))));
    ASSERT_TRUE(QFile::link(names.at(QStringLiteral("{link}")), names.at(QStringLiteral("{chain}"))));
    ASSERT_TRUE(QFile::link(device, names.at(QStringLiteral("{pin}"))));
    const auto named = [&names](const char *text) {
        QString filled = QString::fromUtf8(text);
        for (const auto &[placeholder, path] : names)
            filled.replace(placeholder, path);
        return filled;
    };
    for (const auto &[n, text] : c.numbers)
        numbered[n] = named(text);
    QStringList arguments { QStringLiteral("erase") };
    for (const char *argument : c.arguments)
        arguments.append(named(argument));

    EXPECT_EQ(run(arguments), 1);
    EXPECT_EQ(err(),
        QStringLiteral("velmora-cli: %1 和 %2 是同一个设备 %3：一个串口只能给一次\n")
            .arg(named(c.first), named(c.second), device)
            .toStdString());
    EXPECT_EQ(session, nullptr) << "a session was made";
    EXPECT_TRUE(lineSilent());
    EXPECT_EQ(out(), "");
}

INSTANTIATE_TEST_SUITE_P(Ports, SameDeviceTest,
    ::testing::Values(SameDeviceCase { "number_and_its_pin", { "-p", "3", "-d", "{pin}" }, { { 3, "{dev}" } },
                          "端口 3", "{pin}" },
        SameDeviceCase {
            "number_and_its_device", { "-p", "1", "-d", "{dev}" }, { { 1, "{dev}" } }, "端口 1", "{dev}" },
        SameDeviceCase { "two_numbers_one_adapter", { "-p", "1", "-p", "2" },
            { { 1, "{dev}" }, { 2, "{link}" } }, "端口 1", "端口 2" },
        SameDeviceCase { "device_and_a_link", { "-d", "{dev}", "-d", "{link}" }, {}, "{dev}", "{link}" },
        SameDeviceCase { "links_of_links", { "-d", "{chain}", "-d", "{link}" }, {}, "{chain}", "{link}" },
        // A number that reaches nothing fails on its own when it opens.
        SameDeviceCase { "past_a_number_without_device", { "-p", "1", "-p", "4", "-d", "{link}" },
            { { 1, "{dev}" } }, "端口 1", "{link}" }),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    std::string fileBytes; // written as the file; empty name: no file
    QStringList extra;
    int status;
    const char *message; // part of the error output; $ stands for the file
};

class RefusedWriteTest : public CliRunTest, public ::testing::WithParamInterface<RefusedCase> { };

// Nothing reaches the controller when the file or a slot is wrong.
TEST_P(RefusedWriteTest, SendsNothing)
{
    const RefusedCase &c = GetParam();
    const QString file = std::string(c.name) == "missing_file" ? dir.filePath(QStringLiteral("nowhere.mbqdx"))
                                                               : writeFile("x.mbqdx", c.fileBytes);
    EXPECT_EQ(run(QStringList { QStringLiteral("write"), file } + c.extra), c.status) << err();
    std::string message = c.message;
    if (const auto at = message.find('$'); at != std::string::npos)
        message.replace(at, 1, file.toStdString());
    EXPECT_NE(err().find(message), std::string::npos) << err();
    EXPECT_TRUE(lineSilent());
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedWriteTest,
    ::testing::Values(RefusedCase { "missing_file", "", {}, 1, "找不到配置文件 $" },
        RefusedCase { "empty_file", "", {}, 1, "$ 不是配置文件" },
        RefusedCase {
            "passwd_like", "root:x:0:0:root:/root:/bin/bash\nbin:x:1:1::/bin:\n", {}, 1, "$ 不是配置文件" },
        RefusedCase {
            "random_bytes", std::string("\x89PNG\r\n\x1A\n\0\xFF\xFE", 11), {}, 1, "$ 不是配置文件" },
        RefusedCase { "slot_not_hex", test::gbk("[时序器]\r\n通道1开=01 02\r\n通道2关=0G\r\n"), {}, 1,
            "$：时序器 通道2关 的指令不是十六进制：0G" },
        RefusedCase { "slot_too_long", test::gbk("[扩展]\r\n扩展3=") + std::string(41, '1') + "\r\n", {}, 1,
            "$：扩展3 的指令超过 20 个字节" },
        RefusedCase { "no_command_at_all",
            test::gbk("[串口配置]\r\n端口号=1\r\n波特率=9600\r\n[扩展]\r\n扩展1=\r\n"), {}, 1,
            "$ 中没有任何指令" }),
    [](const auto &info) { return std::string(info.param.name); });

// A file beside which a save in place left its copy of the old content is
// judged as the window judges it: refused until the user decides, saying
// what each holds; a copy that only repeats the file blocks nothing.
TEST_F(CliRunTest, AFileWithAnUnfinishedSavesCopyIsRefused)
{
    Configuration values;
    values.portNumber = "1";
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "01 02";
    values.commands[*slotByNumber(2)] = "03 04";
    const auto bytesOf = [](const QString &name) {
        std::ifstream in(std::filesystem::path(name.toStdU16String()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const QString file = saveFile("客厅.mbqdx", values);
    const std::filesystem::path path(file.toStdU16String());
    const std::string bytes = bytesOf(file);
    values.commands[*slotByNumber(2)].clear();
    const std::string older = bytesOf(saveFile("older.mbqdx", values));
    const struct {
        const char *name;
        std::string copy;
        int status;
        const char *message;
    } cases[] = {
        { "whole copy", older, 1, "原内容的副本：1 条指令" },
        { "torn copy", bytes.substr(0, 40), 1, "不完整，不能用来恢复" },
        { "copy as the file", bytes, 0, "" },
    };
    for (const auto &c : cases) {
        std::ofstream(keptCopyPathFor(path), std::ios::binary | std::ios::trunc) << c.copy;
        EXPECT_EQ(run({ QStringLiteral("write"), file }), c.status) << c.name << ": " << err();
        EXPECT_NE(err().find(c.message), std::string::npos) << c.name << ": " << err();
        if (c.status != 0) {
            EXPECT_NE(err().find("现在的文件：2 条指令"), std::string::npos) << c.name << ": " << err();
            EXPECT_TRUE(lineSilent()) << c.name;
        }
        // The command line only reads: the copy stays for the user to decide.
        EXPECT_TRUE(std::filesystem::exists(keptCopyPathFor(path))) << c.name;
    }
}

// Asked for, an empty table is written: the controller's table is emptied.
// write with --port or --device takes the rate stored in the file unless
// --rate is given; a stored rate the window could not open with is an
// error then, not 9600.
struct StoredRateCase {
    const char *name;
    const char *stored;
    const char *rateOption; // nullptr: no --rate
    int rate; // 0: refused, exit 1, nothing sent
};

class StoredRateTest : public CliRunTest, public ::testing::WithParamInterface<StoredRateCase> { };

TEST_P(StoredRateTest, RateFromTheFileUnlessGiven)
{
    const StoredRateCase &c = GetParam();
    Configuration values;
    values.portNumber = "7";
    values.baudRate = c.stored;
    values.commands[*slotByNumber(1)] = "01";
    QStringList arguments { QStringLiteral("write"), saveFile("rate.mbqdx", values), QStringLiteral("--port"),
        QStringLiteral("2") };
    if (c.rateOption)
        arguments << QStringLiteral("--rate") << QString::fromUtf8(c.rateOption);
    const int status = run(arguments);
    if (c.rate == 0) {
        EXPECT_EQ(status, 1);
        EXPECT_NE(err().find("不可用；请用 --rate 指定"), std::string::npos) << err();
        EXPECT_TRUE(lineSilent());
        return;
    }
    EXPECT_EQ(status, 0) << err();
    EXPECT_EQ(lineRate, c.rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, StoredRateTest,
    ::testing::Values(StoredRateCase { "stored", "19200", nullptr, 19200 },
        StoredRateCase { "given_over_stored", "19200", "38400", 38400 },
        StoredRateCase { "empty_stored_refused", "", nullptr, 0 },
        StoredRateCase { "empty_stored_given", "", "115200", 115200 },
        StoredRateCase { "zero_stored_refused", "0", nullptr, 0 },
        StoredRateCase { "letters_stored_refused", "fast", nullptr, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// The present ports as the window's menu lists them, and for scripts.
TEST_F(CliRunTest, PortsListsTheNumbering)
{
    PinnedPort pin { 1, QStringLiteral("ports/COM1"), device };
    const QList<ListedPort> listed {
        { QStringLiteral("/dev/ttyUSB0"), true, QStringLiteral("USB Serial"), QStringLiteral("wch.cn"),
            0x1A86, 0x7523, QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0") },
        { QStringLiteral("/dev/ttyS0"), false, {}, {}, std::nullopt, std::nullopt, {} },
    };
    ports = [pin, listed] { return numberPorts({ pin }, listed); };
    EXPECT_EQ(run({ QStringLiteral("ports") }), 0);
    EXPECT_EQ(out(),
        "端口 1  " + device.toStdString()
            + "  经 ports/COM1\n"
              "无端口号  /dev/ttyUSB0  USB Serial  1A86:7523  "
              "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0\n"
              "端口 2  /dev/ttyS0\n");
    EXPECT_EQ(run({ QStringLiteral("ports"), QStringLiteral("--format"), QStringLiteral("tsv") }), 0);
    EXPECT_EQ(out(),
        "1\t" + device.toStdString()
            + "\t\t\t\tports/COM1\n"
              "0\t/dev/ttyUSB0\t1A86:7523\tUSB Serial\t/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0\t\n"
              "2\t/dev/ttyS0\t\t\t\t\n");
}

// Why a port did not open, and the warning for a built-in port, on stderr.
TEST_F(CliRunTest, StartReasonsAndTheBuiltInPortWarning)
{
    const QList<ListedPort> listed { { device, false, {}, {}, std::nullopt, std::nullopt, {} } };
    ports = [listed] { return numberPorts({}, listed); };
    EXPECT_EQ(run({ QStringLiteral("erase"), QStringLiteral("--port"), QStringLiteral("7") }), 2);
    EXPECT_EQ(err(), "velmora-cli: 串口打不开：端口 7 不存在\n");
    EXPECT_EQ(run({ QStringLiteral("erase"), QStringLiteral("--port"), QStringLiteral("1") }), 0);
    EXPECT_NE(err().find("velmora-cli: 注意：端口 1 是计算机自带的串口 " + device.toStdString()
                  + "，不是 USB 转串口适配器（如 CH340）\n"),
        std::string::npos)
        << err();
}

TEST_F(CliRunTest, EmptyTableOnlyWhenAskedFor)
{
    Configuration empty;
    empty.baudRate = "9600";
    const QString file = saveFile("empty.mbqdx", empty);
    EXPECT_EQ(run({ QStringLiteral("write"), file, QStringLiteral("--allow-empty") }), 0) << err();
    expectLine(framesOf({ BEGIN_FRAME, makeBindingFrame(0), COMMIT_FRAME, END_FRAME }));
}

TEST_F(CliRunTest, DeviceThatIsNotThereIsNamedAsGiven)
{
    const QString missing = dir.filePath(QStringLiteral("no-such-device"));
    EXPECT_EQ(run({ QStringLiteral("erase"), QStringLiteral("--device"), missing }), 2);
    EXPECT_NE(err().find(("串口打不开：设备 " + missing + " 不存在").toStdString()), std::string::npos)
        << err();
}

// A device path relative to the working folder is the file there, not a
// name under /dev.
TEST_F(CliRunTest, DeviceRelativeToTheWorkingFolder)
{
    const QString relative = QDir::current().relativeFilePath(device);
    ASSERT_TRUE(QDir::isRelativePath(relative)) << relative.toStdString();
    EXPECT_EQ(run({ QStringLiteral("erase"), QStringLiteral("--device"), relative }), 0) << err();
    expectLine(framesOf({ BEGIN_FRAME, ERASE_FRAME, END_FRAME }));
}

// Names given as bytes, as the program hands its arguments on: each one
// reaches the file of exactly those bytes, or is refused with its reason;
// never the file whose name the bytes become as UTF-16 and back (EF BF BD
// for each byte that is not UTF-8), and no other file appears.
namespace fs = std::filesystem;

// Runs in the scratch folder and goes back after.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path &folder)
        : m_before(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(m_before); }

private:
    fs::path m_before;
};

// What the serial library once made of a name: each byte that is not
// UTF-8 replaced by U+FFFD.
std::string replaced(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8().toStdString();
}

// Every name under the folder, by its bytes.
std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).native());
    return names;
}

class PathBytesTest : public CliRunTest {
protected:
    // QTemporaryDir takes names as text and cannot remove these.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(scratch(), ignored);
    }
    fs::path scratch() const { return fs::path(dir.path().toStdString()); }
    // "%/" stands for the scratch folder; other names are relative to it,
    // the working folder.
    std::string given(const std::string &name) const
    {
        return name.rfind("%/", 0) == 0 ? (scratch() / name.substr(2)).native() : name;
    }
    // The file the name means.
    fs::path whole(const std::string &name) const
    {
        const fs::path path(given(name));
        return path.is_absolute() ? path : scratch() / path;
    }
    // The arguments as the program has them from its command line.
    static QStringList arguments(std::initializer_list<std::string> bytes)
    {
        QStringList list;
        for (const std::string &argument : bytes)
            list.append(textOfBytes(argument));
        return list;
    }
};

struct DeviceCase {
    const char *name;
    const char *command; // erase, or send 0D
    std::string device; // as given
    enum Target { LinkToController, PlainFile, Nothing } target;
    int status;
    const char *said; // in the error stream; null: nothing to look for
};

class DeviceBytesTest : public PathBytesTest, public ::testing::WithParamInterface<DeviceCase> { };

TEST_P(DeviceBytesTest, TheNamedDeviceOrARefusal)
{
    const DeviceCase &c = GetParam();
    const bool reaches = c.target == DeviceCase::LinkToController;
    fs::create_directories(scratch() / "dir");
    const fs::path named = whole(c.device);
    const fs::path target = fs::path(controller.path());
    if (c.target == DeviceCase::LinkToController)
        fs::create_symlink(target, named);
    else if (c.target == DeviceCase::PlainFile)
        std::ofstream(named, std::ios::binary) << "not a port";
    // The name the bytes once became: opened, it would reach the
    // controller where the name itself must not, or nothing where it must.
    const fs::path decoy = fs::path(replaced(named.native()));
    if (decoy != named)
        fs::create_symlink(reaches ? scratch() / "nowhere" : target, decoy);
    const std::set<std::string> before = namesIn(scratch());

    int status = -1;
    {
        const WorkingFolder working(scratch());
        status = std::string(c.command) == "send"
            ? run(arguments({ "send", "0D", "--device", given(c.device), "--seconds", "0" }))
            : run(arguments({ "erase", "--device", given(c.device), "--no-record" }));
    }
    EXPECT_EQ(status, c.status) << err();
    if (c.said) {
        EXPECT_NE(err().find(c.said), std::string::npos) << err();
    }
    if (reaches)
        EXPECT_TRUE(controller.waitForBytes(1, 5s)) << err();
    else
        EXPECT_TRUE(lineSilent()) << "another file was opened";
    EXPECT_EQ(namesIn(scratch()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceBytesTest,
    ::testing::Values(DeviceCase { "chinese_absolute", "erase", "%/dir/\xE8\xAE\xBE\xE5\xA4\x87\xC3\xBF",
                          DeviceCase::LinkToController, 0, nullptr },
        DeviceCase {
            "gbk_relative", "erase", "dir/\xC9\xE8\xB1\xB8", DeviceCase::LinkToController, 0, nullptr },
        DeviceCase { "ff_absolute", "erase", "%/dir/\xFF", DeviceCase::LinkToController, 0, nullptr },
        DeviceCase { "ff_relative", "erase", "dir/\xFF", DeviceCase::LinkToController, 0, nullptr },
        DeviceCase { "ff_dot_relative", "send", "./dir/\xFF", DeviceCase::LinkToController, 0, nullptr },
        DeviceCase { "ff_plain_file", "erase", "%/dir/\xFF", DeviceCase::PlainFile, 2, "不是 UTF-8" },
        DeviceCase { "gbk_plain_file_relative", "send", "dir/\xC9\xE8\xB1\xB8", DeviceCase::PlainFile, 2,
            "不是 UTF-8" },
        DeviceCase { "ff_missing", "erase", "dir/\xFF", DeviceCase::Nothing, 2, "不存在" },
        DeviceCase { "ff_missing_send", "send", "%/dir/\xFF", DeviceCase::Nothing, 2, "不存在" }),
    [](const auto &info) { return std::string(info.param.name); });

struct FileNameCase {
    const char *name;
    const char *option; // --record or --log
    std::string file; // as given
};

class FileNameBytesTest : public PathBytesTest, public ::testing::WithParamInterface<FileNameCase> { };

TEST_P(FileNameBytesTest, TheNamedFileAndNoOther)
{
    const FileNameCase &c = GetParam();
    fs::create_directories(scratch() / "dir");
    const std::set<std::string> before = namesIn(scratch());
    int status = -1;
    {
        const WorkingFolder working(scratch());
        // A log alone: the record would go to the scratch folder too.
        status = std::string(c.option) == "--log"
            ? run(
                arguments({ "erase", "--device", controller.path(), "--log", given(c.file), "--no-record" }))
            : run(arguments({ "erase", "--device", controller.path(), "--record", given(c.file) }));
    }
    EXPECT_EQ(status, 0) << err();
    const fs::path file = whole(c.file);
    std::ifstream in(file, std::ios::binary);
    std::string head(3, '\0');
    ASSERT_TRUE(in.read(head.data(), 3)) << "no file named " << file.native();
    EXPECT_EQ(head, "\xEF\xBB\xBF");
    std::set<std::string> expected = before;
    expected.insert(file.lexically_relative(scratch()).native());
    EXPECT_EQ(namesIn(scratch()), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameBytesTest,
    ::testing::Values(FileNameCase { "record_chinese_absolute", "--record", "%/dir/一号厅 记录.csv" },
        FileNameCase { "record_gbk_relative", "--record", "\xBC\xC7\xC2\xBC.csv" },
        FileNameCase { "record_ff_absolute", "--record", "%/dir/\xFF.csv" },
        FileNameCase { "record_ff_relative", "--record", "dir/\xFF\xFE.csv" },
        FileNameCase { "log_chinese_relative", "--log", "dir/线路.log" },
        FileNameCase { "log_gbk_absolute", "--log", "%/\xCF\xDF\xC2\xB7.log" },
        FileNameCase { "log_ff_relative", "--log", "\xFF.log" }),
    [](const auto &info) { return std::string(info.param.name); });

struct SettingCase {
    const char *name;
    QStringList arguments;
    std::vector<std::string> frames;
    const char *closing;
};

class SettingTest : public CliRunTest, public ::testing::WithParamInterface<SettingCase> { };

TEST_P(SettingTest, SendsTheFramesOfTheWindow)
{
    EXPECT_EQ(run(GetParam().arguments), 0) << err();
    Bytes expected;
    for (const std::string &frame : GetParam().frames) {
        const auto bytes = hexTextToBytes(frame);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    expectLine(expected);
    EXPECT_EQ(out(), GetParam().closing);
}

INSTANTIATE_TEST_SUITE_P(Commands, SettingTest,
    ::testing::Values(SettingCase { "interval", { QStringLiteral("interval"), QStringLiteral("2A") },
                          { std::string(BEGIN_FRAME), "AD66887788DDCC2ABD", std::string(COMMIT_FRAME),
                              std::string(END_FRAME) },
                          "完成设置\n" },
        SettingCase { "rates",
            { QStringLiteral("rates"), QStringLiteral("--sequencer"), QStringLiteral("19200"),
                QStringLiteral("--projector"), QStringLiteral("38400"), QStringLiteral("--player"),
                QStringLiteral("115200"), QStringLiteral("--amplifier"), QStringLiteral("9600") },
            { std::string(BEGIN_FRAME), makeBaudFrame(1, kSequencerPortId),
                makeBaudFrame(2, kProjectorPortId), makeBaudFrame(3, kPlayerPortId),
                makeBaudFrame(0, kAmplifierPortId), std::string(COMMIT_FRAME), std::string(END_FRAME) },
            "完成设置\n" },
        SettingCase { "erase", { QStringLiteral("erase") },
            { std::string(BEGIN_FRAME), std::string(ERASE_FRAME), std::string(END_FRAME) },
            "完成设置\n完成擦除\n" }),
    [](const auto &info) { return std::string(info.param.name); });

// On a terminal the bar is redrawn in place and ends on its own line: the
// prompt that follows must not be glued to it.
TEST_F(CliRunTest, ProgressBarEndsOnItsOwnLine)
{
    Configuration values;
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "01";
    const QString file = saveFile("bar.mbqdx", values);
    EXPECT_EQ(run({ QStringLiteral("write"), file }, true), 0) << err();
    const std::string bar = err();
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), '\n');
    const auto lastDraw = bar.rfind('\r');
    ASSERT_NE(lastDraw, std::string::npos);
    EXPECT_NE(bar.find("100%", lastDraw), std::string::npos)
        << "the bar was drawn again after the end: " << bar;
    EXPECT_EQ(out(), "写入完成\n");
}

// Ctrl+C at each moment of a write: before the commit, the controller
// leaves its configuration state without one and the exit status says so;
// after it, the write took effect and is said and recorded as such.
struct InterruptCase {
    const char *name;
    std::string_view after; // Ctrl+C in the pause after this frame
    int status;
    bool committed;
    const char *said;
    const char *recorded;
};

class InterruptTest : public CliRunTest, public ::testing::WithParamInterface<InterruptCase> { };

TEST_P(InterruptTest, LineReportAndRecordAgree)
{
    const InterruptCase &c = GetParam();
    Configuration values;
    values.baudRate = "9600";
    for (int n = 1; n <= 5; ++n)
        values.commands[*slotByNumber(n)] = "0102";
    const QString file = saveFile("long.mbqdx", values);
    const Bytes trigger = hexTextToBytes(c.after);
    Bytes last;
    bool raised = false;
    watchFrames = [&](const std::vector<std::uint8_t> &bytes) { last = bytes; };
    onPause = [&] {
        if (!raised && last == trigger) {
            raised = true;
            std::raise(SIGINT);
        }
    };
    EXPECT_EQ(run({ QStringLiteral("write"), file }), c.status) << err();
    EXPECT_TRUE(raised);
    const Bytes line = controller.receivedBytes();
    const Bytes end = hexTextToBytes(END_FRAME);
    ASSERT_GE(line.size(), end.size());
    EXPECT_TRUE(std::equal(end.begin(), end.end(), line.end() - std::ptrdiff_t(end.size())));
    const Bytes commit = hexTextToBytes(COMMIT_FRAME);
    EXPECT_EQ(std::search(line.begin(), line.end(), commit.begin(), commit.end()) != line.end(), c.committed);
    EXPECT_NE(err().find(c.said), std::string::npos) << err();
    EXPECT_EQ(out(), "");
    const auto lines = test::recordLines(dir.filePath(QStringLiteral("记录.csv")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front()[test::kResult], QString::fromUtf8(c.recorded));
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptTest,
    ::testing::Values(
        InterruptCase { "before_binding", "ADBD3D010102", 130, false, "未提交任何更改", "中断" },
        InterruptCase {
            "between_binding_and_commit", "AD66887788CCDD00BD", 130, false, "未提交任何更改", "中断" },
        InterruptCase { "after_commit", COMMIT_FRAME, 0, true, "更改已提交", "中断（已生效）" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliRunTest, LineGoneMidWriteExitsThree)
{
    Configuration values;
    values.baudRate = "9600";
    for (int n = 1; n <= 10; ++n)
        values.commands[*slotByNumber(n)] = "0102";
    const QString file = saveFile("long.mbqdx", values);
    int seenPauses = 0;
    onPause = [&] {
        if (++seenPauses == 5)
            controller.hangUp();
    };
    EXPECT_EQ(run({ QStringLiteral("write"), file }), 3) << err();
    EXPECT_NE(err().find("数据未能送达控制器"), std::string::npos) << err();
    EXPECT_EQ(out(), "");
}

// What the controller says while an operation runs is printed as listen
// prints it, between the operation's own output.
TEST_F(CliRunTest, RepliesDuringAWriteGoToStdout)
{
    Configuration values;
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "01";
    values.commands[*slotByNumber(2)] = "02";
    const QString file = saveFile("replies.mbqdx", values);
    for (const bool terminal : { false, true }) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        controller.clear();
        bytesSent = 0;
        int seen = 0;
        onPause = [&] {
            if (++seen == 3)
                panelReport();
        };
        EXPECT_EQ(run({ QStringLiteral("write"), file }, terminal), 0) << err();
        EXPECT_EQ(out(), "01 77 88 02 \n面板地址为：01\n面板按键模式为：固定A码\n写入完成\n");
    }
}

struct RecordCase {
    const char *name;
    QStringList extra; // "%" stands for the test's folder
    const char *recordAt; // relative to the folder; nullptr: no record anywhere
    const char *complaint; // part of stderr; nullptr: none
};

class RecordTest : public CliRunTest, public ::testing::WithParamInterface<RecordCase> { };

// Every operation that reaches the line leaves one line, where it is asked
// for; a record that cannot be written is said and changes nothing else.
TEST_P(RecordTest, OneLinePerOperation)
{
    const RecordCase &c = GetParam();
    QStringList arguments { QStringLiteral("erase") };
    for (const QString &word : c.extra)
        arguments << QString(word).replace(QLatin1Char('%'), dir.path());
    EXPECT_EQ(run(arguments), 0) << err();
    expectLine(framesOf({ BEGIN_FRAME, ERASE_FRAME, END_FRAME }));
    if (c.complaint)
        EXPECT_NE(err().find(c.complaint), std::string::npos) << err();
    else
        EXPECT_EQ(err().find("velmora-cli:"), std::string::npos) << err();
    if (!c.recordAt) {
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("记录.csv"))));
        return;
    }
    QByteArray head;
    const auto lines = test::recordLines(dir.filePath(QString::fromUtf8(c.recordAt)), &head);
    EXPECT_TRUE(head.startsWith("\xEF\xBB\xBF"));
    ASSERT_EQ(lines.size(), 1u);
    const QStringList &line = lines.front();
    ASSERT_EQ(line.size(), 10) << line.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"))
                    .match(line[test::kTime])
                    .hasMatch())
        << line[test::kTime].toStdString();
    EXPECT_EQ(line[test::kProgram], QStringLiteral("velmora-cli"));
    EXPECT_EQ(line[test::kOperation], QStringLiteral("擦除数据"));
    EXPECT_EQ(line[test::kPort], QStringLiteral("1"));
    EXPECT_EQ(line[test::kDevice], device);
    EXPECT_EQ(line[test::kFile], QString());
    EXPECT_EQ(line[test::kHash], QString());
    EXPECT_EQ(line[test::kSlots], QStringLiteral("0"));
    EXPECT_EQ(line[test::kResult], QStringLiteral("完成"));
}

INSTANTIATE_TEST_SUITE_P(Places, RecordTest,
    ::testing::Values(RecordCase { "settings_folder", {}, "记录.csv", nullptr },
        RecordCase { "elsewhere", { QStringLiteral("--record"), QStringLiteral("%/bench.csv") }, "bench.csv",
            nullptr },
        RecordCase { "none", { QStringLiteral("--no-record") }, nullptr, nullptr },
        RecordCase { "unwritable", { QStringLiteral("--record"), QStringLiteral("%/missing/bench.csv") },
            nullptr, "无法写入操作记录" }),
    [](const auto &info) { return std::string(info.param.name); });

// The log: every frame and every reply with its time since the operation
// started, in hex and as ASCII.
TEST_F(CliRunTest, LogHoldsEveryFrameAndReply)
{
    Configuration values;
    values.baudRate = "9600";
    values.commands[*slotByNumber(1)] = "41 42";
    const QString file = saveFile("logged.mbqdx", values);
    const QString log = dir.filePath(QStringLiteral("line.log"));
    int seen = 0;
    onPause = [&] {
        if (++seen == 3)
            panelReport();
    };
    EXPECT_EQ(run({ QStringLiteral("write"), file, QStringLiteral("--log"), log }), 0) << err();
    QFile in(log);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines
        = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QRegularExpression entry(
        QStringLiteral("^端口 1 +(\\d+) ms (\\S+) ((?:[0-9A-F]{2} )+)\\|(.*)\\|$"));
    QStringList seenLines;
    long lastMs = -1;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const auto match = entry.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_GE(match.captured(1).toLong(), lastMs) << line.toStdString();
        lastMs = match.captured(1).toLong();
        seenLines << match.captured(2) + QLatin1Char(' ') + match.captured(3).trimmed() + QLatin1Char(' ')
                + match.captured(4);
    }
    // The panel's report came in the pause after BEGIN.
    EXPECT_EQ(seenLines.join(QLatin1Char('\n')).toStdString(),
        (QStringList { QStringLiteral("发送 AD 66 66 66 66 AA AA AA BD .ffff...."),
             QStringLiteral("收到 01 77 88 02 .w.."), QStringLiteral("发送 AD BD 3D 01 41 42 ..=.AB"),
             QStringLiteral("发送 AD 66 88 77 88 CC DD 00 BD .f.w....."),
             QStringLiteral("发送 AD 66 66 66 66 AA AB B1 BD .ffff...."),
             QStringLiteral("发送 AD 66 66 66 66 AA AA BB BD .ffff....") })
            .join(QLatin1Char('\n'))
            .toStdString());
    EXPECT_TRUE(lines
                    .filter(QRegularExpression(
                        QStringLiteral("^# .* 端口 1 \\(.*\\) 写入数据 开始，配置文件 .*logged.mbqdx$")))
                    .size()
        == 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        lines.filter(QRegularExpression(QStringLiteral("^# .* 端口 1 写入数据 完成，用时 \\d+ ms$"))).size(),
        1);
}

// send: the device on the line receives exactly the bytes, its answer is
// printed as the time since sending, hex and ASCII reading.
TEST_F(CliRunTest, SendPrintsTheDevicesAnswer)
{
    controller.answer({ 'P', 'W', 'R', ' ', 'O', 'N', '\r' }, { 'P', 'W', 'R', '=', 'O', 'N', '\r' });
    EXPECT_EQ(run({ QStringLiteral("send"), QStringLiteral("50 57 52 20 4f 4e 0d"), QStringLiteral("--port"),
                  QStringLiteral("3"), QStringLiteral("--rate"), QStringLiteral("19200"),
                  QStringLiteral("--seconds"), QStringLiteral("1") }),
        0)
        << err();
    EXPECT_EQ(controller.receivedBytes(), (Bytes { 'P', 'W', 'R', ' ', 'O', 'N', '\r' }));
    const QString printed = console->outText;
    const QRegularExpression line(QStringLiteral("^\\+(\\d+)  50 57 52 3D 4F 4E 0D  PWR=ON<CR>\n$"));
    EXPECT_TRUE(line.match(printed).hasMatch()) << out();
    EXPECT_NE(err().find("已发送 7 字节：50 57 52 20 4F 4E 0D"), std::string::npos) << err();
}

struct RefusedSendCase {
    const char *name;
    QStringList arguments;
    int status;
    const char *message; // part of the error output
};

class RefusedSendTest : public CliRunTest, public ::testing::WithParamInterface<RefusedSendCase> { };

// Nothing reaches the line, nothing is said to have been sent.
TEST_P(RefusedSendTest, SendsNothing)
{
    EXPECT_EQ(run(GetParam().arguments), GetParam().status) << err();
    EXPECT_NE(err().find(GetParam().message), std::string::npos) << err();
    EXPECT_EQ(err().find("已发送"), std::string::npos) << err();
    EXPECT_EQ(out(), "");
    EXPECT_TRUE(lineSilent());
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedSendTest,
    ::testing::Values(RefusedSendCase { "odd_digits",
                          { QStringLiteral("send"), QStringLiteral("AB C"), QStringLiteral("-p1") }, 1,
                          "第 4 个字符“C”：十六进制数字的个数是奇数" },
        RefusedSendCase { "mixed_notation",
            { QStringLiteral("send"), QStringLiteral("PWR ON<CR>"), QStringLiteral("-p1") }, 1,
            "第 1–3 个字符“PWR”：不是十六进制数字" },
        RefusedSendCase { "more_than_a_box",
            { QStringLiteral("send"), QString(42, QLatin1Char('1')), QStringLiteral("-p1") }, 1,
            "超过 20 字节的上限" },
        RefusedSendCase { "nothing", { QStringLiteral("send"), QStringLiteral(" "), QStringLiteral("-p1") },
            1, "没有要发送的字节" },
        RefusedSendCase { "device_missing",
            { QStringLiteral("send"), QStringLiteral("0D"), QStringLiteral("--device"),
                QStringLiteral("/dev/velmora-no-such-device") },
            2, "串口打不开：设备 /dev/velmora-no-such-device 不存在" }),
    [](const auto &info) { return std::string(info.param.name); });

// The device unplugged while send listens: the line's failure, exit 3.
TEST_F(CliRunTest, SendEndsWhenTheDeviceGoes)
{
    std::thread unplug([this] {
        if (controller.waitForBytes(1, 5s))
            controller.hangUp();
    });
    const int status = run({ QStringLiteral("send"), QStringLiteral("01"), QStringLiteral("-p2"),
        QStringLiteral("--seconds=60") });
    unplug.join();
    EXPECT_EQ(status, 3) << err();
    EXPECT_NE(err().find("已发送 1 字节"), std::string::npos) << err();
    EXPECT_NE(err().find("串口连接已中断"), std::string::npos) << err();
}

// Ctrl+C ends the listening as its time would: the bytes were sent.
TEST_F(CliRunTest, InterruptEndsSendsListening)
{
    std::thread interrupt([this] {
        if (controller.waitForBytes(1, 5s))
            std::raise(SIGINT);
    });
    const int status = run({ QStringLiteral("send"), QStringLiteral("01"), QStringLiteral("-p2"),
        QStringLiteral("--seconds=60") });
    interrupt.join();
    EXPECT_EQ(status, 0) << err();
    EXPECT_NE(err().find("没有收到回复"), std::string::npos) << err();
}

} // namespace
