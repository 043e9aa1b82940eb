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

#include <QObject>
#include <QString>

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
    // Which device port n is; empty: the platform's numbering beside the
    // program.
    PortResolver resolver;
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
    // the numbers as it stores them).
    Result<void, StartError> start(int portNumber, int baudRate);
    bool isOpen() const;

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

private:
    SerialLink *m_link;
    QuietTimer *m_timer;
    ReplyDisplay *m_reply;
    std::unique_ptr<ControllerOperations> m_operations;
};

} // namespace velmora
