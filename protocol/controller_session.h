#pragma once

// The controller as a front end reaches it: the serial link (the window's
// 端口1), the quiet timer (时钟1) that cuts what comes back into replies, the
// reply display and the four operations, made and wired here once. The
// window and velmora-cli each make one session per port, hand it their
// front end (messages, progress) and show what it reports; whatever
// concerns the line is added here, for both: the record of every operation
// (记录.csv) and the line log.
//
// A write, from a front end's click or command to the line:
//   writeLearnedData → ControllerOperations (checks, asks, then frame by
//   frame) → sendHexFrame (frame text to bytes, then the frame's pause) →
//   the session's transmission (frameSent, the log) → SerialLink::send →
//   the reader thread writes.
// A reply, from the line to the front end:
//   reader thread → SerialLink::byteReceived (one per byte, on this thread)
//   → ReplyDisplay (byte text, quiet timer) → replyText and, for a panel
//   report, panelReported; the reply's bytes go to the log.
//
// A session lives in one thread: its operations run there, with their
// pauses, and its signals come from there. Several sessions, each in a
// thread of its own, drive several ports at once without holding up each
// other's pauses.

#include "config/file_replace.h"
#include "link/port_resolver.h"
#include "link/serial_link.h"
#include "model/result.h"
#include "protocol/controller_operations.h"
#include "protocol/reply_display.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

class LineLog;
class QuietTimer;
struct RecordEntry;

enum class OperationKind { Write, Erase, Interval, Rates };

// The operation as its button is captioned: "写入数据", "擦除数据", "数据间隔",
// "波特率设置".
QString operationName(OperationKind kind);

// The SHA-256 (hex, lower case) of a write's table as it goes on the line:
// the SLOT_FRAME texts of the slots it sends, in table order, and its
// BINDING_FRAME, each followed by a line feed. Equal tables give equal
// hashes whatever spaces they were typed with.
QString writeTableHash(const WriteRequest &request);

struct SessionSetup {
    // Which device port n is; empty: the one that the port list gives.
    PortResolver resolver;
    // The present ports with their numbers; empty: none known.
    PortLister portList {};
    // How an operation waits between frames; empty: pauseWithEvents. Tests
    // pass one that only records the pause.
    std::function<void(int ms)> pause;
    // The program column of the record.
    QString program = QStringLiteral("velmora");
    // False when the resolver names one device whatever the number (a
    // device given by its path): the record and the log then name the
    // device alone.
    bool numberedPort = true;
};

class ControllerSession : public QObject {
    Q_OBJECT
public:
    ControllerSession(OperationFrontEnd &frontEnd, SessionSetup setup, QObject *parent = nullptr);
    ~ControllerSession() override;

    // Opens port n at the rate, closing the open port first (the link keeps
    // the numbers as it stores them). Gives the port reached, described as
    // the port list describes it where it lists it.
    Result<PortEntry, StartError> start(int portNumber, int baudRate);
    bool isOpen() const;

    // The present ports, numbered as a start finds them.
    QList<PortEntry> ports() const;

    SerialLink &link() const { return *m_link; }
    QuietTimer &quietTimer() const { return *m_timer; }
    ReplyDisplay &replyDisplay() const { return *m_reply; }

    OperationResult writeLearnedData(const WriteRequest &request);
    OperationResult eraseData();
    OperationResult setDataInterval(std::string_view intervalText);
    OperationResult setBaudRates(const DevicePorts<int> &rateIndexes);
    bool operationRunning() const;
    // The running operation ends at its next step: no further slot, END_FRAME,
    // no further message.
    void requestStop();
    // Whether a stop has been asked for since the running operation began.
    bool stopRequested() const;

    // Ends the reply under way now, as the quiet timer would.
    void endPendingReply();

    // Where each operation that reached the line is recorded; empty: nowhere.
    void setRecordFile(const QString &file) { m_recordFile = file; }
    // The log of the line, possibly shared with other sessions; null: none.
    void setLineLog(std::shared_ptr<LineLog> log);
    // The configuration file a write's table comes from, for the record.
    void setConfigurationSource(const QString &file) { m_source = file; }
    // Records an operation that never reached the line because its port did
    // not open (velmora-cli, where opening is part of the command). A write
    // names its request, for the hash.
    void recordNotOpened(OperationKind kind, const StartError &error, const WriteRequest *request = nullptr);

    // The port as the record and the log name it: "端口 3", or the device.
    QString portLabel() const;

signals:
    // Every frame handed to the line, and whether the line took it.
    void frameSent(const std::vector<std::uint8_t> &bytes, bool sent);
    // Text for the end of the feedback; line breaks are CR LF.
    void replyText(const QString &text);
    // A panel report, after its reply's text.
    void panelReported(const velmora::PanelReport &report);
    // The record could not take an operation's line (the operation itself
    // is not affected).
    void recordNotWritten(const QString &file, const FileError &error);
    // The log could not take a line; said once per session.
    void logNotWritten(const QString &file, const FileError &error);
    // The open line went away (hang-up, device removed, read error); the
    // link has closed. Nothing reopens it: the session only watches for the
    // device's return until the next start.
    void lineLost(const QString &device);
    // The lost device is there again (the same device path, on Windows the
    // same COM name).
    void lineBack(const QString &device);

private:
    class Observer;
    struct Tracked;

    OperationResult tracked(
        OperationKind kind, const WriteRequest *request, const std::function<OperationResult()> &operation);
    QString deviceAside() const;
    void lineStarted();
    void lineEnded();
    void record(const RecordEntry &entry);
    void logNote(const QString &text, const QDateTime &at = QDateTime::currentDateTime());
    void logBytes(int direction, QByteArrayView bytes, qint64 ms);
    void logWritten(const Result<void, FileError> &written);
    void writeHeldLines();
    void receiveByte(int value);
    void logReceivedByte(int value);
    void logReplyPart();
    void watchForReturn(const QString &device);

    PortLister m_portList;
    SerialLink *m_link;
    QuietTimer *m_timer;
    ReplyDisplay *m_reply;
    std::unique_ptr<Observer> m_observer;
    std::unique_ptr<ControllerOperations> m_operations;
    QString m_program;
    bool m_numberedPort;
    QString m_device; // the device the last start reached (kept once the link has lost it)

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
    // Looks for a lost device once a second until it is back or a start
    // comes first.
    QTimer *m_returnWatch;
    QString m_lostDevice;
    bool m_lostDeviceGone = false;
};

} // namespace velmora
