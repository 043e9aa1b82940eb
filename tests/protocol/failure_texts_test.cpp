// The words both front ends show for what failed below them: each reason
// names what the user gave (the port number and the device it reached, or
// the device alone) and the system's own words where there are some.

#include "model/slot_table.h"
#include "protocol/failure_texts.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

struct StartCase {
    const char *name;
    StartError error;
    PortNaming naming;
    const char *text;
};

class StartFailureTextTest : public ::testing::TestWithParam<StartCase> { };

TEST_P(StartFailureTextTest, NamesThePortAsGiven)
{
    EXPECT_EQ(startFailureText(GetParam().error, GetParam().naming).toStdString(), GetParam().text);
}

const QString kUsb = QStringLiteral("/dev/ttyUSB0");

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
        StartCase { "rate_zero_before_any_device", { StartError::Kind::RateRefused, 1, {}, 0, 0, {} },
            PortNaming::ByNumber, "端口 1 不支持波特率 0" },
        StartCase { "no_rights",
            { StartError::Kind::AccessDenied, 1, kUsb, 0, 9600, QStringLiteral("Permission denied") },
            PortNaming::ByNumber, "端口 1（/dev/ttyUSB0）无权打开：Permission denied" },
        StartCase { "held_by_a_named_process",
            { StartError::Kind::PortBusy, 2, kUsb, 4711, 9600, {}, QStringLiteral("minicom") },
            PortNaming::ByNumber, "端口 2（/dev/ttyUSB0）被其他程序占用（minicom，进程 4711）" },
        StartCase { "no_rights_not_in_the_group",
            { StartError::Kind::AccessDenied, 1, kUsb, 0, 9600, QStringLiteral("Permission denied"), {},
                QStringLiteral("dialout"), QStringLiteral("alice"), false },
            PortNaming::ByNumber,
            "端口 1（/dev/ttyUSB0）无权打开：Permission denied。请执行 sudo usermod -aG dialout alice，"
            "然后注销并重新登录" },
        StartCase { "no_rights_joined_since_login",
            { StartError::Kind::AccessDenied, 1, kUsb, 0, 9600, QStringLiteral("Permission denied"), {},
                QStringLiteral("dialout"), QStringLiteral("alice"), true },
            PortNaming::ByDevice,
            "设备 /dev/ttyUSB0 无权打开：Permission denied。用户 alice 已加入 dialout "
            "组，注销并重新登录后生效" },
        StartCase { "system_reason",
            { StartError::Kind::OpenFailed, 4, kUsb, 0, 9600, QStringLiteral("Input/output error") },
            PortNaming::ByNumber, "端口 4（/dev/ttyUSB0）无法打开：Input/output error" }),
    [](const auto &info) { return std::string(info.param.name); });

struct PortEntryCase {
    const char *name;
    PortEntry entry;
    const char *listed; // as the menu lists it
    const char *opened; // as the field shows it once open
};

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

struct SlotNameCase {
    int number;
    const char *name;
};

class SlotNameTest : public ::testing::TestWithParam<SlotNameCase> { };

// The group is named where the label alone is found in several groups.
TEST_P(SlotNameTest, AsTheWindowLabelsIt)
{
    EXPECT_EQ(slotName(*slotByNumber(GetParam().number)).toStdString(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Slots, SlotNameTest,
    ::testing::Values(SlotNameCase { 1, "时序器 通道1开" }, SlotNameCase { 16, "时序器 通道8关" },
        SlotNameCase { 17, "投影机 电源开" }, SlotNameCase { 19, "播放器 电源开" },
        SlotNameCase { 25, "投影机 HDMI1" }, SlotNameCase { 54, "功放 HDMI1" }, SlotNameCase { 69, "扩展3" },
        SlotNameCase { 98, "扩展 K7效果器握手指令" }),
    [](const auto &info) { return "slot_" + std::to_string(info.param.number); });

} // namespace
