// The lost line's return, with the adapter identities given by the test:
// the port number's device is a link that the test points at one
// pseudo-terminal and, after the hang-up, at another, which the identity
// reader says is the opened adapter or not. Waits for the watcher's own
// looks (a second apart), so it runs in real time.

#include "link/serial_link.h"
#include "protocol/line_watcher.h"

#include "../link/event_loop.h"
#include "support/pty.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 10s;

const QString kById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
const QString kSocket = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");

struct ReturnCase {
    const char *name;
    AdapterIdentity opened; // of the device when the port opened
    AdapterIdentity newcomer; // of what the port number leads to afterwards
    bool back;
};

class LineReturnTest : public ::testing::TestWithParam<ReturnCase> { };

TEST_P(LineReturnTest, SaidOnlyForTheSameAdapter)
{
    const ReturnCase &c = GetParam();
    PtyPair first;
    if (const std::string why = first.open(); !why.empty())
        GTEST_SKIP() << "no pseudo-terminal: " << why;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Port 1 is the link, as ports/COM1 would be.
    const QString port = dir.filePath(QStringLiteral("COM1"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(first.slavePath()), port));

    AdapterIdentity present = c.opened;
    int asked = 0;
    SerialLink link([port](int n) { return n == 1 ? port : QString(); });
    link.setIdentityReader([&](const QString &device) {
        EXPECT_EQ(device, port);
        ++asked;
        return present;
    });
    LineWatcher watcher(link);
    int lost = 0;
    QStringList back;
    QObject::connect(&watcher, &LineWatcher::lineLost, [&](const QString &) { ++lost; });
    QObject::connect(&watcher, &LineWatcher::lineBack, [&](const QString &device) { back.append(device); });
    ASSERT_TRUE(link.start());

    // Pulled out: the port's link goes with the line.
    ASSERT_TRUE(QFile::remove(port));
    first.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }, kDeadline));
    if (!c.opened.known()) {
        EXPECT_FALSE(watcher.watching()) << "an adapter without identity can never be proven back";
        return;
    }

    // Something is there again under port 1.
    PtyPair second;
    ASSERT_EQ(second.open(), "");
    present = c.newcomer;
    const int before = asked;
    ASSERT_TRUE(QFile::link(QString::fromStdString(second.slavePath()), port));
    // The decision comes in the look that reads the newcomer's identity.
    ASSERT_TRUE(waitUntil([&] { return asked > before; }, kDeadline));
    if (c.back) {
        EXPECT_EQ(back, QStringList { port });
        EXPECT_FALSE(watcher.watching());
    } else {
        EXPECT_TRUE(back.isEmpty()) << back.join(u' ').toStdString();
        EXPECT_TRUE(watcher.watching()) << "still looking for the lost adapter";
    }
    EXPECT_FALSE(link.isOpen()) << "reopened by itself";
}

INSTANTIATE_TEST_SUITE_P(Returns, LineReturnTest,
    ::testing::Values(
        ReturnCase { "same_adapter", { QStringLiteral("A10K1234"), kById, kSocket, 0x0403, 0x6001 },
            { QStringLiteral("A10K1234"), kById, kSocket, 0x0403, 0x6001 }, true },
        ReturnCase { "another_adapter_same_name",
            { QStringLiteral("A10K1234"), kById, kSocket, 0x0403, 0x6001 },
            { QStringLiteral("B20K5678"), {}, kSocket, 0x0403, 0x6001 }, false },
        ReturnCase { "a_terminal_where_the_adapter_was",
            { QStringLiteral("A10K1234"), kById, kSocket, 0x0403, 0x6001 }, {}, false },
        ReturnCase { "terminal_without_identity_reused", {}, {}, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
