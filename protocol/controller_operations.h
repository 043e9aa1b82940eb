#pragma once

// The controller engine's four operations: write every learned command,
// erase, set the data interval, set the port baud rates. Each runs from its
// confirmation to its closing message inside one call; its pauses keep the
// events flowing. The engine knows no widget: it takes the values it needs
// and talks to its front end (the window, the command line, a test) through
// OperationFrontEnd, and to the line through a Transmission.
//
// The first frame that the line does not take ends the operation: nothing
// more is sent but END_FRAME (when the line still takes bytes), and the
// front end hears of the failure instead of the success.

#include "protocol/transmission.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::size_t kSlotCount = 79;

// GBK command texts of the 79 slots in table order: slots 1 to 78, then the
// handshake slot.
using SlotTexts = std::array<std::string, kSlotCount>;

enum class MessageRole {
    Rejection, // a command text that cannot be written
    Confirmation, // the question before an operation sends anything
    Completion, // the closing message of an operation that ran through
    Failure, // the line failed: the operation did not complete
};

struct OperationMessage {
    MessageRole role {};
    QString text;
    QString caption; // "信息：" where the message has no title of its own
};

class OperationFrontEnd {
public:
    virtual ~OperationFrontEnd() = default;
    // A message with OK and Cancel; true only for OK.
    virtual bool ask(const OperationMessage &message) = 0;
    // A message with OK alone.
    virtual void tell(const OperationMessage &message) = 0;
    // The progress position, 0 to 100.
    virtual void setProgress(int position) = 0;
    // True once an operation has been confirmed, false when it has ended:
    // meanwhile nothing may start another operation or touch the line.
    virtual void setBusy(bool busy) = 0;
};

enum class OperationOutcome {
    Completed, // every frame went out; the closing message was shown
    Rejected, // a command text failed its check; nothing was sent
    Declined, // not confirmed; nothing was sent
    Failed, // the line failed during the operation
    Stopped, // stopped on request (the window is closing)
    Busy, // another operation is running; nothing happened
};

struct WriteRequest {
    SlotTexts texts; // as they stand when the write starts
    int bindingIndex = 0; // the extension group's device port, 0 to 3
};

// What the first numbered slot that cannot be written says, or an empty
// text when every slot passes. The handshake slot is not checked.
QString firstRejection(const SlotTexts &texts);

// The texts a front end shows, for those that print them.
QString informationCaption();
QString failureText();

class ControllerOperations {
public:
    ControllerOperations(Transmission transmission, OperationFrontEnd &frontEnd);

    // Whether the line still takes bytes after a failed send (a stalled line
    // would hold the caller up again). Unset: the line is taken to take them.
    void setLineAcceptsBytes(std::function<bool()> acceptsBytes);

    OperationOutcome writeLearnedData(const WriteRequest &request);
    OperationOutcome eraseData();
    // intervalText: the chosen item of the interval list, "00" to "FE".
    OperationOutcome setDataInterval(std::string_view intervalText);
    // rateIndexes: the chosen items of the four port lists (sequencer,
    // projector, player, amplifier), 0 to 3; any other index sends nothing
    // for that port.
    OperationOutcome setBaudRates(const std::array<int, 4> &rateIndexes);

    bool isRunning() const { return m_running; }
    bool stopRequested() const { return m_stopRequested; }
    // The running operation sends no further slots, ends the controller's
    // configuration state with END_FRAME and shows no further message.
    void requestStop() { m_stopRequested = true; }

private:
    class Run;
    bool send(std::string_view frame);
    void pause(int ms);
    OperationOutcome fail(bool usesProgress, bool endFailed = false);
    OperationOutcome commitSetting();

    Transmission m_transmission;
    OperationFrontEnd &m_frontEnd;
    std::function<bool()> m_lineAcceptsBytes;
    bool m_running = false;
    bool m_stopRequested = false;
};

} // namespace velmora
