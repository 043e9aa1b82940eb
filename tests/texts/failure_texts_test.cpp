// The words both front ends show for what failed below them: each reason
// names what the user gave (the port number and the device it reached, or
// the device alone) and the system's own words where there are some.

#include "texts/failure_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

using namespace velmora;

namespace {

// Table-driven checks of the failure and port texts: startFailureText over a StartError and a
// PortNaming, portEntryText and openedPortText over a PortEntry, testSendFailureText over a
// TestSendFailure, and fileErrorText and systemErrorText over system error codes. Each suite pairs
// an input with the exact string expected and names every run after its row. The rows pin down
// that PortNaming::ByNumber words a port as "端口 N（device）" while ByDevice words it as "设备 device",
// that an empty device drops the parenthesis, and that system errors read in Chinese, with a
// numbered fallback only for codes outside the table.
struct StartCase {
    const char *name;
    StartError error;
    PortNaming naming;
    const char *text;
};

// One run per StartCase; texts are compared as std::string so a mismatch prints both UTF-8 texts
// in the failure message.
class StartFailureTextTest : public ::testing::TestWithParam<StartCase> { };

TEST_P(StartFailureTextTest, NamesThePortAsGiven)
{
    EXPECT_EQ(startFailureText(GetParam().error, GetParam().naming).toStdString(), GetParam().text);
}

// Device path shared by most StartCase and TestSendCase rows, so the rows differ only in what they
// test.
const QString kUsb = QStringLiteral("/dev/ttyUSB0");

// Builds an OpenFailed error with process id 0, rate 9600 and the given library words, then sets
// its system field to the errno value in the generic category, separately from the brace
// initializer; the pin_to_no_terminal row uses it to show ENOTTY worded as not a terminal, with
// the library's words left out.
StartError openFailed(int port, const char *device, int code, const char *libraryWords)
{
    StartError error { StartError::Kind::OpenFailed, port, QString::fromUtf8(device), 0, 9600,
        QString::fromUtf8(libraryWords) };
    error.system = std::error_code(code, std::generic_category());
    return error;
}

// Rows vary one thing at a time: kind, whether a device is known, naming mode, and the optional
// details. The brace lists fill StartError positionally: the 7th field holds a process name, the
// 8th and 9th a group and a user, the 10th is true when the user has already joined the group
// since login; in the two held_by_* rows the last two flags true, true give the this-process
// wording and false, true the another-copy wording. The rate_zero row shows a refused rate
// reported with no device, so no parenthesis.
INSTANTIATE_TEST_SUITE_P(Reasons, StartFailureTextTest,
    ::testing::Values(
        StartCase { "number_names_no_device", { StartError::Kind::NoSuchPort, 3, {}, 0, 9600, {} },
            PortNaming::ByNumber, "端口 3 不存在" },
        StartCase { "device_gone", { StartError::Kind::NoSuchPort, 1, kUsb, 0, 9600, {} },
            PortNaming::ByNumber, "端口 1（/dev/ttyUSB0）不存在" },
        StartCase { "device_given_is_gone", { StartError::Kind::NoSuchPort, 1, kUsb, 0, 9600, {} },
            PortNaming::ByDevice, "设备 /dev/ttyUSB0 不存在" },
        StartCase { "held_by_a_process", { StartError::Kind::PortBusy, 2, kUsb, 4711, 9600, {} },
            PortNaming::ByNumber, "端口 2（/dev/ttyUSB0）被其他程序占用（进程 4711）" },
        StartCase { "held", { StartError::Kind::PortBusy, 2, kUsb, 0, 9600, {} }, PortNaming::ByDevice,
            "设备 /dev/ttyUSB0 被其他程序占用" },
        StartCase { "name_the_library_cannot_take", { StartError::Kind::NameNotUsable, 1, kUsb, 0, 9600, {} },
            PortNaming::ByDevice,
            "设备 /dev/ttyUSB0 的名称不是 UTF-8，串口库无法按这个名称打开它；请改用名称为 UTF-8 "
            "的符号链接指向它" },
        StartCase { "rate_zero_before_any_device", { StartError::Kind::RateRefused, 1, {}, 0, 0, {} },
            PortNaming::ByNumber, "端口 1 不支持波特率 0" },
        StartCase { "no_rights",
            { StartError::Kind::AccessDenied, 1, kUsb, 0, 9600, QStringLiteral("Permission denied") },
            PortNaming::ByNumber, "端口 1（/dev/ttyUSB0）无权打开" },
        StartCase { "held_by_a_named_process",
            { StartError::Kind::PortBusy, 2, kUsb, 4711, 9600, {}, QStringLiteral("minicom") },
            PortNaming::ByNumber, "端口 2（/dev/ttyUSB0）被其他程序占用（minicom，进程 4711）" },
        // A port this program holds itself names no other program: not the
        // simulator that keeps the terminal open, not a stale guess.
        StartCase { "held_by_this_process",
            { StartError::Kind::PortBusy, 2, kUsb, 4711, 9600, {}, QStringLiteral("velmora-cli"), {}, {},
                false, {}, true, true },
            PortNaming::ByNumber, "端口 2（/dev/ttyUSB0）被本程序占用（本程序已打开同一设备）" },
        StartCase { "held_by_another_copy",
            { StartError::Kind::PortBusy, 2, kUsb, 4711, 9600, {}, QStringLiteral("velmora"), {}, {}, false,
                {}, false, true },
            PortNaming::ByDevice, "设备 /dev/ttyUSB0 被本程序的另一个副本占用（velmora，进程 4711）" },
        StartCase { "no_rights_not_in_the_group",
            { StartError::Kind::AccessDenied, 1, kUsb, 0, 9600, QStringLiteral("Permission denied"), {},
                QStringLiteral("dialout"), QStringLiteral("alice"), false },
            PortNaming::ByNumber,
            "端口 1（/dev/ttyUSB0）无权打开。请执行 sudo usermod -aG dialout alice，"
            "然后注销并重新登录" },
        StartCase { "no_rights_joined_since_login",
            { StartError::Kind::AccessDenied, 1, kUsb, 0, 9600, QStringLiteral("Permission denied"), {},
                QStringLiteral("dialout"), QStringLiteral("alice"), true },
            PortNaming::ByDevice,
            "设备 /dev/ttyUSB0 无权打开。用户 alice 已加入 dialout "
            "组，注销并重新登录后生效" },
        // Only the serial library's own words: never shown alone.
        StartCase { "library_words_only",
            { StartError::Kind::OpenFailed, 4, kUsb, 0, 9600, QStringLiteral("Input/output error") },
            PortNaming::ByNumber, "端口 4（/dev/ttyUSB0）无法打开（系统的说明：Input/output error）" },
        StartCase { "pin_to_no_terminal",
            openFailed(12, "/home/a/.config/velmora/ports/COM12", ENOTTY, "Inappropriate ioctl for device"),
            PortNaming::ByNumber,
            "端口 12（/home/a/.config/velmora/ports/COM12）无法打开：不是终端设备（不是串口）" },
        StartCase { "pin_to_a_plain_file",
            { StartError::Kind::NotADevice, 12, QStringLiteral("/home/a/.config/velmora/ports/COM12"), 0,
                9600, {} },
            PortNaming::ByNumber, "端口 12（/home/a/.config/velmora/ports/COM12）不是串口设备" }),
    [](const auto &info) { return std::string(info.param.name); });

// One port with both of its texts, so each row shows the same PortEntry as the menu lists it and
// as the field shows it once open.
struct PortEntryCase {
    const char *name;
    PortEntry entry;
    const char *listed; // as the menu lists it
    const char *opened; // as the field shows it once open
};

// Fills a PortEntry field by field; listed is derived from pin rather than passed, so a row with
// an empty pin is always a listed port and a row with a pin never is, e.g. unplugged_pin has pin
// ports/COM5 and so listed false.
PortEntry entry(int number, const char *device, const char *pin, bool usb, const char *description,
    std::optional<quint16> vendor = std::nullopt, std::optional<quint16> product = std::nullopt,
    const char *alias = "")
{
    PortEntry e;
    e.number = number;
    e.device = QString::fromUtf8(device);
    e.pin = QString::fromUtf8(pin);
    e.listed = e.pin.isEmpty();
    e.usb = usb;
    e.description = QString::fromUtf8(description);
    e.vendorId = vendor;
    e.productId = product;
    e.alias = QString::fromUtf8(alias);
    return e;
}

class PortEntryTextTest : public ::testing::TestWithParam<PortEntryCase> { };

// The two texts are checked with separate expectations, so a failure tells which of them differs.
TEST_P(PortEntryTextTest, ListedAndOpened)
{
    EXPECT_EQ(portEntryText(GetParam().entry).toStdString(), GetParam().listed);
    EXPECT_EQ(openedPortText(GetParam().entry).toStdString(), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortEntryTextTest,
    ::testing::Values(
        PortEntryCase { "ch340_by_id",
            entry(1, "/dev/ttyUSB0", "", true, "USB Serial", 0x1A86, 0x7523,
                "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"),
            "端口 1  /dev/ttyUSB0  USB Serial  1A86:7523  /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0",
            "已打开 /dev/ttyUSB0（USB Serial  1A86:7523）" },
        PortEntryCase { "windows_com_port",
            entry(3, "\\\\.\\COM3", "", true, "USB-SERIAL CH340", 0x1A86, 0x7523),
            "端口 3  COM3  USB-SERIAL CH340  1A86:7523", "已打开 COM3（USB-SERIAL CH340  1A86:7523）" },
        PortEntryCase { "built_in_by_position", entry(2, "/dev/ttyS0", "", false, ""), "端口 2  /dev/ttyS0",
            "注意：端口 2 是计算机自带的串口 /dev/ttyS0，不是 USB 转串口适配器（如 CH340）" },
        PortEntryCase { "built_in_pinned_on_purpose", entry(4, "/dev/ttyS0", "ports/COM4", false, ""),
            "端口 4  /dev/ttyS0  经 ports/COM4", "已打开 /dev/ttyS0" },
        PortEntryCase { "unplugged_pin", entry(5, "", "ports/COM5", false, ""),
            "端口 5  ports/COM5（设备不在）", "已打开 " },
        PortEntryCase { "shadowed_by_a_pin", entry(0, "/dev/ttyUSB1", "", true, ""), "无端口号  /dev/ttyUSB1",
            "已打开 /dev/ttyUSB1" }),
    [](const auto &info) { return std::string(info.param.name); });

// A TestSendFailure is its kind, the StartError behind it and, for NotSent, a LineFault; the rows
// fill them positionally.
struct TestSendCase {
    const char *name;
    TestSendFailure failure;
    PortNaming naming;
    const char *text;
};

class TestSendFailureTextTest : public ::testing::TestWithParam<TestSendCase> { };

// A test send that sent nothing, or not all, never reads as sent.
TEST_P(TestSendFailureTextTest, SaysWhatWasNotSent)
{
    // For NotOpened the expected text is the start-failure text behind a prefix, so the StartError
    // and naming pass straight through; for NotSent the StartError in the row shows nowhere and
    // the LineFault alone decides the words; NothingToSend needs no error at all.
    EXPECT_EQ(testSendFailureText(GetParam().failure, GetParam().naming).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Reasons, TestSendFailureTextTest,
    ::testing::Values(
        TestSendCase { "controller_port",
            { TestSendFailure::Kind::ControllerPort, { StartError::Kind::NoSuchPort, 1, kUsb, 0, 9600, {} } },
            PortNaming::ByNumber,
            "端口 "
            "1（/dev/ttyUSB0）是窗口连接控制器的串口：试发不把设备指令发给控制器，请选择直接连接设备的串口" },
        TestSendCase { "not_opened",
            { TestSendFailure::Kind::NotOpened, { StartError::Kind::PortBusy, 3, kUsb, 4711, 9600, {} } },
            PortNaming::ByNumber, "串口打不开：端口 3（/dev/ttyUSB0）被其他程序占用（进程 4711）" },
        TestSendCase { "device_given_not_opened",
            { TestSendFailure::Kind::NotOpened, { StartError::Kind::NoSuchPort, 1, kUsb, 0, 9600, {} } },
            PortNaming::ByDevice, "串口打不开：设备 /dev/ttyUSB0 不存在" },
        TestSendCase { "write_timed_out",
            { TestSendFailure::Kind::NotSent, { StartError::Kind::NoSuchPort, 3, kUsb, 0, 9600, {} },
                LineFault::TimedOut },
            PortNaming::ByNumber, "未能完整发送：串口发送超时（线路停滞或对方不接收）" },
        TestSendCase { "nothing", { TestSendFailure::Kind::NothingToSend, {} }, PortNaming::ByNumber,
            "没有要发送的字节" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The system's reasons inside Chinese messages are Chinese too; one the
// table lacks keeps its number and the system's words.
struct SystemCase {
    const char *name;
    FileError error;
    const char *text;
    bool begins = false; // the system's own words follow, and differ between systems
};

// Each SystemCase is one FileError with the text it must give.
class SystemErrorTextTest : public ::testing::TestWithParam<SystemCase> { };

TEST_P(SystemErrorTextTest, InTheUsersWords)
{
    // Rows flagged begins compare only a prefix of the UTF-8 bytes, since after it come the
    // system's own words; the whole text is streamed on failure so the differing part is visible.
    const std::string text = fileErrorText(GetParam().error).toStdString();
    if (GetParam().begins)
        EXPECT_EQ(text.substr(0, std::string(GetParam().text).size()), GetParam().text) << text;
    else
        EXPECT_EQ(text, GetParam().text);
}

// Pairs a FileError kind with an errno value as a std::error_code in the generic category.
FileError withErrno(FileError::Kind kind, int code)
{
    return { kind, std::error_code(code, std::generic_category()) };
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Codes, SystemErrorTextTest,
    ::testing::Values(
        SystemCase { "no_rights", withErrno(FileError::Kind::WriteFailed, EACCES), "无法写入（没有权限）" },
        SystemCase { "disk_full", withErrno(FileError::Kind::WriteFailed, ENOSPC), "无法写入（磁盘空间不足）" },
        SystemCase { "read_only_file_system", withErrno(FileError::Kind::WriteFailed, EROFS), "无法写入（文件系统为只读）" },
        SystemCase { "io", withErrno(FileError::Kind::Unreadable, EIO), "无法读取（读写设备出错）" },
        SystemCase { "busy", withErrno(FileError::Kind::Unreadable, EBUSY), "无法读取（设备或资源正忙）" },
        SystemCase { "no_reason_given", FileError { FileError::Kind::WriteFailed, {} }, "无法写入" },
        SystemCase { "not_in_the_table", withErrno(FileError::Kind::WriteFailed, EDOM), "无法写入（系统错误 33（系统的说明：", true }),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// Every error that opening, reading, writing or locking a file or a port can
// meet has Chinese words of its own: no English shows through.
TEST(SystemErrorTextTest, EveryErrorOfTheFileAndPortPathsIsChinese)
{
    // Some of these names may share one value on a given system, such as ENOTSUP and EOPNOTSUPP;
    // listing both only runs the same check twice.
    const int codes[] = {
        EACCES,
        EPERM,
        ENOENT,
        EBUSY,
        ENOSPC,
        EROFS,
        EIO,
        EISDIR,
        ENOTDIR,
        EEXIST,
        ENAMETOOLONG,
        ELOOP,
        EMFILE,
        ENFILE,
        ENOMEM,
        EFBIG,
        EOVERFLOW,
        EAGAIN,
        ENOTTY,
        ENXIO,
        ENODEV,
        EINTR,
        ETXTBSY,
        ETIMEDOUT,
        ECONNREFUSED,
        EHOSTUNREACH,
        ENETUNREACH,
        ENETDOWN,
        ECONNRESET,
        ECONNABORTED,
        ENOTCONN,
        EPIPE,
        EBADF,
        EINVAL,
        ENOLCK,
        EDEADLK,
        ENOSYS,
        ENOTSUP,
        EOPNOTSUPP,
        EXDEV,
        EMLINK,
        ENOBUFS,
        ECANCELED,
        EPROTO,
        ENOTEMPTY,
        E2BIG,
    };
    // Each code is checked on its own, with the code streamed into every failure so the offending
    // entry is named.
    for (int code : codes) {
        const QString text = systemErrorText(std::error_code(code, std::generic_category()));
        EXPECT_FALSE(text.isEmpty()) << code;
        // The fallback for codes outside the table contains 系统错误, as the not_in_the_table row
        // shows, so its absence means the code has wording of its own.
        EXPECT_FALSE(text.contains(QStringLiteral("系统错误"))) << code << ": " << text.toStdString();
        // Any ASCII letter means English showed through, such as a system message; digits and
        // full-width punctuation pass, since only letters below 0x80 fail.
        for (QChar c : text)
            EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << code << ": " << text.toStdString();
    }
}

} // namespace
