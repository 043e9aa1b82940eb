/*
 * Builds the test-send group: a port number field, the device that number names, a rate choice, a
 * send/stop button, a status line and a list of replies. Sending goes to a TestSend engine, whose
 * replyReceived and finished signals add rows and set the closing status. Port and rate start from
 * the shared choice when one is kept, and each send writes them back. updateButton runs after
 * every change of bytes, port or listening state to keep the button and fields in step.
 */
#include "app/test_send_panel.h"

#include "app/elided_label.h"
#include "app/port_menu.h"
#include "link/adapter_identity.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"
#include "protocol/test_send.h"
#include "texts/failure_texts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace velmora {

namespace {

// The rates devices' serial ports commonly use.
constexpr std::array kRates { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 };
// COM256 is the highest number Windows gives.
constexpr int kHighestPort = 256;
// How far the first port that is not the controller's is looked for.
constexpr int kPortsLookedAt = 16;
// Rows the reply list has room for before it scrolls; sets its minimum height below.
constexpr int kShownReplyRows = 6;

const QString kSendText = QStringLiteral("发送");
const QString kStopText = QStringLiteral("停止");

} // namespace

TestSendPanel::TestSendPanel(TestSendPorts ports, QWidget *parent)
    : QGroupBox(QStringLiteral("试发（设备直接接在串口上，不经过控制器）"), parent)
    , m_ports(std::move(ports))
    , m_port(new QLineEdit)
    , m_device(new ElidedLabel(Qt::ElideMiddle))
    , m_rate(new QComboBox)
    , m_send(new QPushButton(kSendText))
    , m_status(new QLabel)
    , m_replies(new QTreeWidget)
{
    setObjectName(QStringLiteral("试发"));
    // Without the window's numbering, the list's (none: no port at all).
    if (!m_ports.resolver)
        m_ports.resolver = resolverFromList(m_ports.portList);
    m_testSend = new TestSend(m_ports.resolver, this);
    m_testSend->setControllerDevice(m_ports.controllerDevice);

    m_port->setObjectName(QStringLiteral("试发端口"));
    // Accepts only 1 to kHighestPort; three digits are enough for 256.
    m_port->setValidator(new QIntValidator(1, kHighestPort, m_port));
    m_port->setMaxLength(3);
    m_port->setFixedWidth(m_port->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    m_port->setToolTip(QStringLiteral("右键或 F4：现有的串口及其端口号"));
    // The same menu of present ports as on 端口号.
    new PortMenu(m_port, m_ports.portList);
    m_device->setObjectName(QStringLiteral("试发设备"));
    m_device->setEnabled(false); // greyed: what the number names, not a setting
    // A line of its own, under the number: a by-id path is long. It never
    // widens the helper as the number changes; what does not fit gives way
    // in the middle, so that both the folder (/dev/serial/by-id/) and the
    // adapter's own end stay in sight, and the whole of it is the tooltip.
    m_rate->setObjectName(QStringLiteral("试发波特率"));
    for (int rate : kRates)
        m_rate->addItem(QString::number(rate), rate);
    m_send->setObjectName(QStringLiteral("试发按钮"));
    // Enter in the helper's input accepts the dialog; it never sends.
    m_send->setAutoDefault(false);

    // Without a shared choice the defaults apply: no port yet and 9600 baud.
    const TestSendChoice remembered = m_ports.choice ? *m_ports.choice : TestSendChoice {};
    // Port 0 means none chosen yet, so the first free port is proposed instead.
    m_port->setText(QString::number(remembered.port > 0 ? remembered.port : firstFreePort()));
    // findData gives -1 for a rate not in the list; max keeps the combo on the first rate then.
    m_rate->setCurrentIndex(std::max(0, m_rate->findData(remembered.rate)));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("端口号：")));
    row->addWidget(m_port);
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("波特率：")));
    row->addWidget(m_rate);
    row->addWidget(m_send);

    m_status->setObjectName(QStringLiteral("试发状态"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_replies->setObjectName(QStringLiteral("回复列表"));
    m_replies->setColumnCount(3);
    m_replies->setHeaderLabels(
        { QStringLiteral("毫秒"), QStringLiteral("十六进制"), QStringLiteral("ASCII") });
    m_replies->setRootIsDecorated(false);
    m_replies->setUniformRowHeights(true);
    m_replies->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_replies->header()->setStretchLastSection(true);
    // Header plus kShownReplyRows text lines and a small margin.
    m_replies->setMinimumHeight(m_replies->header()->sizeHint().height()
        + kShownReplyRows * QFontMetrics(m_replies->font()).lineSpacing() + 8);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_device);
    layout->addWidget(m_status);
    layout->addWidget(m_replies);

    // Every edit of the number renames the device shown and may enable or disable the button.
    connect(m_port, &QLineEdit::textChanged, this, [this] {
        showPortDevice();
        updateButton();
    });
    connect(m_send, &QPushButton::clicked, this, &TestSendPanel::sendOrStop);
    connect(m_testSend, &TestSend::replyReceived, this, &TestSendPanel::showReply);
    connect(m_testSend, &TestSend::finished, this, &TestSendPanel::finished);
    // setText ran before the connection existed, so the device line for the first number is filled
    // here.
    showPortDevice();
    showStatus(QStringLiteral("发送上面的字节一次，并列出 %1 秒内收到的回复。").arg(kTestSendListenMs / 1000),
        false);
    updateButton();
}

TestSendPanel::~TestSendPanel() = default;

void TestSendPanel::setBytes(std::optional<std::vector<std::uint8_t>> bytes)
{
    m_bytes = std::move(bytes);
    updateButton();
}

bool TestSendPanel::isListening() const
{
    return m_testSend->isListening();
}

void TestSendPanel::hideEvent(QHideEvent *event)
{
    // Stopping here closes the port as soon as the helper is hidden, whatever hid it.
    m_testSend->stop();
    QGroupBox::hideEvent(event);
}

void TestSendPanel::sendOrStop()
{
    // The same button stops a running listen; otherwise it needs non-empty bytes and a positive
    // port, the same test updateButton uses to enable it.
    if (m_testSend->isListening()) {
        m_testSend->stop();
        return;
    }
    if (!m_bytes || m_bytes->empty() || portNumber() <= 0)
        return;
    TestSendRequest request;
    request.portNumber = portNumber();
    request.baudRate = m_rate->currentData().toInt();
    request.bytes = *m_bytes;
    // The choice is stored before the start, so a port that then fails to open is still offered
    // next time.
    if (m_ports.choice)
        *m_ports.choice = { request.portNumber, request.baudRate };
    // Replies of the earlier send are cleared first, so showReply and finished count only this
    // send's rows.
    m_replies->clear();
    const auto started = m_testSend->start(request);
    // On failure m_lastSend and m_sentTo keep the previous send, and the engine's reason is shown
    // in red.
    if (!started) {
        showStatus(testSendFailureText(started.reason()), true);
        updateButton();
        return;
    }
    m_sentTo = QStringLiteral("端口 %1（%2）").arg(request.portNumber).arg(m_testSend->device());
    // The reply starts empty; showReply appends each reply's bytes to it in arrival order.
    m_lastSend = TestSendOutcome { m_testSend->device(), request.bytes, {} };
    showStatus(QStringLiteral("已发送 %1 字节到%2，%3 波特；接收回复中……")
                   .arg(request.bytes.size())
                   .arg(m_sentTo)
                   .arg(request.baudRate),
        false);
    updateButton();
}

void TestSendPanel::showReply(const TestSendReply &reply)
{
    if (m_lastSend)
        m_lastSend->reply.insert(m_lastSend->reply.end(), reply.bytes.begin(), reply.bytes.end());
    // Each reply is a row: milliseconds since the send with a plus sign, the bytes in hex, and
    // their reading with named control characters.
    auto *item = new QTreeWidgetItem(m_replies,
        { QStringLiteral("+%1").arg(reply.ms), fromAscii(formatHexText(reply.bytes)),
            fromAscii(formatNotation(reply.bytes, ControlStyle::Named)) });
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    // All but the last column fit their contents; the last one stretches over the rest of the
    // width.
    for (int column = 0; column < m_replies->columnCount() - 1; ++column)
        m_replies->resizeColumnToContents(column);
    m_replies->scrollToItem(item);
}

void TestSendPanel::finished(TestSendEnd end)
{
    // The row count is the number of replies, since the list was cleared at the send.
    const int count = m_replies->topLevelItemCount();
    const QString received
        = count == 0 ? QStringLiteral("没有收到回复") : QStringLiteral("收到 %1 条回复").arg(count);
    switch (end) {
    case TestSendEnd::HungUp:
        showStatus(m_sentTo + QStringLiteral("：") + lineFaultText(LineFault::HungUp) + QStringLiteral("；")
                + received + QStringLiteral("。"),
            true);
        break;
    case TestSendEnd::Stopped:
        showStatus(QStringLiteral("已停止接收；") + received + QStringLiteral("。串口已关闭。"), false);
        break;
    case TestSendEnd::TimeUp:
        showStatus(QStringLiteral("接收结束：") + received + QStringLiteral("。串口已关闭。"), false);
        break;
    }
    updateButton();
}

void TestSendPanel::showPortDevice()
{
    const int number = portNumber();
    // The resolver is asked only for positive numbers; an empty device means the number names no
    // present port.
    const QString device = number > 0 ? m_ports.resolver(number) : QString();
    const QString controller = m_ports.controllerDevice ? m_ports.controllerDevice() : QString();
    if (device.isEmpty())
        m_device->setFullText(QStringLiteral("（没有这个端口）"));
    else if (sameDeviceNode(device, controller))
        m_device->setFullText(device, QStringLiteral("（窗口的控制器端口）"));
    else
        m_device->setFullText(device);
}

void TestSendPanel::showStatus(const QString &text, bool failed)
{
    QPalette palette = m_status->palette();
    // A failure is red; otherwise the panel's own text colour is set back, undoing an earlier red.
    palette.setColor(
        QPalette::WindowText, failed ? QColor(200, 0, 0) : this->palette().color(QPalette::WindowText));
    m_status->setPalette(palette);
    m_status->setText(text);
}

void TestSendPanel::updateButton()
{
    const bool listening = m_testSend->isListening();
    m_send->setText(listening ? kStopText : kSendText);
    // While listening the button stays enabled as the stop button, and port and rate are locked
    // until the listen ends.
    m_send->setEnabled(listening || (m_bytes && !m_bytes->empty() && portNumber() > 0));
    m_port->setEnabled(!listening);
    m_rate->setEnabled(!listening);
}

int TestSendPanel::portNumber() const
{
    bool ok = false;
    // An empty or non-numeric field gives 0, which every caller treats as no port.
    const int number = m_port->text().toInt(&ok);
    return ok ? number : 0;
}

// The first present port that is not the controller's, open or named in
// 端口号.
int TestSendPanel::firstFreePort() const
{
    const QString controller = m_ports.controllerDevice ? m_ports.controllerDevice() : QString();
    const int controllerPort = m_ports.controllerPort ? m_ports.controllerPort() : 0;
    // A number is free when it is positive, is not the number in 端口号, names a device, and that
    // device is not the one the controller has open.
    const auto free = [&](int n, const QString &device) {
        return n > 0 && n != controllerPort && !device.isEmpty() && !sameDeviceNode(device, controller);
    };
    const QList<PortEntry> present = m_ports.portList ? m_ports.portList() : QList<PortEntry> {};
    for (const PortEntry &entry : present) {
        if (free(entry.number, entry.device))
            return entry.number;
    }
    // Without a list, the numbers themselves are asked.
    for (int n = 1; present.isEmpty() && n <= kPortsLookedAt; ++n) {
        if (free(n, m_ports.resolver(n)))
            return n;
    }
    // With nothing free found, port 1 is offered.
    return 1;
}

} // namespace velmora
