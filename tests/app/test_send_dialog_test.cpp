// The command helper's test send in the real window: the device on its own
// pseudo-terminal gets exactly the bytes shown at the chosen rate, its
// answer is listed with its reading, the window's own open port is refused,
// and closing the helper or the window while it listens lets the port go.

#include "app/main_window.h"
#include "app/single_line_box.h"
#include "app/tab_control.h"
#include "app/translations.h"
#include "link/serial_link.h"
#include "model/checksum.h"
#include "model/slot_table.h"
#include "protocol/controller_session.h"
#include "support/fake_controller.h"
#include "support/modal.h"
#include "support/posted_events.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using test::Bytes;
using test::part;

namespace {

QStringList row(QTreeWidgetItem *item)
{
    return { item->text(0), item->text(1), item->text(2) };
}

class TestSendDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(installQtTranslations()); }

    void SetUp() override
    {
        if (const std::string why = controller.open(); !why.empty())
            GTEST_SKIP() << "no pseudo-terminal: " << why;
        if (const std::string why = device.open(); !why.empty())
            GTEST_SKIP() << "no pseudo-terminal: " << why;
        ASSERT_TRUE(dir.isValid());
        // Two adapters, as the system lists them; the window numbers them.
        const QList<ListedPort> listed {
            { QString::fromStdString(controller.path()), true, QStringLiteral("USB-SERIAL CH340"),
                QStringLiteral("wch.cn"), 0x1A86, 0x7523, {} },
            { QString::fromStdString(device.path()), true, QStringLiteral("FT232R USB UART"),
                QStringLiteral("FTDI"), 0x0403, 0x6001, {} },
        };
        MainWindowOptions options { dir.path(), {} };
        options.portList = [listed] { return numberPorts({}, listed); };
        for (const PortEntry &entry : options.portList()) {
            if (entry.device == QString::fromStdString(controller.path()))
                controllerPort = entry.number;
            if (entry.device == QString::fromStdString(device.path()))
                devicePort = entry.number;
        }
        ASSERT_GT(controllerPort, 0);
        ASSERT_GT(devicePort, 0);
        window = std::make_unique<MainWindow>(options);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens the helper on the projector's power-on box with F2 and hands it
    // to `act`; true when it was acted on.
    bool withHelper(const std::function<void(QWidget *)> &act)
    {
        auto *box = qobject_cast<CommandBox *>(window->commandBox(*slotByNumber(17)));
        EXPECT_NE(box, nullptr);
        window->controls().tabs->setCurrentIndex(0);
        box->setFocus();
        bool acted = false;
        test::onNextModal([&](QWidget *dialog) {
            acted = true;
            act(dialog);
            if (dialog->isVisible())
                dialog->close();
        });
        QTest::keyClick(box, Qt::Key_F2);
        return acted;
    }

    void choose(QWidget *dialog, int port, int rate)
    {
        part<QLineEdit>(dialog, "试发端口")->setText(QString::number(port));
        auto *rates = part<QComboBox>(dialog, "试发波特率");
        rates->setCurrentIndex(rates->findData(rate));
        ASSERT_EQ(rates->currentData().toInt(), rate);
    }

    // Whether the device's port can be opened now: only once the helper has
    // let it go.
    bool deviceFree() const
    {
        SerialLink probe([path = QString::fromStdString(device.path())](int) { return path; });
        return probe.start().ok();
    }

    test::FakeController controller;
    test::FakeController device;
    int controllerPort = 0;
    int devicePort = 0;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(TestSendDialogTest, SendsTheBytesShownAndListsTheAnswer)
{
    // <STX>PON<ETX> with its XOR appended, answered <ACK>PON<CR>.
    const Bytes sent { 0x02, 0x50, 0x4F, 0x4E, 0x03, 0x50 };
    device.answer(sent, { 0x06, 0x50, 0x4F, 0x4E, 0x0D });
    ASSERT_TRUE(withHelper([&](QWidget *dialog) {
        part<QLineEdit>(dialog, "输入")->setText(QStringLiteral("<STX>PON<ETX>"));
        auto *checksum = part<QComboBox>(dialog, "校验算法");
        checksum->setCurrentIndex(checksum->findData(int(ChecksumKind::Xor8)));
        choose(dialog, devicePort, 19200);
        EXPECT_EQ(part<QLabel>(dialog, "试发设备")->text(), QString::fromStdString(device.path()));
        auto *send = part<QPushButton>(dialog, "试发按钮");
        send->click();
        // Listening, the helper stays usable: the button stops it.
        EXPECT_EQ(send->text(), QStringLiteral("停止"));
        EXPECT_EQ(device.lineSpeed(), 19200);
        auto *replies = part<QTreeWidget>(dialog, "回复列表");
        ASSERT_TRUE(test::waitFor([&] { return replies->topLevelItemCount() == 1; }));
        EXPECT_EQ(device.receivedBytes(), sent);
        const QStringList shown = row(replies->topLevelItem(0));
        EXPECT_TRUE(shown[0].startsWith(QLatin1Char('+'))) << shown[0].toStdString();
        EXPECT_EQ(
            shown.mid(1), (QStringList { QStringLiteral("06 50 4F 4E 0D"), QStringLiteral("<ACK>PON<CR>") }));
        EXPECT_TRUE(part<QLabel>(dialog, "试发状态")
                        ->text()
                        .startsWith(QStringLiteral("已发送 6 字节到端口 %1").arg(devicePort)))
            << part<QLabel>(dialog, "试发状态")->text().toStdString();
        send->click();
        EXPECT_EQ(send->text(), QStringLiteral("发送"));
        EXPECT_TRUE(part<QLabel>(dialog, "试发状态")->text().contains(QStringLiteral("收到 1 条回复")));
        EXPECT_TRUE(deviceFree());
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }));
    // The controller heard nothing of it; the box holds what was proven.
    EXPECT_TRUE(controller.receivedBytes().empty());
    EXPECT_EQ(window->commandBox(*slotByNumber(17))->text(), QStringLiteral("02 50 4F 4E 03 50"));
}

// The window's port is open on the controller: device bytes must not go
// there, whichever number reaches it.
TEST_F(TestSendDialogTest, TheWindowsOwnPortIsRefused)
{
    window->controls().portNumber->setText(QString::number(controllerPort));
    window->controls().baudRate->setText(QStringLiteral("9600"));
    window->controls().start->click();
    ASSERT_TRUE(window->session().isOpen()) << window->statusText().toStdString();
    ASSERT_TRUE(withHelper([&](QWidget *dialog) {
        // Offered first is the device, not the controller.
        EXPECT_EQ(part<QLineEdit>(dialog, "试发端口")->text(), QString::number(devicePort));
        part<QLineEdit>(dialog, "输入")->setText(QStringLiteral("PWR ON<CR>"));
        choose(dialog, controllerPort, 9600);
        EXPECT_TRUE(
            part<QLabel>(dialog, "试发设备")->text().endsWith(QStringLiteral("（窗口的控制器端口）")));
        auto *send = part<QPushButton>(dialog, "试发按钮");
        send->click();
        EXPECT_EQ(send->text(), QStringLiteral("发送"));
        EXPECT_EQ(part<QLabel>(dialog, "试发状态")->text(),
            QStringLiteral(
                "端口 %1（%2）是窗口连接控制器的串口：试发不把设备指令发给控制器，请选择直接连接设备的串口")
                .arg(controllerPort)
                .arg(QString::fromStdString(controller.path())));
        EXPECT_EQ(part<QTreeWidget>(dialog, "回复列表")->topLevelItemCount(), 0);
    }));
    EXPECT_TRUE(controller.nothingArrived());
    EXPECT_TRUE(window->session().isOpen());
}

// The port field has 端口号's menu of present ports: F4 lists them, and
// choosing one puts its number in the field.
TEST_F(TestSendDialogTest, ThePortFieldHasThePortMenu)
{
    QStringList listed;
    ASSERT_TRUE(withHelper([&](QWidget *dialog) {
        auto *field = part<QLineEdit>(dialog, "试发端口");
        field->setText(QStringLiteral("9"));
        const QString chosen = QStringLiteral("端口 %1  ").arg(devicePort);
        listed = test::choosePortMenuEntry(
            [&] {
                field->setFocus();
                QTest::keyClick(field, Qt::Key_F4);
            },
            chosen);
        EXPECT_EQ(field->text(), QString::number(devicePort));
        EXPECT_EQ(part<QLabel>(dialog, "试发设备")->text(), QString::fromStdString(device.path()));
    }));
    EXPECT_EQ(listed.size(), 2) << listed.join(QLatin1Char('|')).toStdString();
}

// A port that does not open says why; nothing reads as sent.
TEST_F(TestSendDialogTest, APortThatDoesNotOpenSaysWhy)
{
    ASSERT_TRUE(withHelper([&](QWidget *dialog) {
        part<QLineEdit>(dialog, "输入")->setText(QStringLiteral("PWR ON<CR>"));
        choose(dialog, 7, 9600);
        EXPECT_EQ(part<QLabel>(dialog, "试发设备")->text(), QStringLiteral("（没有这个端口）"));
        part<QPushButton>(dialog, "试发按钮")->click();
        EXPECT_EQ(part<QLabel>(dialog, "试发状态")->text(), QStringLiteral("串口打不开：端口 7 不存在"));
    }));
}

// Nothing that does not become bytes can be sent.
TEST_F(TestSendDialogTest, OnlySoundBytesCanBeSent)
{
    ASSERT_TRUE(withHelper([&](QWidget *dialog) {
        auto *input = part<QLineEdit>(dialog, "输入");
        auto *send = part<QPushButton>(dialog, "试发按钮");
        input->setText(QStringLiteral("PWR<CE>"));
        EXPECT_FALSE(send->isEnabled());
        input->clear();
        EXPECT_FALSE(send->isEnabled());
        input->setText(QStringLiteral("PWR ON<CR>"));
        EXPECT_TRUE(send->isEnabled());
    }));
}

struct CloseCase {
    const char *name;
    bool wholeWindow; // else only the helper
};

class ClosingWhileListening : public TestSendDialogTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(ClosingWhileListening, LetsThePortGo)
{
    ASSERT_TRUE(withHelper([&](QWidget *dialog) {
        part<QLineEdit>(dialog, "输入")->setText(QStringLiteral("PWR ON<CR>"));
        choose(dialog, devicePort, 9600);
        part<QPushButton>(dialog, "试发按钮")->click();
        ASSERT_TRUE(device.waitForBytes(7, 5s));
        ASSERT_EQ(part<QPushButton>(dialog, "试发按钮")->text(), QStringLiteral("停止"));
        // A reply on its way as the helper goes.
        ASSERT_TRUE(device.reply({ 0x06 }));
        if (GetParam().wholeWindow)
            QApplication::closeAllWindows();
        else
            dialog->close();
    }));
    EXPECT_TRUE(deviceFree());
    // Whatever was still queued finds nobody.
    test::deliverPostedEvents();
    EXPECT_EQ(window->commandBox(*slotByNumber(17))->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingWhileListening,
    ::testing::Values(CloseCase { "helper", false }, CloseCase { "window", true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
