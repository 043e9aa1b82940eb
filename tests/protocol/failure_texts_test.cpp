// The words both front ends show for what failed below them: each reason
// names what the user gave (the port number and the device it reached, or
// the device alone) and the system's own words where there are some.

#include "protocol/failure_texts.h"

#include <gtest/gtest.h>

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
        StartCase { "system_reason",
            { StartError::Kind::OpenFailed, 4, kUsb, 0, 9600, QStringLiteral("Input/output error") },
            PortNaming::ByNumber, "端口 4（/dev/ttyUSB0）无法打开：Input/output error" }),
    [](const auto &info) { return std::string(info.param.name); });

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
