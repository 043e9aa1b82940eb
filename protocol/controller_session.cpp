/*
 * Builds the session's parts once and routes everything through them. Each frame goes through the
 * transmission's send step, which hands the bytes to the link, then to the journal, then out as
 * frameSent. Each received byte goes to the reply display and then the journal. Each operation
 * goes through tracked, which brackets it with the journal's begin and end records. The Observer
 * stands between the engine and the real front end, so the journal learns when the line is taken
 * and released.
 */
#include "protocol/controller_session.h"

#include "link/quiet_timer.h"
#include "protocol/line_watcher.h"
#include "protocol/reply_display.h"
#include "protocol/session_journal.h"
#include "protocol/transmission.h"

namespace velmora {

// Stands between the operations and the front end: tells the journal when
// an operation takes to the line (its question answered) and when it has
// done with it (its closing or failure message, or its end), so that the
// time the user spends on a message box is not counted.
class ControllerSession::Observer : public OperationFrontEnd {
public:
    Observer(SessionJournal &journal, OperationFrontEnd &frontEnd)
        : m_journal(journal)
        , m_frontEnd(frontEnd)
    {
    }

    // noteClosing goes before the front end gets the message, so the journal's end comes before
    // the box is shown; a confirmation question passes through without touching the journal.
    bool ask(const OperationMessage &message) override
    {
        noteClosing(message);
        return m_frontEnd.ask(message);
    }
    void tell(const OperationMessage &message) override
    {
        noteClosing(message);
        m_frontEnd.tell(message);
    }
    void setProgress(int position) override { m_frontEnd.setProgress(position); }
    // For one operation that shows a closing message, lineEnded can reach the journal twice: once
    // at that message and once here when busy drops to false.
    void setBusy(bool busy) override
    {
        if (busy)
            m_journal.lineStarted();
        else
            m_journal.lineEnded();
        m_frontEnd.setBusy(busy);
    }

private:
    void noteClosing(const OperationMessage &message)
    {
        if (message.role() == MessageRole::Completion || message.role() == MessageRole::Failure)
            m_journal.lineEnded();
    }

    SessionJournal &m_journal;
    OperationFrontEnd &m_frontEnd;
};

// The initialiser order depends on the members' declaration order in the header. m_portList must
// exist before m_link takes resolverFromList(m_portList), m_timer before m_reply, m_link before
// m_watcher, and m_journal before m_observer. The QObject parts have this as parent; the Observer
// and the engine are owned by unique_ptr. m_operations is destroyed before the m_observer it
// refers to.
ControllerSession::ControllerSession(OperationFrontEnd &frontEnd, SessionSetup setup, QObject *parent)
    : QObject(parent)
    , m_portList(std::move(setup.portList))
    , m_link(new SerialLink(setup.resolver ? std::move(setup.resolver) : resolverFromList(m_portList), this))
    , m_timer(new QuietTimer(this))
    , m_reply(new ReplyDisplay(*m_timer, this))
    , m_journal(new SessionJournal(std::move(setup.program), setup.numberedPort, this))
    , m_watcher(new LineWatcher(*m_link, this))
    , m_observer(std::make_unique<Observer>(*m_journal, frontEnd))
{
    m_link->setObjectName(setup.linkName);
    m_timer->setObjectName(setup.timerName);
    if (setup.lockFolders)
        m_link->setLockFolders(*setup.lockFolders);

    // The send step returns the link's result unchanged, so the engine still sees a frame the line
    // refused. The journal and the frameSent signal both get the bytes and the ok flag, in that
    // order.
    Transmission transmission {
        [this](const std::vector<std::uint8_t> &bytes) {
            auto sent = m_link->send(bytes);
            m_journal->frameSent(bytes, sent.ok());
            emit frameSent(bytes, sent.ok());
            return sent;
        },
        setup.pause ? std::move(setup.pause) : pauseWithEvents,
    };
    // The engine is given the Observer rather than the front end, so every ask, tell and setBusy
    // passes the journal on its way out.
    m_operations = std::make_unique<ControllerOperations>(std::move(transmission), *m_observer);

    connect(m_link, &SerialLink::byteReceived, this, &ControllerSession::receiveByte);
    connect(m_timer, &QuietTimer::tick, m_reply, &ReplyDisplay::endReply);
    connect(m_reply, &ReplyDisplay::appended, this, &ControllerSession::replyText);
    connect(m_reply, &ReplyDisplay::panelReported, this, &ControllerSession::panelReported);
    connect(m_reply, &ReplyDisplay::replyEnded, this, [this] {
        m_journal->replyEnded();
        emit replyEnded();
    });
    connect(m_journal, &SessionJournal::recordNotWritten, this, &ControllerSession::recordNotWritten);
    connect(m_journal, &SessionJournal::logNotWritten, this, &ControllerSession::logNotWritten);
    connect(m_watcher, &LineWatcher::lineLost, this, &ControllerSession::lineLost);
    connect(m_watcher, &LineWatcher::lineBack, this, &ControllerSession::lineBack);
}

ControllerSession::~ControllerSession() = default;

// The watcher is stopped first, so watching for a lost line's return ends at any new start,
// whether or not it succeeds.
Result<PortEntry, StartError> ControllerSession::start(int portNumber, int baudRate)
{
    m_watcher->stop();
    m_link->setPortNumber(portNumber);
    m_link->setBaudRate(baudRate);
    auto started = m_link->start();
    // A failed start is still recorded, with an empty device.
    m_journal->portStarted(m_link->portNumber(), started ? m_link->device() : QString());
    if (!started)
        return failure(started.reason());
    m_journal->lineOpened(m_link->baudRate());
    PortEntry reached;
    reached.number = m_link->portNumber();
    reached.device = m_link->device();
    // A listed entry is returned only if it matches both number and device. For example, port 3
    // reaching /dev/ttyUSB0 returns the listed {3, /dev/ttyUSB0} entry with its other fields; with
    // no such entry, only the number and device are filled in.
    for (const PortEntry &entry : ports()) {
        if (entry.number == reached.number && entry.device == reached.device)
            return entry;
    }
    return reached;
}

bool ControllerSession::isOpen() const
{
    return m_link->isOpen();
}

OpenLineSettings ControllerSession::lineSettings() const
{
    return { m_link->portNumber(), m_link->baudRate(), m_link->dataBits(), m_link->stopBits(),
        m_link->parityCheck() };
}

QString ControllerSession::openDevice() const
{
    return m_link->device();
}

QList<PortEntry> ControllerSession::ports() const
{
    return m_portList ? m_portList() : QList<PortEntry> {};
}

OperationResult ControllerSession::writeLearnedData(const WriteRequest &request)
{
    return tracked(OperationKind::Write, &request, [&] { return m_operations->writeLearnedData(request); });
}

OperationResult ControllerSession::eraseData()
{
    return tracked(OperationKind::Erase, nullptr, [&] { return m_operations->eraseData(); });
}

OperationResult ControllerSession::setDataInterval(std::string_view intervalText)
{
    return tracked(
        OperationKind::Interval, nullptr, [&] { return m_operations->setDataInterval(intervalText); });
}

OperationResult ControllerSession::setBaudRates(const DevicePorts<int> &rateIndexes)
{
    return tracked(OperationKind::Rates, nullptr, [&] { return m_operations->setBaudRates(rateIndexes); });
}

bool ControllerSession::operationRunning() const
{
    return m_operations->isRunning();
}

void ControllerSession::requestStop()
{
    m_operations->requestStop();
}

bool ControllerSession::stopRequested() const
{
    return m_operations->stopRequested();
}

bool ControllerSession::replyUnderWay() const
{
    // A reply counts as under way while the quiet timer's period is non-zero.
    return m_timer->period() != 0;
}

void ControllerSession::endPendingReply()
{
    // The guard keeps a call with no reply under way from producing a reply end.
    if (replyUnderWay())
        m_reply->endReply();
}

void ControllerSession::receiveByte(int value)
{
    // The display, then the log, in that order.
    m_reply->showReceivedByte(value);
    m_journal->byteReceived(value);
}

void ControllerSession::setRecordFile(const QString &file)
{
    m_journal->setRecordFile(file);
}

void ControllerSession::setLineLog(std::shared_ptr<LineLog> log)
{
    m_journal->setLineLog(std::move(log));
}

void ControllerSession::setConfigurationSource(const QString &file)
{
    m_journal->setConfigurationSource(file);
}

void ControllerSession::recordNotOpened(
    OperationKind kind, const StartError &error, const WriteRequest *request)
{
    m_journal->notOpened(kind, error, request);
}

// When an operation is already running, the call goes straight to the engine and leaves no begin
// or end record. The refusal therefore cannot break into the running operation's record.
OperationResult ControllerSession::tracked(
    OperationKind kind, const WriteRequest *request, const std::function<OperationResult()> &operation)
{
    // One asked for while another runs is refused by the engine at once.
    if (m_operations->isRunning())
        return operation();
    // Begin and end bracket every outcome, including a declined or rejected one in which nothing
    // was sent.
    m_journal->operationBegun(kind, request);
    const OperationResult result = operation();
    m_journal->operationEnded(result);
    return result;
}

} // namespace velmora
