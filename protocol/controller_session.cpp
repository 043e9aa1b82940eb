#include "protocol/controller_session.h"

#include "config/line_log.h"
#include "config/operation_record.h"
#include "link/quiet_timer.h"
#include "model/slot_table.h"
#include "protocol/frames.h"
#include "protocol/transmission.h"

#include <QCryptographicHash>
#include <QTimer>

namespace velmora {

namespace {

// How often a lost device is looked for.
constexpr int kReturnWatchMs = 1000;

// A long reply goes into the log in parts of this many bytes, so that a
// flood without a pause is logged as it comes rather than held.
constexpr qsizetype kReplyPartBytes = 256;
// A reply's parts are written together when it ends (the quiet timer ends
// one within a period or so even in a flood), or once they come to this
// much: one write for many lines instead of one each.
constexpr qsizetype kHeldLogBytes = qsizetype(64) * 1024;

bool isSlotFrame(const std::vector<std::uint8_t> &bytes)
{
    return bytes.size() >= 4 && bytes[0] == 0xAD && bytes[1] == 0xBD && bytes[2] == 0x3D;
}

RecordResult recordResult(const OperationResult &result)
{
    if (result)
        return RecordResult::Completed;
    if (result.reason().kind != OperationStop::Kind::Stopped)
        return RecordResult::NotDelivered;
    return result.reason().applied ? RecordResult::InterruptedApplied : RecordResult::Interrupted;
}

// Busy, rejected or declined: nothing was meant to reach the line.
bool reachedForTheLine(const OperationResult &result)
{
    return result || result.reason().kind == OperationStop::Kind::LineFailed
        || result.reason().kind == OperationStop::Kind::Stopped;
}

} // namespace

QString operationName(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Write: return QStringLiteral("写入数据");
    case OperationKind::Erase: return QStringLiteral("擦除数据");
    case OperationKind::Interval: return QStringLiteral("数据间隔");
    case OperationKind::Rates: return QStringLiteral("波特率设置");
    }
    return {};
}

QString writeTableHash(const WriteRequest &request)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const CommandSlot &slot : SlotTable::all()) {
        if (const std::string &text = request.texts[slot]; !text.empty()) {
            hash.addData(QByteArray::fromStdString(makeSlotFrame(slot.number, text)));
            hash.addData(QByteArrayView("\n"));
        }
    }
    hash.addData(QByteArray::fromStdString(makeBindingFrame(request.bindingIndex)));
    hash.addData(QByteArrayView("\n"));
    return QString::fromLatin1(hash.result().toHex());
}

// The operation under way, as the record will tell it.
struct ControllerSession::Tracked {
    OperationKind kind = OperationKind::Write;
    QString tableHash;
    QDateTime started; // when it reached the line
    QElapsedTimer clock;
    bool onLine = false;
    bool lineEnded = false;
    qint64 durationMs = 0;
    int slotsSent = 0;
    QString device;
};

// Stands between the operations and the front end: tells the session when
// an operation takes to the line (its question answered) and when it has
// done with it (its closing or failure message, or its end), so that the
// time the user spends on a message box is not counted.
class ControllerSession::Observer : public OperationFrontEnd {
public:
    Observer(ControllerSession &session, OperationFrontEnd &frontEnd)
        : m_session(session)
        , m_frontEnd(frontEnd)
    {
    }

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
    void setBusy(bool busy) override
    {
        if (busy)
            m_session.lineStarted();
        else
            m_session.lineEnded();
        m_frontEnd.setBusy(busy);
    }

private:
    void noteClosing(const OperationMessage &message)
    {
        if (message.role() == MessageRole::Completion || message.role() == MessageRole::Failure)
            m_session.lineEnded();
    }

    ControllerSession &m_session;
    OperationFrontEnd &m_frontEnd;
};

ControllerSession::ControllerSession(OperationFrontEnd &frontEnd, SessionSetup setup, QObject *parent)
    : QObject(parent)
    , m_portList(std::move(setup.portList))
    , m_link(new SerialLink(setup.resolver ? std::move(setup.resolver) : resolverFromList(m_portList), this))
    , m_timer(new QuietTimer(this))
    , m_reply(new ReplyDisplay(*m_timer, this))
    , m_observer(std::make_unique<Observer>(*this, frontEnd))
    , m_program(std::move(setup.program))
    , m_numberedPort(setup.numberedPort)
    , m_returnWatch(new QTimer(this))
{
    Transmission transmission {
        [this](const std::vector<std::uint8_t> &bytes) {
            auto sent = m_link->send(bytes);
            if (m_tracked && sent && isSlotFrame(bytes))
                ++m_tracked->slotsSent;
            if (m_log)
                logBytes(int(sent ? LineLog::Direction::Sent : LineLog::Direction::NotSent),
                    QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())),
                    m_logClock.elapsed());
            emit frameSent(bytes, sent.ok());
            return sent;
        },
        setup.pause ? std::move(setup.pause) : pauseWithEvents,
    };
    m_operations = std::make_unique<ControllerOperations>(std::move(transmission), *m_observer);
    m_logClock.start();

    // One hop per byte: the display, then the log, in that order.
    connect(m_link, &SerialLink::byteReceived, this, &ControllerSession::receiveByte);
    connect(m_timer, &QuietTimer::tick, m_reply, &ReplyDisplay::endReply);
    connect(m_reply, &ReplyDisplay::appended, this, &ControllerSession::replyText);
    connect(m_reply, &ReplyDisplay::panelReported, this, &ControllerSession::panelReported);
    connect(m_reply, &ReplyDisplay::replyEnded, this, [this] {
        logReplyPart();
        writeHeldLines();
        m_replyGoesOn = false;
    });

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

ControllerSession::~ControllerSession()
{
    writeHeldLines();
}

void ControllerSession::setLineLog(std::shared_ptr<LineLog> log)
{
    writeHeldLines();
    m_log = std::move(log);
}

Result<PortEntry, StartError> ControllerSession::start(int portNumber, int baudRate)
{
    m_returnWatch->stop();
    m_link->setPortNumber(portNumber);
    m_link->setBaudRate(baudRate);
    auto started = m_link->start();
    m_device = started ? m_link->device() : QString();
    if (!started)
        return failure(started.reason());
    if (m_log) {
        m_logClock.restart();
        logNote(QStringLiteral("%1打开，%2 波特").arg(deviceAside()).arg(m_link->baudRate()));
    }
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

void ControllerSession::endPendingReply()
{
    if (m_timer->period() != 0)
        m_reply->endReply();
}

QString ControllerSession::portLabel() const
{
    if (m_numberedPort)
        return QStringLiteral("端口 %1").arg(m_link->portNumber());
    return m_device;
}

// "(/dev/ttyUSB0) " after a port's number; nothing where the device is the
// port's name already.
QString ControllerSession::deviceAside() const
{
    return m_numberedPort ? QStringLiteral("(%1) ").arg(m_device) : QString();
}

OperationResult ControllerSession::tracked(
    OperationKind kind, const WriteRequest *request, const std::function<OperationResult()> &operation)
{
    // One asked for while another runs is refused by the engine at once.
    if (m_operations->isRunning())
        return operation();
    m_tracked = std::make_unique<Tracked>();
    m_tracked->kind = kind;
    if (request)
        m_tracked->tableHash = writeTableHash(*request);
    const OperationResult result = operation();
    const std::unique_ptr<Tracked> done = std::move(m_tracked);
    if (!reachedForTheLine(result))
        return result;

    if (!done->lineEnded)
        done->durationMs = done->onLine ? done->clock.elapsed() : 0;
    RecordEntry entry;
    entry.started = done->onLine ? done->started : QDateTime::currentDateTime();
    entry.program = m_program;
    entry.operation = operationName(kind);
    entry.portNumber = m_numberedPort ? m_link->portNumber() : 0;
    entry.device = done->onLine ? done->device : m_device;
    entry.configurationFile = kind == OperationKind::Write ? m_source : QString();
    entry.tableHash = done->tableHash;
    entry.slotsSent = done->slotsSent;
    entry.result = recordResult(result);
    entry.durationMs = done->durationMs;
    if (m_log)
        logNote(QStringLiteral("%1 %2，用时 %3 ms")
                    .arg(entry.operation, recordResultText(entry.result))
                    .arg(entry.durationMs));
    record(entry);
    return result;
}

void ControllerSession::recordNotOpened(
    OperationKind kind, const StartError &error, const WriteRequest *request)
{
    RecordEntry entry;
    entry.started = QDateTime::currentDateTime();
    entry.program = m_program;
    entry.operation = operationName(kind);
    entry.portNumber = m_numberedPort ? error.portNumber : 0;
    entry.device = error.device;
    m_device = error.device;
    entry.configurationFile = kind == OperationKind::Write ? m_source : QString();
    entry.tableHash = request ? writeTableHash(*request) : QString();
    entry.result = RecordResult::NotDelivered;
    record(entry);
}

void ControllerSession::lineStarted()
{
    if (!m_tracked || m_tracked->onLine)
        return;
    m_tracked->onLine = true;
    m_tracked->started = QDateTime::currentDateTime();
    m_tracked->clock.start();
    m_tracked->device = m_device;
    // The log's times count from here until the next operation.
    m_logClock.restart();
    if (m_log) {
        QString text = deviceAside() + operationName(m_tracked->kind) + QStringLiteral(" 开始");
        if (m_tracked->kind == OperationKind::Write && !m_source.isEmpty())
            text += QStringLiteral("，配置文件 %1").arg(m_source);
        logNote(text, m_tracked->started);
    }
}

void ControllerSession::lineEnded()
{
    if (!m_tracked || !m_tracked->onLine || m_tracked->lineEnded)
        return;
    m_tracked->lineEnded = true;
    m_tracked->durationMs = m_tracked->clock.elapsed();
}

void ControllerSession::record(const RecordEntry &entry)
{
    if (m_recordFile.isEmpty())
        return;
    if (const auto appended = appendRecord(m_recordFile, entry); !appended)
        emit recordNotWritten(m_recordFile, appended.reason());
}

void ControllerSession::logNote(const QString &text, const QDateTime &at)
{
    writeHeldLines();
    logWritten(m_log->note(portLabel(), text, at));
}

void ControllerSession::logBytes(int direction, QByteArrayView bytes, qint64 ms)
{
    writeHeldLines();
    logWritten(m_log->bytes(portLabel(), ms, LineLog::Direction(direction), bytes));
}

void ControllerSession::logWritten(const Result<void, FileError> &written)
{
    if (!written && !m_logFailed) {
        m_logFailed = true;
        emit logNotWritten(m_log->file(), written.reason());
    }
}

// The reply's parts so far, before any later line of this port.
void ControllerSession::writeHeldLines()
{
    if (m_heldLines.isEmpty() || !m_log)
        return;
    const auto written = m_log->lines(m_heldLines);
    m_heldLines.clear();
    logWritten(written);
}

void ControllerSession::receiveByte(int value)
{
    m_reply->showReceivedByte(value);
    logReceivedByte(value);
}

void ControllerSession::logReceivedByte(int value)
{
    if (!m_log)
        return;
    if (m_replyBytes.isEmpty())
        m_replyMs = m_logClock.elapsed();
    m_replyBytes.append(char(value));
    if (m_replyBytes.size() >= kReplyPartBytes) {
        logReplyPart();
        m_replyGoesOn = true;
    }
}

void ControllerSession::logReplyPart()
{
    if (!m_log || m_replyBytes.isEmpty())
        return;
    m_heldLines += LineLog::bytesLine(portLabel(), m_replyMs,
        m_replyGoesOn ? LineLog::Direction::ReceivedOn : LineLog::Direction::Received, m_replyBytes);
    m_replyBytes.clear();
    if (m_heldLines.size() >= kHeldLogBytes)
        writeHeldLines();
}

} // namespace velmora
