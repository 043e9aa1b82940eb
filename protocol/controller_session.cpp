#include "protocol/controller_session.h"

#include "link/quiet_timer.h"
#include "protocol/reply_display.h"
#include "protocol/transmission.h"

namespace velmora {

ControllerSession::ControllerSession(OperationFrontEnd &frontEnd, SessionSetup setup, QObject *parent)
    : QObject(parent)
    , m_link(new SerialLink(setup.resolver ? std::move(setup.resolver) : defaultPortResolver(), this))
    , m_timer(new QuietTimer(this))
    , m_reply(new ReplyDisplay(*m_timer, this))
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
}

ControllerSession::~ControllerSession() = default;

Result<void, StartError> ControllerSession::start(int portNumber, int baudRate)
{
    m_link->setPortNumber(portNumber);
    m_link->setBaudRate(baudRate);
    return m_link->start();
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
