// Whether a device that is there again is the adapter that was opened: a
// table of identities, as the system would report them, with no hardware.

#include "link/adapter_identity.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

const QString kCh340 = QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0");
const QString kFtdiA = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
const QString kFtdiB = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B20K5678-if00-port0");
const QString kSocket1 = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
const QString kSocket2 = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");

AdapterIdentity ftdi(const QString &serial, const QString &byId, const QString &socket)
{
    return { serial, byId, socket, 0x0403, 0x6001 };
}
AdapterIdentity ch340(const QString &socket)
{
    return { {}, kCh340, socket, 0x1A86, 0x7523 };
}

struct IdentityCase {
    const char *name;
    AdapterIdentity opened;
    AdapterIdentity now;
    bool same;
};

class SameAdapterTest : public ::testing::TestWithParam<IdentityCase> { };

TEST_P(SameAdapterTest, DecidesByIdentityNotByName)
{
    EXPECT_EQ(sameAdapter(GetParam().opened, GetParam().now), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Identities, SameAdapterTest,
    ::testing::Values(
        IdentityCase { "same_serial_same_socket", ftdi(QStringLiteral("A10K1234"), kFtdiA, kSocket1),
            ftdi(QStringLiteral("A10K1234"), kFtdiA, kSocket1), true },
        // Replugged elsewhere: the serial number travels with the adapter.
        IdentityCase { "same_serial_other_socket", ftdi(QStringLiteral("A10K1234"), kFtdiA, kSocket1),
            ftdi(QStringLiteral("A10K1234"), kFtdiA, kSocket2), true },
        IdentityCase { "different_serial_same_socket", ftdi(QStringLiteral("A10K1234"), kFtdiA, kSocket1),
            ftdi(QStringLiteral("B20K5678"), kFtdiB, kSocket1), false },
        IdentityCase {
            "serial_then_none", ftdi(QStringLiteral("A10K1234"), kFtdiA, kSocket1), ch340(kSocket1), false },
        // Two CH340s share their stable name: only the socket tells them apart.
        IdentityCase { "same_model_without_serial_same_socket", ch340(kSocket1), ch340(kSocket1), true },
        IdentityCase { "same_model_without_serial_other_socket", ch340(kSocket1), ch340(kSocket2), false },
        IdentityCase { "same_serial_other_maker", { QStringLiteral("0001"), {}, {}, 0x0403, 0x6001 },
            { QStringLiteral("0001"), {}, {}, 0x10C4, 0xEA60 }, false },
        // Windows lists a serial number (or the system's instance) and no names.
        IdentityCase { "serial_alone", { QStringLiteral("7&1A2B&0&2"), {}, {}, 0x1A86, 0x7523 },
            { QStringLiteral("7&1A2B&0&2"), {}, {}, 0x1A86, 0x7523 }, true },
        // A pseudo-terminal, or a computer's own port: nothing to know it by.
        IdentityCase { "pts_without_identity_reused", {}, {}, false },
        IdentityCase { "name_without_identity_now_an_adapter", {}, ch340(kSocket1), false },
        IdentityCase { "adapter_now_a_name_without_identity", ch340(kSocket1), {}, false },
        IdentityCase { "socket_alone_is_no_identity", { {}, {}, kSocket1, {}, {} },
            { {}, {}, kSocket1, {}, {} }, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(SameDevice, PathsAndLinks)
{
    EXPECT_TRUE(sameDeviceNode(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")));
    EXPECT_TRUE(sameDeviceNode(QStringLiteral("\\\\.\\COM3"), QStringLiteral("\\\\.\\COM3")));
    EXPECT_FALSE(sameDeviceNode(QStringLiteral("\\\\.\\COM3"), QStringLiteral("\\\\.\\COM4")));
    // A missing device is no device: two of them are not the same one.
    EXPECT_FALSE(sameDeviceNode(QStringLiteral("/dev/velmora-a"), QStringLiteral("/dev/velmora-b")));
    EXPECT_FALSE(sameDeviceNode(QString(), QString()));
}
