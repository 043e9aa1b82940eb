#pragma once

// The controller as a front end reaches it: the serial link (the window's
// 端口1), the quiet timer (时钟1) that cuts what comes back into replies, the
// reply display and the four operations, made and wired here once. The
// window and velmora-cli each make one session per port, hand it their
// front end (messages, progress) and show what it reports; front ends talk
// to the session alone. Whatever concerns the line is added here, for both,
// by two parts the session owns: the journal (session_journal.h: the record
// of every operation, 记录.csv, and the line log) and the line watcher
// (line_watcher.h: the line lost, and back).
//
// A write, from a front end's click or command to the line:
//   writeLearnedData → ControllerOperations (checks, asks, then frame by
//   frame) → sendHexFrame (frame text to bytes, then the frame's pause) →
//   the session's transmission → SerialLink::send → the reader thread
//   writes; the journal then counts and logs the frame, and frameSent
//   tells the front end.
// A reply, from the line to the front end:
//   reader thread → SerialLink::byteReceived (one per byte, on this thread)
//   → receiveByte → ReplyDisplay (byte text, quiet timer) → replyText and,
//   for a panel report, panelReported; the journal logs the reply's bytes.
//
// A session lives in one thread: its operations run there, with their
// pauses, and its signals come from there. Several sessions, each in a
// thread of its own, drive several ports at once without holding up each
// other's pauses.

#include "config/file_replace.h"
#include "link/port_resolver.h"
#include "link/serial_link.h"
#include "model/operation_kind.h"
#include "model/result.h"
#include "protocol/controller_operations.h"
#include "protocol/reply_display.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

class LineLog;
class LineWatcher;
class QuietTimer;
class ReplyDisplay;
class SessionJournal;

// The line as the last start set it, for a front end's status line.
struct OpenLineSettings {
    int portNumber = 1;
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1; // code: 1 = one, 2 = one and a half, 3 = two
    bool parityCheck = false;
};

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
    // Folders searched for other programs' lock files; unset: the system's.
    std::optional<QStringList> lockFolders {};
    // The object names of the link and the quiet timer, as the front end
    // knows its components; empty: none.
    QString linkName {};
    QString timerName {};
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
    // The port and rate of the last start, as the link keeps them, and the
    // line's fixed framing.
    OpenLineSettings lineSettings() const;
    // The device the open line reached; empty while it is closed.
    QString openDevice() const;

    // The present ports, numbered as a start finds them.
    QList<PortEntry> ports() const;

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

    // Whether a reply is under way: bytes came and the quiet timer has not
    // yet ended them.
    bool replyUnderWay() const;
    // Ends the reply under way now, as the quiet timer would.
    void endPendingReply();
    // A received byte, taken as the line hands each one over: tests and the
    // fuzz target, which have no line, hand bytes in here.
    void receiveByte(int value);

    // Where each operation that reached the line is recorded; empty: nowhere.
    void setRecordFile(const QString &file);
    // The log of the line, possibly shared with other sessions; null: none.
    void setLineLog(std::shared_ptr<LineLog> log);
    // The configuration file a write's table comes from, for the record.
    void setConfigurationSource(const QString &file);
    // Records an operation that never reached the line because its port did
    // not open (velmora-cli, where opening is part of the command). A write
    // names its request, for the hash.
    void recordNotOpened(OperationKind kind, const StartError &error, const WriteRequest *request = nullptr);

signals:
    // Every frame handed to the line, and whether the line took it.
    void frameSent(const std::vector<std::uint8_t> &bytes, bool sent);
    // Text for the end of the feedback; line breaks are CR LF.
    void replyText(const QString &text);
    // A panel report, after its reply's text.
    void panelReported(const velmora::PanelReport &report);
    // A reply has ended (after its text, and once the log has it).
    void replyEnded();
    // The record could not take an operation's line (the operation itself
    // is not affected).
    void recordNotWritten(const QString &file, const FileError &error);
    // The log could not take a line; said once per session.
    void logNotWritten(const QString &file, const FileError &error);
    // The open line went away (hang-up, device removed, read error); the
    // link has closed. Nothing reopens it: the session only watches for the
    // device's return until the next start.
    void lineLost(const QString &device);
    // The lost adapter is there again behind the same port number (known
    // by its identity, not by the device name; see line_watcher.h).
    void lineBack(const QString &device);

private:
    class Observer;

    OperationResult tracked(
        OperationKind kind, const WriteRequest *request, const std::function<OperationResult()> &operation);

    PortLister m_portList;
    SerialLink *m_link;
    QuietTimer *m_timer;
    ReplyDisplay *m_reply;
    SessionJournal *m_journal;
    LineWatcher *m_watcher;
    std::unique_ptr<Observer> m_observer;
    std::unique_ptr<ControllerOperations> m_operations;
};

} // namespace velmora
