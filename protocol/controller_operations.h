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

#include "link/serial_link.h"
#include "model/command_text.h"
#include "model/device_ports.h"
#include "model/result.h"
#include "model/slot_table.h"
#include "protocol/transmission.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class MessageRole {
    Rejection, // a command text that cannot be written
    Confirmation, // the question before an operation sends anything
    Completion, // the closing message of an operation that ran through
    Failure, // the line failed: the operation did not complete
};

// The first numbered slot whose text cannot be written, and why.
struct SlotRejection {
    const CommandSlot *slot = nullptr;
    CommandTextVerdict verdict = CommandTextVerdict::Illegal; // Illegal or TooLong
    std::string text; // as typed, GBK
};

// What an operation tells or asks its front end, as a value: the front ends
// put it into words (texts/controller_texts.h), the engine never does.
struct OperationMessage {
    enum class Kind {
        SlotRejected, // a command text that cannot be written (see rejection)
        ConfirmWrite,
        ConfirmErase,
        ConfirmInterval,
        ConfirmRates,
        WriteDone,
        SettingDone, // an erase, the data interval or the rates went through
        EraseDone, // after SettingDone
        LineFailed,
    };
    Kind kind = Kind::LineFailed;
    std::optional<SlotRejection> rejection; // SlotRejected

    MessageRole role() const;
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

// Whether a write checks the slot's text before it sends anything: the
// numbered slots are checked, the handshake slot's text goes out as it
// stands. A front end that marks boxes asks here, so that it marks what a
// write refuses and nothing else.
bool writeChecksSlot(const CommandSlot &slot);

// Checks the slots a write checks, in table order (see writeChecksSlot).
Result<void, SlotRejection> checkSlotTexts(const SlotTexts &texts);

// Why an operation did not run through.
struct OperationStop {
    enum class Kind {
        Busy, // another operation is running; nothing happened
        Rejected, // a command text failed its check; nothing was sent
        Declined, // not confirmed; nothing was sent
        LineFailed, // the line failed during the operation
        Stopped, // stopped on request (the window is closing, Ctrl+C)
    };
    Kind kind = Kind::Busy;
    std::optional<SlotRejection> rejection; // Rejected
    std::optional<LineFault> fault; // LineFailed; Stopped: Interrupted when END_FRAME did not go out
    // Stopped: COMMIT_FRAME (or, for an erase, ERASE_FRAME) had gone out
    // before the stop, so the controller applied the operation.
    bool applied = false;
};

// Success: every frame went out and the closing message was shown (or was
// being shown when a stop came).
using OperationResult = Result<void, OperationStop>;

struct WriteRequest {
    SlotTexts texts; // as they stand when the write starts
    int bindingIndex = 0; // the extension group's device port, 0 to 3
};

class ControllerOperations {
public:
    ControllerOperations(Transmission transmission, OperationFrontEnd &frontEnd);

    OperationResult writeLearnedData(const WriteRequest &request);
    OperationResult eraseData();
    // intervalText: the chosen item of the interval list, "00" to "FE".
    OperationResult setDataInterval(std::string_view intervalText);
    // rateIndexes: the chosen item of each port's rate list, 0 to 3 (as
    // kPortRateNames); any other index sends nothing for that port.
    OperationResult setBaudRates(const DevicePorts<int> &rateIndexes);

    bool isRunning() const { return m_running; }
    bool stopRequested() const { return m_stopRequested; }
    // The running operation sends no further frame but END_FRAME, which ends
    // the controller's configuration state, and shows no further message.
    // A stop that comes after COMMIT_FRAME or ERASE_FRAME has gone out is
    // reported as applied; one that comes while the closing message is shown
    // leaves the operation completed.
    void requestStop() { m_stopRequested = true; }

private:
    class Run;
    OperationResult commitSetting(Run &run);

    Transmission m_transmission;
    OperationFrontEnd &m_frontEnd;
    bool m_running = false;
    bool m_stopRequested = false;
};

} // namespace velmora
