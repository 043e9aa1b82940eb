#include "protocol/session_journal.h"

#include "config/journal_words.h"
#include "config/line_log.h"
#include "config/operation_record.h"
#include "model/slot_table.h"
#include "protocol/frames.h"

#include <QCryptographicHash>

namespace velmora {

namespace {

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
struct SessionJournal::Tracked {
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

SessionJournal::SessionJournal(QString program, bool numberedPort, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_numberedPort(numberedPort)
{
    m_logClock.start();
}

SessionJournal::~SessionJournal()
{
    writeHeldLines();
}

void SessionJournal::setLineLog(std::shared_ptr<LineLog> log)
{
    writeHeldLines();
    m_log = std::move(log);
}

void SessionJournal::portStarted(int portNumber, const QString &device)
{
    m_portNumber = portNumber;
    m_device = device;
}

void SessionJournal::lineOpened(int baudRate)
{
    if (!m_log)
        return;
    m_logClock.restart();
    logNote(logOpenedNote(deviceAside(), baudRate));
}

void SessionJournal::operationBegun(OperationKind kind, const WriteRequest *request)
{
    m_tracked = std::make_unique<Tracked>();
    m_tracked->kind = kind;
    if (request)
        m_tracked->tableHash = writeTableHash(*request);
}

void SessionJournal::lineStarted()
{
    if (!m_tracked || m_tracked->onLine)
        return;
    m_tracked->onLine = true;
    m_tracked->started = QDateTime::currentDateTime();
    m_tracked->clock.start();
    m_tracked->device = m_device;
    // The log's times count from here until the next operation.
    m_logClock.restart();
    if (m_log)
        logNote(logOperationStartNote(deviceAside(), m_tracked->kind, m_source), m_tracked->started);
}

void SessionJournal::lineEnded()
{
    if (!m_tracked || !m_tracked->onLine || m_tracked->lineEnded)
        return;
    m_tracked->lineEnded = true;
    m_tracked->durationMs = m_tracked->clock.elapsed();
}

void SessionJournal::operationEnded(const OperationResult &result)
{
    const std::unique_ptr<Tracked> done = std::move(m_tracked);
    if (!done || !reachedForTheLine(result))
        return;

    if (!done->lineEnded)
        done->durationMs = done->onLine ? done->clock.elapsed() : 0;
    RecordEntry entry;
    entry.started = done->onLine ? done->started : QDateTime::currentDateTime();
    entry.program = m_program;
    entry.operation = operationName(done->kind);
    entry.portNumber = m_numberedPort ? m_portNumber : 0;
    entry.device = done->onLine ? done->device : m_device;
    entry.configurationFile = done->kind == OperationKind::Write ? m_source : QString();
    entry.tableHash = done->tableHash;
    entry.slotsSent = done->slotsSent;
    entry.result = recordResult(result);
    entry.durationMs = done->durationMs;
    if (m_log)
        logNote(logOperationEndNote(done->kind, entry.result, entry.durationMs));
    record(entry);
}

void SessionJournal::notOpened(OperationKind kind, const StartError &error, const WriteRequest *request)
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

void SessionJournal::frameSent(const std::vector<std::uint8_t> &bytes, bool sent)
{
    if (m_tracked && sent && isSlotFrame(bytes))
        ++m_tracked->slotsSent;
    if (!m_log)
        return;
    const qint64 ms = m_logClock.elapsed();
    writeHeldLines();
    logWritten(m_log->bytes(portLabel(), ms, sent ? LineLog::Direction::Sent : LineLog::Direction::NotSent,
        QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))));
}

void SessionJournal::byteReceived(int value)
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

void SessionJournal::replyEnded()
{
    logReplyPart();
    writeHeldLines();
    m_replyGoesOn = false;
}

// The port as the record and the log name it: "端口 3", or the device.
QString SessionJournal::portLabel() const
{
    return m_numberedPort ? logPortLabel(m_portNumber) : m_device;
}

// The device after a port's number; nothing where the device is the port's
// name already.
QString SessionJournal::deviceAside() const
{
    return m_numberedPort ? logDeviceAside(m_device) : QString();
}

void SessionJournal::record(const RecordEntry &entry)
{
    if (m_recordFile.isEmpty())
        return;
    if (const auto appended = appendRecord(m_recordFile, entry); !appended)
        emit recordNotWritten(m_recordFile, appended.reason());
}

void SessionJournal::logNote(const QString &text, const QDateTime &at)
{
    writeHeldLines();
    logWritten(m_log->note(portLabel(), text, at));
}

void SessionJournal::logWritten(const Result<void, FileError> &written)
{
    if (!written && !m_logFailed) {
        m_logFailed = true;
        emit logNotWritten(m_log->file(), written.reason());
    }
}

// The reply's parts so far, before any later line of this port.
void SessionJournal::writeHeldLines()
{
    if (m_heldLines.isEmpty() || !m_log)
        return;
    const auto written = m_log->lines(m_heldLines);
    m_heldLines.clear();
    logWritten(written);
}

void SessionJournal::logReplyPart()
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
