// The words both front ends show for what failed below them: each reason
// names what the user gave (the port number and the device it reached, or
// the device alone) and the system's own words where there are some.

#include "model/slot_table.h"
#include "protocol/failure_texts.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One row holds the start error, how the user named the port, and the exact UTF-8 text both front
// ends should show; the name becomes the test's name.
struct StartCase {
    const char *name;
    StartError error;
    PortNaming naming;
    const char *text;
};

class StartFailureTextTest : public ::testing::TestWithParam<StartCase> { };

TEST_P(StartFailureTextTest, NamesThePortAsGiven)
{
    // toStdString gives UTF-8, so the comparison is byte for byte against the literal in the row.
    EXPECT_EQ(startFailureText(GetParam().error, GetParam().naming).toStdString(), GetParam().text);
}

// Most rows share this device path; rows with {} in its place have no device known, and their text
// then names the port number alone.
const QString kUsb = QStringLiteral("/dev/ttyUSB0");

// As the rows show, ByNumber gives "端口 n" with the device in full-width brackets when one is
// known, while ByDevice names the device alone. A process number of 0 leaves out the process
// clause, and the system's words, when given, follow a full-width colon.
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
        StartCase { "system_reason",
            { StartError::Kind::OpenFailed, 4, kUsb, 0, 9600, QStringLiteral("Input/output error") },
            PortNaming::ByNumber, "端口 4（/dev/ttyUSB0）无法打开：Input/output error" }),
    [](const auto &info) { return std::string(info.param.name); });

struct SlotNameCase {
    int number;
    const char *name;
};

// Each row pairs a slot number with the name slotName must give it; the test is named slot_
// followed by the number.
class SlotNameTest : public ::testing::TestWithParam<SlotNameCase> { };

// The group is named where the label alone is found in several groups.
TEST_P(SlotNameTest, AsTheWindowLabelsIt)
{
    // slotByNumber's result is dereferenced without a check, so every number in the rows must be
    // in the slot table.
    EXPECT_EQ(slotName(*slotByNumber(GetParam().number)).toStdString(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Slots, SlotNameTest,
    ::testing::Values(SlotNameCase { 1, "时序器 通道1开" }, SlotNameCase { 16, "时序器 通道8关" },
        SlotNameCase { 17, "投影机 电源开" }, SlotNameCase { 19, "播放器 电源开" },
        SlotNameCase { 25, "投影机 HDMI1" }, SlotNameCase { 54, "功放 HDMI1" }, SlotNameCase { 69, "扩展3" },
        SlotNameCase { 98, "扩展 K7效果器握手指令" }),
    [](const auto &info) { return "slot_" + std::to_string(info.param.number); });

} // namespace
