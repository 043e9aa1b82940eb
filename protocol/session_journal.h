#pragma once

// What a controller session keeps of its line: the record of every
// operation that reached the line (记录.csv, config/operation_record.h) and
// the line log (config/line_log.h), every frame sent and every reply
// received. The session tells it what happens: a start, an operation begun
// and ended, the operation taking to the line and done with it, a frame
// sent, a byte received, a reply ended. The journal times the operation
// (without the time a message box waits for the user), keeps the log's
// clock, and reports a record or a log it could not write. Its words are
// config/journal_words.h.
//
// Received bytes are its hot path: a reply is logged in parts of 256 bytes,
// and the parts are held until the reply ends, so that a flood costs one
// write for many lines.

#include "config/file_replace.h"
#include "link/serial_link.h"
#include "model/operation_kind.h"
#include "model/result.h"
#include "protocol/controller_operations.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

class LineLog;
struct RecordEntry;

// The SHA-256 (hex, lower case) of a write's table as it goes on the line:
// the SLOT_FRAME texts of the slots it sends, in table order, and its
// BINDING_FRAME, each followed by a line feed. Equal tables give equal
// hashes whatever spaces they were typed with.
QString writeTableHash(const WriteRequest &request);

class SessionJournal : public QObject {
    Q_OBJECT
public:
    // `program` is the record's program column; `numberedPort` false when
    // the port is a device named directly: the record and the log then name
    // the device alone.
    SessionJournal(QString program, bool numberedPort, QObject *parent = nullptr);
    ~SessionJournal() override; // writes what it holds

    // Where each operation is recorded; empty: nowhere.
    void setRecordFile(const QString &file) { m_recordFile = file; }
    // The log, possibly shared with other sessions; null: none.
    void setLineLog(std::shared_ptr<LineLog> log);
    // The configuration file a write's table comes from.
    void setConfigurationSource(const QString &file) { m_source = file; }

    // A start set port n and reached the device (empty: it failed).
    void portStarted(int portNumber, const QString &device);
    // ... and the line is open at the rate: the log's clock starts again.
    void lineOpened(int baudRate);

    // An operation begins; a write names its request, for the hash.
    void operationBegun(OperationKind kind, const WriteRequest *request);
    // It takes to the line (its question answered), and has done with it
    // (its closing or failure message, or its end).
    void lineStarted();
    void lineEnded();
    // It ended: recorded and noted in the log if it was meant for the line
    // (neither busy, rejected nor declined).
    void operationEnded(const OperationResult &result);
    // An operation whose port did not open.
    void notOpened(OperationKind kind, const StartError &error, const WriteRequest *request);

    void frameSent(const std::vector<std::uint8_t> &bytes, bool sent);
    void byteReceived(int value);
    void replyEnded();

signals:
    void recordNotWritten(const QString &file, const FileError &error);
    // Said once per journal.
    void logNotWritten(const QString &file, const FileError &error);

private:
    struct Tracked;

    QString portLabel() const;
    QString deviceAside() const;
    void record(const RecordEntry &entry);
    void logNote(const QString &text, const QDateTime &at = QDateTime::currentDateTime());
    void logWritten(const Result<void, FileError> &written);
    void writeHeldLines();
    void logReplyPart();

    QString m_program;
    bool m_numberedPort;
    int m_portNumber = 1; // as the last start set it
    QString m_device; // the device the last start reached (kept once the line has gone)

    QString m_recordFile;
    std::shared_ptr<LineLog> m_log;
    bool m_logFailed = false;
    QString m_source;
    std::unique_ptr<Tracked> m_tracked; // the operation under way
    // The log's times count from the start of the last operation, or of
    // the port before the first.
    QElapsedTimer m_logClock;
    QByteArray m_replyBytes; // the reply under way, not yet logged
    qint64 m_replyMs = 0; // when its first unlogged byte came
    bool m_replyGoesOn = false; // a part of it is logged already
    QByteArray m_heldLines; // its logged parts, not yet written (UTF-8)
};

} // namespace velmora
