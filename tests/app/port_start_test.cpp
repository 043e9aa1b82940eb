// The start button and the status line against pseudo-terminal ports.

#include "app/main_window.h"
#include "app/port_menu.h"
#include "link/lock_files.h"
#include "protocol/controller_session.h"
#include "support/modal.h"
#include "support/pty.h"
#include "texts/failure_texts.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// kClosed is the status line every test expects whenever no port is open, whether the start was
// refused, failed or the line was lost.
const QString kClosed = QStringLiteral("状态：串口未打开...");

class PortStartTest : public test::PtyFixture {
protected:
    void SetUp() override
    {
        test::PtyFixture::SetUp();
        // When the base fixture has already skipped the test, stop here so the directory assertion
        // does not turn the skip into a failure.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
    }

    // The window with port n answered by `resolve`.
    MainWindow &open(PortResolver resolve, std::optional<QStringList> lockFolders = {})
    {
        // The temporary directory path goes first and the resolver maps a typed port number to a
        // device path; lockFolders stays unset unless a test passes its own folders, as ReasonTest
        // does.
        MainWindowOptions options { m_dir.path(), std::move(resolve) };
        options.lockFolders = std::move(lockFolders);
        // Assigning here destroys any window an earlier open made in the same test.
        m_window = std::make_unique<MainWindow>(options);
        return *m_window;
    }
    // Both boxes are overwritten before the press, so each call replaces what the previous call
    // typed, and the window reads them on the click.
    void click(const QString &port, const QString &rate)
    {
        m_window->controls().portNumber->setText(port);
        m_window->controls().baudRate->setText(rate);
        QTest::mouseClick(m_window->controls().start, Qt::LeftButton);
    }
    const WindowControls &ui() const { return m_window->controls(); }
    QString caption() const { return m_window->controls().start->text(); }
    // This and buttonsDisabled both return true for an empty button list, so they only prove
    // something when deviceButtons yields buttons.
    bool buttonsEnabled() const
    {
        for (QPushButton *button : ui().deviceButtons()) {
            if (!button->isEnabled())
                return false;
        }
        return true;
    }
    bool buttonsDisabled() const
    {
        for (QPushButton *button : ui().deviceButtons()) {
            if (button->isEnabled())
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

// One start attempt: name labels the test instance, resolvedPort is the number the resolver must
// be asked last, and status is the expected status line.
struct StartCase {
    const char *name;
    const char *portText;
    const char *rateText;
    int resolvedPort;
    const char *status;
};

class StartCaseTest : public PortStartTest, public ::testing::WithParamInterface<StartCase> { };

TEST_P(StartCaseTest, OpenDisplay)
{
    const StartCase &c = GetParam();
    std::vector<int> asked;
    const QString device = QString::fromStdString(pty.slavePath());
    // The resolver records every number it is asked and always answers with the pseudo-terminal,
    // so only the parsing of the port box decides resolvedPort.
    open([&asked, device](int n) {
        asked.push_back(n);
        return device;
    });
    click(QString::fromUtf8(c.portText), QString::fromUtf8(c.rateText));
    ASSERT_TRUE(m_window->session().isOpen());
    ASSERT_FALSE(asked.empty());
    // Only the last request is checked, because the window may ask the resolver more than once per
    // click.
    EXPECT_EQ(asked.back(), c.resolvedPort);
    EXPECT_EQ(m_window->statusText(), QString::fromUtf8(c.status));
    EXPECT_EQ(caption(), QStringLiteral("关闭"));
    EXPECT_TRUE(buttonsEnabled());
}

// Worked cases: "COM3", "0" and "-4" all end at port 1; full-width "３" and "１１５２００" read as 3 and
// 115200; " 12" reads as 12, and "38400abc" keeps its leading digits, 38400.
INSTANTIATE_TEST_SUITE_P(Cases, StartCaseTest,
    ::testing::Values(
        StartCase { "port1", "1", "9600", 1, "状态：串口号:1,波特率:9600,数据位:8,停止位:1,奇偶效验:假" },
        StartCase { "com3_reads_as_1", "COM3", "9600", 1,
            "状态：串口号:1,波特率:9600,数据位:8,停止位:1,奇偶效验:假" },
        StartCase { "zero", "0", "9600", 1, "状态：串口号:1,波特率:9600,数据位:8,停止位:1,奇偶效验:假" },
        StartCase { "negative", "-4", "9600", 1, "状态：串口号:1,波特率:9600,数据位:8,停止位:1,奇偶效验:假" },
        StartCase { "full_width", "３", "１１５２００", 3,
            "状态：串口号:3,波特率:115200,数据位:8,停止位:1,奇偶效验:假" },
        StartCase { "leading_space", " 12", "38400abc", 12,
            "状态：串口号:12,波特率:38400,数据位:8,停止位:1,奇偶效验:假" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PortStartTest, RestartWithANewRateAndThenAMissingPort)
{
    const QString device = QString::fromStdString(pty.slavePath());
    // Only port 1 has a device; any other number gets an empty path, which the window treats as a
    // missing port.
    open([device](int n) { return n == 1 ? device : QString(); });
    click(QStringLiteral("1"), QStringLiteral("9600"));
    ASSERT_EQ(caption(), QStringLiteral("关闭"));
    // A second click while open restarts at 19200 and stays open, with the new rate in the status
    // line.
    click(QStringLiteral("1"), QStringLiteral("19200"));
    EXPECT_EQ(
        m_window->statusText(), QStringLiteral("状态：串口号:1,波特率:19200,数据位:8,停止位:1,奇偶效验:假"));
    EXPECT_EQ(caption(), QStringLiteral("关闭"));
    // Port 7 resolves to nothing, so the open session closes and the display falls back to the
    // closed state with disabled buttons.
    click(QStringLiteral("7"), QStringLiteral("19200"));
    EXPECT_FALSE(m_window->session().isOpen());
    EXPECT_EQ(m_window->statusText(), kClosed);
    EXPECT_EQ(caption(), QStringLiteral("启动"));
    EXPECT_TRUE(buttonsDisabled());
}

TEST_F(PortStartTest, EmptyRateIsRefused)
{
    const QString device = QString::fromStdString(pty.slavePath());
    open([device](int) { return device; });
    // With an empty rate the session stays closed even though the resolver would answer.
    click(QStringLiteral("1"), QString());
    EXPECT_FALSE(m_window->session().isOpen());
    EXPECT_EQ(m_window->statusText(), kClosed);
    EXPECT_TRUE(buttonsDisabled());
}

TEST_F(PortStartTest, SecondTryThatSucceedsLeavesTheDisplay)
{
    const QString device = QString::fromStdString(pty.slavePath());
    int calls = 0;
    // The first lookup returns an empty path and the second returns the pseudo-terminal; the
    // single click consumes both.
    open([&calls, device](int) { return ++calls == 1 ? QString() : device; });
    click(QStringLiteral("1"), QStringLiteral("9600"));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(m_window->session().isOpen());
    // The session ends open after the retry, while the status line, caption and buttons are
    // expected to stay in their closed state.
    EXPECT_EQ(m_window->statusText(), kClosed);
    EXPECT_EQ(caption(), QStringLiteral("启动"));
    EXPECT_TRUE(buttonsDisabled());
}

// Why a start failed, in the status bar's field; the status line keeps its
// own text. {device}, {pid} and {name} stand for the pseudo-terminal, and
// the process and program that hold it.
enum class Holder { None, LockFile };

// field is the expected port-field text with placeholders filled in by the test; opens says
// whether the session should end open and defaults to false.
struct ReasonCase {
    const char *name;
    const char *portText;
    const char *rateText;
    Holder holder;
    const char *field;
    bool opens = false;
};

class ReasonTest : public PortStartTest, public ::testing::WithParamInterface<ReasonCase> {
protected:
    void TearDown() override
    {
        // The holder runs sleep 60; it is killed and waited for here, before the base fixture
        // tears down, so it never outlives the test.
        if (m_holder.state() != QProcess::NotRunning) {
            m_holder.kill();
            m_holder.waitForFinished();
        }
        PortStartTest::TearDown();
    }

    QProcess m_holder;
};

TEST_P(ReasonTest, FieldSaysWhy)
{
    const ReasonCase &c = GetParam();
    const QString device = QString::fromStdString(pty.slavePath());
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    // The temporary folder is the only lock folder, so the lock file written below is what the
    // window finds.
    open([device](int n) { return n == 1 ? device : QString(); }, QStringList { locks.path() });
    QString field = QString::fromUtf8(c.field);
    // {device} is substituted in every case; {pid} and {name} only once a holder process exists.
    field.replace(QStringLiteral("{device}"), device);
    if (c.holder == Holder::LockFile) {
        // Another program that locked the port the way terminal programs do.
        m_holder.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        ASSERT_TRUE(m_holder.waitForStarted());
        // The lock file name is LCK..pts_ plus the device path's last segment, so a slave at
        // /dev/pts/3 gives LCK..pts_3.
        QFile lock(QDir(locks.path()).filePath(QStringLiteral("LCK..pts_") + device.section(u'/', -1)));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // The pid is right-justified to ten characters and newline-terminated, so pid 4242 is
        // written as six spaces, 4242 and a newline.
        lock.write(QByteArray::number(m_holder.processId()).rightJustified(10, ' ') + '\n');
        lock.close();
        field.replace(QStringLiteral("{pid}"), QString::number(m_holder.processId()));
        field.replace(QStringLiteral("{name}"), QStringLiteral("sleep"));
    }
    click(QString::fromUtf8(c.portText), QString::fromUtf8(c.rateText));
    EXPECT_EQ(m_window->portFieldText(), field);
    EXPECT_EQ(m_window->session().isOpen(), c.opens);
    // Status and caption are checked only for failing cases; opening cases are covered by the
    // field text and isOpen.
    if (!c.opens) {
        EXPECT_EQ(m_window->statusText(), kClosed);
        EXPECT_EQ(caption(), QStringLiteral("启动"));
    }
}

// An empty port box or "COM7" falls back to port 1 with a notice prefixed to the field; "COM7"
// with rate 0 still fails on the rate.
INSTANTIATE_TEST_SUITE_P(Reasons, ReasonTest,
    ::testing::Values(ReasonCase { "no_such_port", "7", "9600", Holder::None, "端口 7 不存在" },
        ReasonCase { "lock_file_of_a_live_process", "1", "9600", Holder::LockFile,
            "端口 1（{device}）被其他程序占用（{name}，进程 {pid}）" },
        ReasonCase { "rate_zero", "1", "0", Holder::None, "端口 1 不支持波特率 0" },
        ReasonCase { "rate_box_empty", "1", "", Holder::None, "波特率为空或不是数字，串口未打开" },
        ReasonCase { "port_box_empty", "", "9600", Holder::None,
            "端口号为空或不是数字，按端口 1 打开：已打开 {device}", true },
        ReasonCase { "port_box_not_a_number_and_rate_zero", "COM7", "0", Holder::None,
            "端口号为空或不是数字，按端口 1 打开：端口 1 不支持波特率 0" },
        ReasonCase { "opened", "1", "9600", Holder::None, "已打开 {device}", true }),
    [](const auto &info) { return std::string(info.param.name); });

// The menu of present ports: pins and listed ports with their numbers, the
// device and the adapter; choosing one fills the box, and a start with that
// number opens that entry's device.
class PortMenuTest : public PortStartTest {
protected:
    MainWindow &openWithPorts()
    {
        const QString device = QString::fromStdString(pty.slavePath());
        // The pin gives number 1 to the pseudo-terminal under the name ports/COM1.
        PinnedPort pin { 1, QStringLiteral("ports/COM1"), device };
        // Two listed ports: a USB adapter with vendor and product ids and a by-id path, and the
        // pseudo-terminal again with no adapter data.
        QList<ListedPort> listed {
            { QStringLiteral("/dev/ttyUSB0"), true, QStringLiteral("USB-SERIAL CH340"),
                QStringLiteral("wch.cn"), 0x1A86, 0x7523,
                QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0") },
            { device, false, {}, {}, std::nullopt, std::nullopt, {} },
        };
        MainWindowOptions options { m_dir.path(), {} };
        // The window calls portList to build its menu; the expected texts show the adapter left
        // without a number and the listed pseudo-terminal numbered 2.
        options.portList = [pin, listed] { return numberPorts({ pin }, listed); };
        m_window = std::make_unique<MainWindow>(options);
        return *m_window;
    }
};

TEST_F(PortMenuTest, RightClickListsThePortsAndChoosingFillsTheBox)
{
    openWithPorts();
    const QString device = QString::fromStdString(pty.slavePath());
    QLineEdit *box = ui().portNumber;
    // choosePortMenuEntry runs the given action to open the menu, picks the entry with the given
    // text if present, and returns all entry texts.
    const QStringList texts = test::choosePortMenuEntry(
        [&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(box, &event);
        },
        QStringLiteral("端口 3"));
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral("端口 1  %1  经 ports/COM1").arg(device),
            QStringLiteral("无端口号  /dev/ttyUSB0  USB-SERIAL CH340  1A86:7523  "
                           "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"),
            QStringLiteral("端口 2  %1").arg(device) }))
        << "port 1 is pinned, so the first listed port has no number";
    EXPECT_EQ(box->text(), QStringLiteral("1")) << "no entry numbered 3 to choose";

    test::choosePortMenuEntry(
        [&] {
            box->setFocus();
            // F4 in the focused box opens the same menu as the right click.
            QTest::keyClick(box, Qt::Key_F4);
        },
        QStringLiteral("端口 2"));
    EXPECT_EQ(box->text(), QStringLiteral("2"));

    // Port 2 is a listed port that is no USB adapter: it opens, with a warning.
    ui().baudRate->setText(QStringLiteral("9600"));
    // With "2" in the box the start opens the pseudo-terminal through its listed entry rather than
    // the pin.
    QTest::mouseClick(ui().start, Qt::LeftButton);
    ASSERT_TRUE(m_window->session().isOpen());
    EXPECT_EQ(m_window->session().openDevice(), device);
    EXPECT_EQ(m_window->portFieldText(),
        QStringLiteral("注意：端口 2 是计算机自带的串口 %1，不是 USB 转串口适配器（如 CH340）").arg(device));
}

// The pseudo-terminal closed under the open port, as an adapter pulled out:
// the window takes the closed display at once and says why; when the same
// adapter is there again it says so, and nothing reopens by itself. A
// terminal has no adapter identity: the test gives the link one, the same
// for the terminal that takes the device's place.
TEST_F(PortStartTest, LineGoneIsLineClosedAndItsReturnIsShown)
{
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QString device = links.filePath(QStringLiteral("ttyVELMORA"));
    // A symbolic link gives a device path that can be removed and later pointed at another
    // pseudo-terminal, like a device node that vanishes and returns.
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty.slavePath()), device));
    open([device](int) { return device; });
    // The identity reader is stubbed for any path, so both pseudo-terminals report the same serial
    // number and ids and count as one adapter.
    auto *link = m_window->session().findChild<SerialLink *>();
    ASSERT_NE(link, nullptr);
    link->setIdentityReader([](const QString &) {
        return AdapterIdentity { QStringLiteral("A10K1234"), {}, {}, 0x0403, 0x6001 };
    });
    click(QStringLiteral("1"), QStringLiteral("9600"));
    ASSERT_EQ(caption(), QStringLiteral("关闭"));
    EXPECT_EQ(m_window->portFieldText(), QStringLiteral("已打开 %1").arg(device));

    // Pulled out: the device path goes with the line.
    QElapsedTimer clock;
    clock.start();
    // The link is removed before the master closes, so the path is already gone when the hang-up
    // is noticed.
    ASSERT_TRUE(QFile::remove(device));
    pty.closeMaster();
    // waitFor polls for up to 5000 ms so a slow reaction fails on the one-second expectation below
    // instead of hanging.
    ASSERT_TRUE(test::waitFor([&] { return caption() == QStringLiteral("启动"); }, 5000));
    const auto took = std::chrono::milliseconds(clock.elapsed());
    std::printf("from the hang-up to the closed display: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(m_window->statusText(), kClosed);
    EXPECT_TRUE(buttonsDisabled());
    EXPECT_EQ(m_window->portFieldText(), lineLostText(device));

    // Plugged in again: the same adapter behind the same device path.
    test::PtyPair again;
    // open returns an empty string on success and an error text otherwise.
    ASSERT_EQ(again.open(), "");
    ASSERT_TRUE(QFile::link(QString::fromStdString(again.slavePath()), device));
    ASSERT_TRUE(test::waitFor([&] { return m_window->portFieldText() == lineBackText(device); }, 5000))
        << m_window->portFieldText().toStdString();
    // The adapter's return is only announced; the port opens again only through the click that
    // follows.
    EXPECT_FALSE(m_window->session().isOpen()) << "reopened by itself";
    EXPECT_EQ(caption(), QStringLiteral("启动"));
    click(QStringLiteral("1"), QStringLiteral("9600"));
    EXPECT_TRUE(m_window->session().isOpen());
}

// A device this user may not open, granted to the dialout group as
// Debian's serial devices are: the field says so and names the remedy. As
// root nothing is refused, so the check runs as "nobody" in a fresh run of
// this test program, given the device through this variable.
constexpr const char *kNobodyDeviceVariable = "VELMORA_PORT_TEST_NOBODY_DEVICE";
// Exit code of the child when it cannot switch to the unprivileged ids; the parent turns it into a
// skip.
constexpr int kNoOrdinaryUser = 99;

TEST(PermissionReason, FieldNamesTheGroupToJoin)
{
    // This branch runs only in the child process started below, which sets the variable to the
    // device path.
    if (const QByteArray device = qgetenv(kNobodyDeviceVariable); !device.isEmpty()) {
        constexpr uid_t kNobody = 65534;
        // The group is changed before the user, since after setuid a non-root process can no
        // longer change its group; std::_Exit ends the process without destructors or atexit
        // handlers.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            std::_Exit(kNoOrdinaryUser);
        QTemporaryDir dir;
        const QString path = QString::fromLocal8Bit(device);
        {
            MainWindow window(MainWindowOptions { dir.path(), [path](int) { return path; } });
            window.controls().portNumber->setText(QStringLiteral("1"));
            window.controls().baudRate->setText(QStringLiteral("9600"));
            QTest::mouseClick(window.controls().start, Qt::LeftButton);
            const QString expected
                = QStringLiteral("端口 1（%1）无权打开。"
                                 "请执行 sudo usermod -aG dialout nobody，然后注销并重新登录")
                      .arg(path);
            std::printf("%s\n", window.portFieldText().toUtf8().constData());
            std::fflush(stdout);
            // The exit code carries the result, 0 only when both field and status match; the
            // printed field reaches the parent's merged output for its failure message.
            std::_Exit(window.portFieldText() == expected && window.statusText() == kClosed ? 0 : 1);
        }
    }
    // The parent branch must be root to change the pseudo-terminal's owner and group.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a device to the dialout group";
    const group *dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group here";
    test::PtyPair line;
    if (const std::string why = line.open(); !why.empty())
        GTEST_SKIP() << "no pseudo-terminal: " << why;
    // Owner root, group dialout, mode 0660: only root and members of dialout may open it, so the
    // nobody user is refused.
    ASSERT_EQ(::chown(line.slavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(line.slavePath().c_str(), 0660), 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kNobodyDeviceVariable), QString::fromStdString(line.slavePath()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child reruns this same program filtered to this one test, so only the branch above does
    // work there.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=PermissionReason.FieldNamesTheGroupToJoin") });
    ASSERT_TRUE(child.waitForFinished(60000));
    if (child.exitCode() == kNoOrdinaryUser)
        GTEST_SKIP() << "cannot drop root rights here";
    // On failure the child's merged output, including the field it saw, is shown.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
