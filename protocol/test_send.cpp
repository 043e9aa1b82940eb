#include "protocol/test_send.h"

#include "link/adapter_identity.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// The quiet timer's period: the controller's replies are cut the same way.
constexpr int kShortestGapMs = 11;
// How often the listening looks whether the device is still there: the
// link closes itself when it goes, without a signal.
constexpr int kWatchMs = 100;

// A command of at most 20 bytes takes 21 ms at 9600 Bd; a write that the
// line holds up is given up soon, since the dialog waits for it.
constexpr int kWriteGraceMs = 1000;

} // namespace

int TestSend::replyGapMs(int baudRate)
{
    // Ten bits a character: 3.5 characters take 35000 / rate ms.
    const int characters = baudRate > 0 ? (35000 + baudRate - 1) / baudRate : kShortestGapMs;
    return std::max(kShortestGapMs, characters);
}

TestSend::TestSend(PortResolver resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(std::move(resolver))
    , m_gap(new QTimer(this))
    , m_listen(new QTimer(this))
    , m_watch(new QTimer(this))
{
    m_gap->setSingleShot(true);
    m_gap->setTimerType(Qt::PreciseTimer);
    m_listen->setSingleShot(true);
    m_watch->setInterval(kWatchMs);
    connect(m_gap, &QTimer::timeout, this, &TestSend::endReply);
    connect(m_listen, &QTimer::timeout, this, [this] { finish(TestSendEnd::TimeUp); });
    connect(m_watch, &QTimer::timeout, this, [this] {
        if (m_link && !m_link->isOpen())
            finish(TestSendEnd::HungUp);
    });
}

TestSend::~TestSend()
{
    // The link is a child: it closes the port as it goes. No signal now.
    blockSignals(true);
}

bool TestSend::isListening() const
{
    return m_link != nullptr;
}

QString TestSend::device() const
{
    return m_link ? m_link->device() : QString();
}

Result<void, TestSendFailure> TestSend::start(const TestSendRequest &request)
{
    stop();
    TestSendFailure failed;
    failed.start.portNumber = request.portNumber;
    failed.start.baudRate = request.baudRate;
    if (request.bytes.empty()) {
        failed.kind = TestSendFailure::Kind::NothingToSend;
        return failure(failed);
    }
    // Resolved once here, as the link resolves it: the same number may name
    // another device a moment later (an adapter plugged in).
    const QString device = m_resolver ? m_resolver(request.portNumber) : QString();
    failed.start.device = device;
    if (m_controllerDevice && sameDeviceNode(device, m_controllerDevice())) {
        failed.kind = TestSendFailure::Kind::ControllerPort;
        return failure(failed);
    }

    auto *link = new SerialLink([device](int) { return device; }, this);
    link->setPortNumber(request.portNumber);
    link->setBaudRate(request.baudRate);
    link->setWriteTimeout(std::max(1, 30000 / std::max(request.baudRate, 1)), kWriteGraceMs);
    if (auto started = link->start(); !started) {
        delete link;
        failed.kind = TestSendFailure::Kind::NotOpened;
        failed.start = started.reason();
        return failure(failed);
    }
    // Bytes that arrive while the write is under way are raised after it.
    connect(link, &SerialLink::byteReceived, this, &TestSend::receive);
    if (auto sent = link->send(request.bytes); !sent) {
        delete link;
        failed.kind = TestSendFailure::Kind::NotSent;
        failed.fault = sent.reason();
        return failure(failed);
    }
    m_since.start();
    m_link = link;
    m_reply = {};
    m_gap->setInterval(replyGapMs(request.baudRate));
    m_listen->start(std::max(request.listenMs, 0));
    m_watch->start();
    return {};
}

void TestSend::stop()
{
    if (m_link)
        finish(TestSendEnd::Stopped);
}

void TestSend::receive(int value)
{
    if (!m_link)
        return;
    if (m_reply.bytes.empty())
        m_reply.ms = m_since.elapsed();
    m_reply.bytes.push_back(std::uint8_t(value));
    m_gap->start();
}

void TestSend::endReply()
{
    m_gap->stop();
    if (m_reply.bytes.empty())
        return;
    const TestSendReply reply = std::exchange(m_reply, {});
    emit replyReceived(reply);
}

void TestSend::finish(TestSendEnd end)
{
    if (!m_link)
        return;
    m_listen->stop();
    m_watch->stop();
    // Closed before anything is reported.
    SerialLink *link = std::exchange(m_link, nullptr);
    link->close();
    link->deleteLater();
    endReply();
    emit finished(end);
}

} // namespace velmora
