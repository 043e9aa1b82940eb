#include "protocol/controller_operations.h"

#include "protocol/frames.h"

namespace velmora {

namespace {

constexpr DevicePorts<int> kRatePortIds { .sequencer = kSequencerPortId,
    .projector = kProjectorPortId,
    .player = kPlayerPortId,
    .amplifier = kAmplifierPortId };

OperationMessage message(OperationMessage::Kind kind)
{
    return { kind, {} };
}

} // namespace

MessageRole OperationMessage::role() const
{
    switch (kind) {
    case Kind::SlotRejected: return MessageRole::Rejection;
    case Kind::ConfirmWrite:
    case Kind::ConfirmErase:
    case Kind::ConfirmInterval:
    case Kind::ConfirmRates: return MessageRole::Confirmation;
    case Kind::WriteDone:
    case Kind::SettingDone:
    case Kind::EraseDone: return MessageRole::Completion;
    case Kind::LineFailed: return MessageRole::Failure;
    }
    return MessageRole::Failure;
}

bool writeChecksSlot(const CommandSlot &slot)
{
    return slot.number != kHandshakeSlotNumber;
}

Result<void, SlotRejection> checkSlotTexts(const SlotTexts &texts)
{
    for (const CommandSlot &slot : SlotTable::all()) {
        if (!writeChecksSlot(slot))
            continue;
        const std::string &text = texts[slot];
        const auto verdict = checkCommandText(stripSpaces(text));
        if (verdict != CommandTextVerdict::Legal)
            return failure(SlotRejection { &slot, verdict, text });
    }
    return {};
}

// One operation from its question to its end. Its steps are named after what
// they do on the line and for the user; the first frame the line does not
// take ends the run there (see fail), and every step after that does nothing,
// so that an operation reads as its sequence of frames and pauses.
class ControllerOperations::Run {
public:
    enum class Bar { Moves, Untouched };

    Run(ControllerOperations &owner, Bar bar)
        : m_owner(owner)
        , m_bar(bar)
        , m_admitted(!owner.m_running)
    {
        if (!m_admitted) {
            m_end = OperationStop { OperationStop::Kind::Busy, {}, {} };
            return;
        }
        m_owner.m_running = true;
        m_owner.m_stopRequested = false;
    }
    ~Run()
    {
        if (!m_admitted)
            return;
        if (m_confirmed)
            m_owner.m_frontEnd.setBusy(false);
        m_owner.m_running = false;
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // A write's texts, checked before anything else; a rejection is shown
    // (OK and Cancel, whatever the answer) and ends the run.
    bool admit(const SlotTexts &texts)
    {
        if (!m_admitted)
            return false;
        if (auto checked = checkSlotTexts(texts); !checked) {
            m_owner.m_frontEnd.ask({ OperationMessage::Kind::SlotRejected, checked.reason() });
            m_end = OperationStop { OperationStop::Kind::Rejected, checked.reason(), {} };
            return false;
        }
        return true;
    }

    // The question before anything is sent. From a yes on, the operation
    // counts as busy until it has ended.
    bool confirm(const OperationMessage &question)
    {
        if (!m_admitted || m_end)
            return false;
        if (!m_owner.m_frontEnd.ask(question)) {
            m_end = OperationStop { OperationStop::Kind::Declined, {}, {} };
            return false;
        }
        if (m_owner.m_stopRequested) {
            m_end = OperationStop { OperationStop::Kind::Stopped, {}, {} };
            return false;
        }
        m_confirmed = true;
        m_owner.m_frontEnd.setBusy(true);
        return true;
    }

    // Neither failed nor asked to stop: the next frame of the sequence is due.
    bool goingOn() const { return !m_end && !m_owner.m_stopRequested; }

    // A stop may come during any pause, so every frame looks first. True
    // when the line took the frame.
    bool send(std::string_view frame)
    {
        if (!goingOn())
            return false;
        const SentFrame sent = sendHexFrame(m_owner.m_transmission, frame);
        if (!sent.sent())
            fail(*sent.fault, true);
        return sent.sent();
    }

    // The frame at which the controller applies the operation (COMMIT_FRAME,
    // ERASE_FRAME): once it has gone out, a later stop no longer means that
    // nothing changed.
    void apply(std::string_view frame)
    {
        if (send(frame))
            m_applied = true;
    }

    void pause(int ms)
    {
        if (!m_end)
            m_owner.m_transmission.pause(ms);
    }

    void progress(int position)
    {
        if (!m_end)
            m_owner.m_frontEnd.setProgress(position);
    }

    // END_FRAME takes the controller out of its configuration state, also
    // after a stop; it is the last frame of every operation.
    void leaveConfiguration()
    {
        if (m_end)
            return;
        const SentFrame sent = sendHexFrame(m_owner.m_transmission, END_FRAME);
        if (!sent.sent())
            fail(*sent.fault, false);
    }

    // The closing messages, only for an operation that ran through. It has
    // completed from here on, whatever happens while they are shown.
    void close(std::initializer_list<OperationMessage> messages, bool asked = false)
    {
        if (m_end || m_owner.m_stopRequested)
            return;
        m_completed = true;
        for (const OperationMessage &closing : messages) {
            if (asked)
                m_owner.m_frontEnd.ask(closing);
            else
                m_owner.m_frontEnd.tell(closing);
        }
    }

    OperationResult result() const
    {
        if (m_end)
            return failure(*m_end);
        if (m_owner.m_stopRequested && !m_completed)
            return failure(OperationStop { OperationStop::Kind::Stopped, {}, {}, m_applied });
        return {};
    }

private:
    // Nothing after a failed frame could reach the controller in order, so
    // the operation ends here. END_FRAME still tries to take the controller
    // out of its configuration state where the line takes bytes at all: not
    // after a time-out (a stalled line would hold the caller up once more)
    // nor once the device has gone.
    void fail(LineFault fault, bool tryEnd)
    {
        // A write given up because the program is to end: a stop, with no
        // END_FRAME after it (the line is too slow for one).
        if (fault == LineFault::Interrupted) {
            m_end = OperationStop { OperationStop::Kind::Stopped, {}, fault, m_applied };
            if (m_bar == Bar::Moves)
                m_owner.m_frontEnd.setProgress(0);
            return;
        }
        m_end = OperationStop { OperationStop::Kind::LineFailed, {}, fault };
        if (tryEnd && fault == LineFault::WriteError)
            static_cast<void>(sendHexFrame(m_owner.m_transmission, END_FRAME));
        if (m_bar == Bar::Moves)
            m_owner.m_frontEnd.setProgress(0);
        if (!m_owner.m_stopRequested)
            m_owner.m_frontEnd.tell(message(OperationMessage::Kind::LineFailed));
    }

    ControllerOperations &m_owner;
    Bar m_bar;
    bool m_admitted;
    bool m_confirmed = false;
    bool m_applied = false;
    bool m_completed = false;
    std::optional<OperationStop> m_end;
};

ControllerOperations::ControllerOperations(Transmission transmission, OperationFrontEnd &frontEnd)
    : m_transmission(std::move(transmission))
    , m_frontEnd(frontEnd)
{
}

OperationResult ControllerOperations::writeLearnedData(const WriteRequest &request)
{
    Run run(*this, Run::Bar::Moves);
    if (!run.admit(request.texts))
        return run.result();
    run.pause(50);
    if (!run.confirm(message(OperationMessage::Kind::ConfirmWrite)))
        return run.result();

    run.send(BEGIN_FRAME);
    run.pause(200);
    for (const CommandSlot &slot : SlotTable::numbered()) {
        if (!run.goingOn())
            break;
        if (const std::string &text = request.texts[slot]; !text.empty()) {
            run.send(makeSlotFrame(slot.number, text));
            run.pause(200);
        }
        run.progress(int(slot.number * 1.282));
    }
    // Without a commit a stopped write leaves the controller's table as it was.
    if (run.goingOn()) {
        run.pause(50);
        if (const std::string &handshake = request.texts[SlotTable::handshake()]; !handshake.empty()) {
            run.send(makeSlotFrame(kHandshakeSlotNumber, handshake));
            run.pause(200);
        }
    }
    if (run.goingOn()) {
        run.send(makeBindingFrame(request.bindingIndex));
        run.pause(200);
        run.apply(COMMIT_FRAME);
        run.pause(200);
        run.progress(100);
        run.pause(100);
    }
    run.leaveConfiguration();
    run.close({ message(OperationMessage::Kind::WriteDone) }, true);
    run.progress(0);
    return run.result();
}

OperationResult ControllerOperations::eraseData()
{
    Run run(*this, Run::Bar::Moves);
    if (!run.confirm(message(OperationMessage::Kind::ConfirmErase)))
        return run.result();

    run.send(BEGIN_FRAME);
    run.pause(20);
    run.progress(50);
    run.apply(ERASE_FRAME);
    run.progress(100);
    run.pause(100);
    run.leaveConfiguration();
    run.close({ message(OperationMessage::Kind::SettingDone), message(OperationMessage::Kind::EraseDone) });
    run.progress(0);
    return run.result();
}

OperationResult ControllerOperations::setDataInterval(std::string_view intervalText)
{
    Run run(*this, Run::Bar::Untouched);
    if (!run.confirm(message(OperationMessage::Kind::ConfirmInterval)))
        return run.result();

    run.send(BEGIN_FRAME);
    run.pause(50);
    if (run.goingOn()) {
        run.send(makeIntervalFrame(intervalText));
        run.pause(100);
    }
    return commitSetting(run);
}

OperationResult ControllerOperations::setBaudRates(const DevicePorts<int> &rateIndexes)
{
    Run run(*this, Run::Bar::Untouched);
    if (!run.confirm(message(OperationMessage::Kind::ConfirmRates)))
        return run.result();

    run.pause(50);
    run.send(BEGIN_FRAME);
    run.pause(50);
    for (const DevicePort port : kDevicePorts) {
        if (!run.goingOn())
            break;
        if (const std::string frame = makeBaudFrame(rateIndexes[port], kRatePortIds[port]); !frame.empty())
            run.send(frame);
        run.pause(100);
    }
    return commitSetting(run);
}

// The end of the data interval and the baud rates: the controller applies
// what it got at COMMIT_FRAME (not sent when stopped), and END_FRAME takes
// it out of its configuration state.
OperationResult ControllerOperations::commitSetting(Run &run)
{
    if (run.goingOn()) {
        run.apply(COMMIT_FRAME);
        run.pause(100);
    }
    run.leaveConfiguration();
    run.close({ message(OperationMessage::Kind::SettingDone) });
    return run.result();
}

} // namespace velmora
