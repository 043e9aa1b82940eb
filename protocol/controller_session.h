#pragma once

// The controller as a front end reaches it: the serial link (the window's
// 端口1), the quiet timer (时钟1) that cuts what comes back into replies, the
// reply display and the four operations, made and wired here once. The
// window and velmora-cli each make one session, hand it their front end
// (messages, progress) and show what it reports; whatever concerns the line
// is added here, for both.
//
// A write, from a front end's click or command to the line:
//   writeLearnedData → ControllerOperations (checks, asks, then frame by
//   frame) → sendHexFrame (frame text to bytes, then the frame's pause) →
//   the session's transmission (frameSent) → SerialLink::send → the reader
//   thread writes.
// A reply, from the line to the front end:
//   reader thread → SerialLink::byteReceived (one per byte, on this thread)
//   → ReplyDisplay (byte text, quiet timer) → replyText and, for a panel
//   report, sequencerRateChosen.

#include "link/port_resolver.h"
#include "link/serial_link.h"
#include "model/result.h"
#include "protocol/controller_operations.h"

#include <QList>
#include <QObject>
#include <QString>

class QTimer;

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora {

class QuietTimer;
class ReplyDisplay;

struct SessionSetup {
    // Which device port n is; empty: the one that the port list gives.
    PortResolver resolver;
    // The present ports with their numbers; empty: none known.
    PortLister portList {};
    // How an operation waits between frames; empty: pauseWithEvents. Tests
    // pass one that only records the pause.
    std::function<void(int ms)> pause;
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
    OperationResult setBaudRates(const std::array<int, 4> &rateIndexes);
    bool operationRunning() const;
    // The running operation ends at its next step: no further slot, END_FRAME,
    // no further message.
    void requestStop();

signals:
    // Every frame handed to the line, and whether the line took it.
    void frameSent(const std::vector<std::uint8_t> &bytes, bool sent);
    // Text for the end of the feedback; line breaks are CR LF.
    void replyText(const QString &text);
    // A panel report's key mode: the item for the sequencer port's rate list.
    void sequencerRateChosen(int index);
    // The open line went away (hang-up, device removed, read error); the
    // link has closed. Nothing reopens it: the session only watches for the
    // device's return until the next start.
    void lineLost(const QString &device);
    // The lost device is there again (the same device path, on Windows the
    // same COM name).
    void lineBack(const QString &device);

private:
    void watchForReturn(const QString &device);

    PortLister m_portList;
    SerialLink *m_link;
    QuietTimer *m_timer;
    ReplyDisplay *m_reply;
    std::unique_ptr<ControllerOperations> m_operations;
    // Looks for a lost device once a second until it is back or a start
    // comes first.
    QTimer *m_returnWatch;
    QString m_lostDevice;
    bool m_lostDeviceGone = false;
};

} // namespace velmora
