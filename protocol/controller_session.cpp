#include "protocol/controller_session.h"

#include "link/quiet_timer.h"
#include "protocol/reply_display.h"
#include "protocol/transmission.h"

#include <QTimer>

namespace velmora {

namespace {

// How often a lost device is looked for.
constexpr int kReturnWatchMs = 1000;

} // namespace

ControllerSession::ControllerSession(OperationFrontEnd &frontEnd, SessionSetup setup, QObject *parent)
    : QObject(parent)
    , m_portList(std::move(setup.portList))
    , m_link(new SerialLink(setup.resolver ? std::move(setup.resolver) : resolverFromList(m_portList), this))
    , m_timer(new QuietTimer(this))
    , m_reply(new ReplyDisplay(*m_timer, this))
    , m_returnWatch(new QTimer(this))
{
    Transmission transmission {
        [this](const std::vector<std::uint8_t> &bytes) {
            auto sent = m_link->send(bytes);
            emit frameSent(bytes, sent.ok());
            return sent;
        },
        setup.pause ? std::move(setup.pause) : pauseWithEvents,
    };
    m_operations = std::make_unique<ControllerOperations>(std::move(transmission), frontEnd);

    connect(m_link, &SerialLink::byteReceived, m_reply, &ReplyDisplay::showReceivedByte);
    connect(m_timer, &QuietTimer::tick, m_reply, &ReplyDisplay::endReply);
    connect(m_reply, &ReplyDisplay::appended, this, &ControllerSession::replyText);
    connect(m_reply, &ReplyDisplay::sequencerRateChosen, this, &ControllerSession::sequencerRateChosen);

    connect(m_link, &SerialLink::lineLost, this, [this](const QString &device) {
        watchForReturn(device);
        emit lineLost(device);
    });
    m_returnWatch->setInterval(kReturnWatchMs);
    connect(m_returnWatch, &QTimer::timeout, this, [this] {
        // Back only once it has been seen gone: a device that stayed (a read
        // error, a far end that hung up) has not come back.
        if (!SerialLink::devicePresent(m_lostDevice)) {
            m_lostDeviceGone = true;
            return;
        }
        if (!m_lostDeviceGone)
            return;
        m_returnWatch->stop();
        emit lineBack(m_lostDevice);
    });
}

ControllerSession::~ControllerSession() = default;

Result<PortEntry, StartError> ControllerSession::start(int portNumber, int baudRate)
{
    m_returnWatch->stop();
    m_link->setPortNumber(portNumber);
    m_link->setBaudRate(baudRate);
    if (auto started = m_link->start(); !started)
        return failure(started.reason());
    PortEntry reached;
    reached.number = m_link->portNumber();
    reached.device = m_link->device();
    for (const PortEntry &entry : ports()) {
        if (entry.number == reached.number && entry.device == reached.device)
            return entry;
    }
    return reached;
}

QList<PortEntry> ControllerSession::ports() const
{
    return m_portList ? m_portList() : QList<PortEntry> {};
}

void ControllerSession::watchForReturn(const QString &device)
{
    m_lostDevice = device;
    m_lostDeviceGone = !SerialLink::devicePresent(device);
    m_returnWatch->start();
}

bool ControllerSession::isOpen() const
{
    return m_link->isOpen();
}

OperationResult ControllerSession::writeLearnedData(const WriteRequest &request)
{
    return m_operations->writeLearnedData(request);
}

OperationResult ControllerSession::eraseData()
{
    return m_operations->eraseData();
}

OperationResult ControllerSession::setDataInterval(std::string_view intervalText)
{
    return m_operations->setDataInterval(intervalText);
}

OperationResult ControllerSession::setBaudRates(const std::array<int, 4> &rateIndexes)
{
    return m_operations->setBaudRates(rateIndexes);
}

bool ControllerSession::operationRunning() const
{
    return m_operations->isRunning();
}

void ControllerSession::requestStop()
{
    m_operations->requestStop();
}

} // namespace velmora
