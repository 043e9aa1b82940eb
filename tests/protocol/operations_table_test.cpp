// The four operations against a recording line and front end: inputs and
// answers in, the exact list of frames, pauses (in milliseconds), messages,
// progress positions and busy changes out. Nothing waits: the pauses are
// only written down.

#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/controller_operations.h"
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Events = std::vector<std::string>;

// Writes each byte as two upper-case hex digits, high nibble first, so 0xAD becomes "AD". Sent
// bytes and expected frames are both printed this way, so they compare as strings.
std::string hex(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}
// The bytes of a frame text as they reach the line.
std::string frame(std::string_view text)
{
    // Events record bytes, not text, so an expected frame text is converted just as the engine's
    // sent bytes are printed.
    return "frame " + hex(hexTextToBytes(text));
}
std::string pause(int ms)
{
    return "pause " + std::to_string(ms);
}
std::string progress(int position)
{
    return "progress " + std::to_string(position);
}
// A frame the line took, with the pause of one millisecond per character.
Events sent(std::string_view text)
{
    // The expected pause equals the frame text's length: the 18-character BEGIN_FRAME is followed
    // by pause 18.
    return { frame(text), pause(int(text.size())) };
}

// A message as the engine gives it, by its kind (the words are the front
// ends'): a rejection with its reason and the text as typed.
std::string said(const OperationMessage &message)
{
    using K = OperationMessage::Kind;
    // Rejections print the verdict and the rejected text, so a row can tell which slot and which
    // check stopped a write; every other kind prints its name only.
    switch (message.kind) {
    case K::SlotRejected:
        return std::string("SlotRejected ")
            + (message.rejection->verdict == CommandTextVerdict::TooLong ? "too long: " : "not hex: ")
            + message.rejection->text;
    case K::ConfirmWrite: return "ConfirmWrite";
    case K::ConfirmErase: return "ConfirmErase";
    case K::ConfirmInterval: return "ConfirmInterval";
    case K::ConfirmRates: return "ConfirmRates";
    case K::WriteDone: return "WriteDone";
    case K::SettingDone: return "SettingDone";
    case K::EraseDone: return "EraseDone";
    case K::LineFailed: return "LineFailed";
    }
    // Reached only for a kind outside the listed ones.
    return "?";
}

// How the line and the user behave in one run.
struct Script {
    std::vector<bool> answers; // to the asks in turn; missing answers are OK
    int failFromSend = 0; // the n-th send (1-based) and all after it fail; 0: none
    // How they fail: a write error leaves the line taking bytes, a time-out
    // (a stalled line) does not.
    bool acceptsAfterFailure = true;
    // The request comes before that send is recorded, so the frame still counts as sent and the
    // stop takes effect after it.
    int stopAtSend = 0; // a close request arrives during the n-th send; 0: none
};

// How an operation ended: nothing for one that ran through.
using End = std::optional<OperationStop::Kind>;
constexpr End kCompleted = std::nullopt;
using Kind = OperationStop::Kind;

End endOf(const OperationResult &result)
{
    // A successful result maps to kCompleted; otherwise only the stop kind is compared, not the
    // result's other fields.
    return result ? kCompleted : End(result.reason().kind);
}

// Acts as both front end and line: every call from the engine becomes a string in events, in call
// order, and asks are answered from the script.
class Recorder : public OperationFrontEnd {
public:
    explicit Recorder(Script script)
        : m_script(std::move(script))
    {
    }

    // Returns the send and pause callables for the engine; both capture this, so the recorder must
    // stay alive while they can be called.
    Transmission transmission()
    {
        return {
            [this](const std::vector<std::uint8_t> &bytes) {
                // Sends are counted before the stop check, so stopAtSend counts the begin frame as
                // send 1.
                ++m_sends;
                // The pointer is set only after the engine exists, so this check keeps a send made
                // before then from calling through null.
                if (m_sends == m_script.stopAtSend && operations)
                    operations->requestStop();
                // With failFromSend 0 every send succeeds; otherwise each send from that count on
                // fails, so once the line fails it stays failed.
                const bool ok = m_script.failFromSend == 0 || m_sends < m_script.failFromSend;
                events.push_back((ok ? "frame " : "failed frame ") + hex(bytes));
                if (ok)
                    return Result<void, LineFault>();
                // The two failure kinds match the two styles in Script. The rows show that the
                // engine still tries END_FRAME after WriteError but not after TimedOut.
                return Result<void, LineFault>(
                    failure(m_script.acceptsAfterFailure ? LineFault::WriteError : LineFault::TimedOut));
            },
            [this](int ms) { events.push_back(pause(ms)); },
        };
    }
    bool ask(const OperationMessage &message) override
    {
        events.push_back("ask " + said(message));
        // Answers beyond the script's list count as yes, so an empty list confirms every ask.
        const bool ok = m_asks < m_script.answers.size() ? m_script.answers[m_asks] : true;
        ++m_asks;
        return ok;
    }
    void tell(const OperationMessage &message) override { events.push_back("tell " + said(message)); }
    void setProgress(int position) override { events.push_back(progress(position)); }
    void setBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }

    Events events;
    ControllerOperations *operations = nullptr;

private:
    Script m_script;
    std::size_t m_asks = 0;
    int m_sends = 0;
};

// Runs one operation with its own recorder.
template <typename Run> Events record(const Script &script, Run run, End expectedEnd)
{
    // The order matters: the engine is built from the recorder's transmission, and only then does
    // the recorder get the engine's address, which a stop request during a send needs.
    Recorder recorder(script);
    ControllerOperations operations(recorder.transmission(), recorder);
    recorder.operations = &operations;
    EXPECT_EQ(endOf(run(operations)), expectedEnd);
    // Whatever the end, the engine must report that it is not running once the call returns.
    EXPECT_FALSE(operations.isRunning());
    return recorder.events;
}

// Concatenates event lists in order, so a row can mix sent() pairs with literal events.
Events join(std::initializer_list<Events> parts)
{
    Events all;
    for (const Events &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The engine tells this after a line failure, after the bar returns to 0 and before going idle.
const std::string kFailure = "tell LineFailed";

// Case tables ----------------------------------------------------------------

struct Case {
    const char *name;
    Script script;
    End outcome;
    Events expected;
};

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

// Erase.
class EraseTable : public ::testing::TestWithParam<Case> { };

TEST_P(EraseTable, Events)
{
    const Case &c = GetParam();
    EXPECT_EQ(record(
                  c.script, [](ControllerOperations &o) { return o.eraseData(); }, c.outcome),
        c.expected);
}

const std::string kAskErase = "ask ConfirmErase";

// A confirmed erase sends BEGIN, ERASE and END, with progress 50 before ERASE and 100 after it,
// and tells its done messages before the bar returns to 0. After a write error END is still tried
// and fails too, since every later send fails; a stalled line gets nothing more. A stop during
// BEGIN skips ERASE but keeps the pauses, progress and END, and tells nothing.
INSTANTIATE_TEST_SUITE_P(Rows, EraseTable,
    ::testing::Values(Case { "confirmed", {}, kCompleted,
                          join({ { kAskErase, "busy" }, sent(BEGIN_FRAME), { pause(20), progress(50) },
                              sent(ERASE_FRAME), { progress(100), pause(100) }, sent(END_FRAME),
                              { "tell SettingDone", "tell EraseDone", progress(0), "idle" } }) },
        Case { "declined", { { false } }, Kind::Declined, { kAskErase } },
        Case { "line_dead_from_the_start", { {}, 1, false }, Kind::LineFailed,
            { kAskErase, "busy", "failed " + frame(BEGIN_FRAME), progress(0), kFailure, "idle" } },
        Case { "erase_frame_fails_end_still_tried", { {}, 2, true }, Kind::LineFailed,
            join({ { kAskErase, "busy" }, sent(BEGIN_FRAME), { pause(20), progress(50) },
                { "failed " + frame(ERASE_FRAME), "failed " + frame(END_FRAME), progress(0), kFailure,
                    "idle" } }) },
        Case { "end_frame_fails", { {}, 3, true }, Kind::LineFailed,
            join({ { kAskErase, "busy" }, sent(BEGIN_FRAME), { pause(20), progress(50) }, sent(ERASE_FRAME),
                { progress(100), pause(100), "failed " + frame(END_FRAME), progress(0), kFailure,
                    "idle" } }) },
        Case { "closing_during_begin", { {}, 0, true, 1 }, Kind::Stopped,
            join({ { kAskErase, "busy" }, sent(BEGIN_FRAME),
                { pause(20), progress(50), progress(100), pause(100) }, sent(END_FRAME),
                { progress(0), "idle" } }) }),
    caseName);

// Data interval.
struct IntervalCase {
    // The interval text is handed to setDataInterval as it stands.
    Case base;
    const char *interval;
};

class IntervalTable : public ::testing::TestWithParam<IntervalCase> { };

TEST_P(IntervalTable, Events)
{
    const IntervalCase &c = GetParam();
    EXPECT_EQ(record(
                  c.base.script, [&](ControllerOperations &o) { return o.setDataInterval(c.interval); },
                  c.base.outcome),
        c.base.expected);
}

const std::string kAskInterval = "ask ConfirmInterval";

// An interval change sends BEGIN, the interval frame, COMMIT and END, with pauses of 50 or 100
// between them and no progress at all. A COMMIT that fails on a stalled line ends the run there,
// and no END is tried.
INSTANTIATE_TEST_SUITE_P(Rows, IntervalTable,
    ::testing::Values(
        IntervalCase { { "default_64", {}, kCompleted,
                           join({ { kAskInterval, "busy" }, sent(BEGIN_FRAME), { pause(50) },
                               sent("AD66887788DDCC64BD"), { pause(100) }, sent(COMMIT_FRAME), { pause(100) },
                               sent(END_FRAME), { "tell SettingDone", "idle" } }) },
            "64" },
        IntervalCase { { "last_item_FE", {}, kCompleted,
                           join({ { kAskInterval, "busy" }, sent(BEGIN_FRAME), { pause(50) },
                               sent("AD66887788DDCCFEBD"), { pause(100) }, sent(COMMIT_FRAME), { pause(100) },
                               sent(END_FRAME), { "tell SettingDone", "idle" } }) },
            "FE" },
        IntervalCase { { "declined", { { false } }, Kind::Declined, { kAskInterval } }, "64" },
        IntervalCase {
            { "commit_fails_on_a_stalled_line", { {}, 3, false }, Kind::LineFailed,
                join({ { kAskInterval, "busy" }, sent(BEGIN_FRAME), { pause(50) }, sent("AD66887788DDCC64BD"),
                    { pause(100) }, { "failed " + frame(COMMIT_FRAME), kFailure, "idle" } }) },
            "64" }),
    [](const auto &info) { return std::string(info.param.base.name); });

// Baud rates.
struct RatesCase {
    Case base;
    // One rate index per device port; -1 means nothing is chosen for that port.
    DevicePorts<int> indexes;
};

class RatesTable : public ::testing::TestWithParam<RatesCase> { };

TEST_P(RatesTable, Events)
{
    const RatesCase &c = GetParam();
    EXPECT_EQ(record(
                  c.base.script, [&](ControllerOperations &o) { return o.setBaudRates(c.indexes); },
                  c.base.outcome),
        c.base.expected);
}

const std::string kAskRates = "ask ConfirmRates";

// A rates change pauses 50 both before and after BEGIN. A port with -1 sends no frame but keeps
// its pause 100, which is why two pauses follow the sequencer's frame in the second row. Frames go
// sequencer, projector, player, amplifier.
INSTANTIATE_TEST_SUITE_P(Rows, RatesTable,
    ::testing::Values(
        RatesCase {
            { "defaults_never_port_3", {}, kCompleted,
                join({ { kAskRates, "busy", pause(50) }, sent(BEGIN_FRAME), { pause(50) },
                    sent("AD66778866960001BD"), { pause(100) }, sent("AD66778866960002BD"), { pause(100) },
                    sent("AD66778866960004BD"), { pause(100) }, sent("AD66778866960005BD"), { pause(100) },
                    sent(COMMIT_FRAME), { pause(100) }, sent(END_FRAME), { "tell SettingDone", "idle" } }) },
            { .sequencer = 0, .projector = 0, .player = 0, .amplifier = 0 } },
        RatesCase {
            { "nothing_chosen_for_the_projector", {}, kCompleted,
                join({ { kAskRates, "busy", pause(50) }, sent(BEGIN_FRAME), { pause(50) },
                    sent("AD66778866384001BD"), { pause(100), pause(100) }, sent("AD66778866115204BD"),
                    { pause(100) }, sent("AD66778866192005BD"), { pause(100) }, sent(COMMIT_FRAME),
                    { pause(100) }, sent(END_FRAME), { "tell SettingDone", "idle" } }) },
            { .sequencer = 2, .projector = -1, .player = 3, .amplifier = 1 } },
        RatesCase { { "declined", { { false } }, Kind::Declined, { kAskRates } },
            { .sequencer = 0, .projector = 0, .player = 0, .amplifier = 0 } }),
    [](const auto &info) { return std::string(info.param.base.name); });

// Write.
struct WriteCase {
    Case base;
    std::vector<std::pair<int, std::string>> texts; // slot number, GBK text
    // The binding index goes to makeBindingFrame in the tail of the write.
    int binding = 0;
};

// Builds the request from the row's pairs; a later pair for the same slot replaces the earlier
// text.
WriteRequest requestOf(const WriteCase &c)
{
    WriteRequest request;
    for (const auto &[number, text] : c.texts) {
        // slotByNumber's result is dereferenced below, so each number in a row must be in the slot
        // table.
        const CommandSlot *slot = slotByNumber(number);
        request.texts[*slot] = text;
    }
    request.bindingIndex = c.binding;
    return request;
}

class WriteTable : public ::testing::TestWithParam<WriteCase> { };

TEST_P(WriteTable, Events)
{
    const WriteCase &c = GetParam();
    const WriteRequest request = requestOf(c);
    EXPECT_EQ(record(
                  c.base.script, [&](ControllerOperations &o) { return o.writeLearnedData(request); },
                  c.base.outcome),
        c.base.expected);
}

const std::string kAskWrite = "ask ConfirmWrite";
const std::string kWritten = "ask WriteDone";

// The bar moves through every numbered slot, sent or not: n × 1.282 truncated.
Events barFrom(int first, int last)
{
    Events out;
    for (int n = first; n <= last; ++n)
        out.push_back(progress(int(n * 1.282)));
    return out;
}

// Sends binding, COMMIT and END with their pauses; progress reaches 100 only after COMMIT. The
// write ends by asking WriteDone, an ask rather than a tell, before the bar returns to 0.
Events writeTail(int binding = 0)
{
    return join({ sent(makeBindingFrame(binding)), { pause(200) }, sent(COMMIT_FRAME),
        { pause(200), progress(100), pause(100) }, sent(END_FRAME), { kWritten, progress(0), "idle" } });
}

// Forty-one hex digits, which the rows below expect to be rejected as too long.
const std::string k41Digits(41, '1');

// A write pauses 50 before asking. Slots then follow BEGIN in number order: only slots with text
// are sent (spaces alone send the bare header), and each numbered slot moves the bar. Slot 98 goes
// after the bar and a pause 50, just before the tail. The checks run first: the lower-numbered bad
// slot decides the verdict, and nothing else is recorded. A stop during slot 2's send lets that
// frame and its bar step through, then skips every later slot, the binding and COMMIT, and still
// sends END.
INSTANTIATE_TEST_SUITE_P(Rows, WriteTable,
    ::testing::Values(WriteCase { { "empty_table_still_runs_the_bar", {}, kCompleted,
                                      join({ { pause(50), kAskWrite, "busy" }, sent(BEGIN_FRAME),
                                          { pause(200) }, barFrom(1, 78), { pause(50) }, writeTail() }) },
                          {} },
        WriteCase {
            { "spaces_only_odd_and_handshake", {}, kCompleted,
                join({ { pause(50), kAskWrite, "busy" }, sent(BEGIN_FRAME), { pause(200) }, barFrom(1, 3),
                    sent("ADBD3D04"), { pause(200) }, barFrom(4, 9), sent("ADBD3D0A01020A"), { pause(200) },
                    barFrom(10, 10), sent("ADBD3D0BABC"), { pause(200) }, barFrom(11, 78), { pause(50) },
                    // The handshake slot is not checked: G and lower case count 0.
                    sent("ADBD3D62AB0000"), { pause(200) }, writeTail(2) }) },
            { { 4, "   " }, { 10, "01 02 0A" }, { 11, "ABC" }, { 98, "AB Gg 00" } }, 2 },
        WriteCase {
            { "too_long_before_not_hex", {}, Kind::Rejected, { "ask SlotRejected too long: " + k41Digits } },
            { { 3, k41Digits }, { 5, "G" } } },
        WriteCase { { "not_hex_before_too_long", {}, Kind::Rejected, { "ask SlotRejected not hex: AD G1" } },
            { { 3, "AD G1" }, { 5, k41Digits } } },
        WriteCase { { "lower_case_is_not_hex", {}, Kind::Rejected, { "ask SlotRejected not hex: ad" } },
            { { 70, "ad" } } },
        WriteCase {
            { "declined", { { false } }, Kind::Declined, { pause(50), kAskWrite } }, { { 1, "01" } } },
        WriteCase { { "second_slot_fails_end_still_tried", { {}, 3, true }, Kind::LineFailed,
                        join({ { pause(50), kAskWrite, "busy" }, sent(BEGIN_FRAME), { pause(200) },
                            sent("ADBD3D0101"), { pause(200) }, barFrom(1, 1),
                            { "failed " + frame("ADBD3D0202"), "failed " + frame(END_FRAME), progress(0),
                                kFailure, "idle" } }) },
            { { 1, "01" }, { 2, "02" }, { 3, "03" } } },
        WriteCase { { "stalled_line_gets_no_end_frame", { {}, 2, false }, Kind::LineFailed,
                        join({ { pause(50), kAskWrite, "busy" }, sent(BEGIN_FRAME), { pause(200) },
                            { "failed " + frame("ADBD3D0101"), progress(0), kFailure, "idle" } }) },
            { { 1, "01" }, { 2, "02" } } },
        WriteCase { { "closing_mid_write_ends_without_commit", { {}, 0, true, 3 }, Kind::Stopped,
                        join({ { pause(50), kAskWrite, "busy" }, sent(BEGIN_FRAME), { pause(200) },
                            sent("ADBD3D0101"), { pause(200) }, barFrom(1, 1), sent("ADBD3D0202"),
                            { pause(200) }, barFrom(2, 2), sent(END_FRAME), { progress(0), "idle" } }) },
            { { 1, "01" }, { 2, "02" }, { 3, "03" } } }),
    [](const auto &info) { return std::string(info.param.base.name); });

// Every numbered slot gets text, every third one a long text ending in its wire text. The expected
// run is one frame per slot, each followed by pause 200 and a bar step, then pause 50 and the tail
// with binding 3.
TEST(WriteTable, FullTableOwesItsPauses)
{
    WriteCase c { { "full", {}, kCompleted, {} }, {}, 3 };
    Events expected { pause(50), kAskWrite, "busy" };
    const auto append
        = [&expected](const Events &more) { expected.insert(expected.end(), more.begin(), more.end()); };
    append(sent(BEGIN_FRAME));
    append({ pause(200) });
    for (const CommandSlot &slot : SlotTable::numbered()) {
        // Twenty bytes for some slots, shorter texts for others.
        const std::string text = slot.number % 3 == 0
            ? "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 " + std::string(slot.wire)
            : std::string(slot.wire) + "A5";
        c.texts.emplace_back(slot.number, text);
        append(sent(makeSlotFrame(slot.number, text)));
        append({ pause(200), progress(int(slot.number * 1.282)) });
    }
    append({ pause(50) });
    append(writeTail(3));
    const WriteRequest request = requestOf(c);
    const Events events = record(
        {}, [&](ControllerOperations &o) { return o.writeLearnedData(request); }, kCompleted);
    EXPECT_EQ(events, expected);
    // The bar ends at 99 before the commit, and reaches 100 only after it.
    EXPECT_EQ(progress(99), progress(int(78 * 1.282)));
}

// Interrupt moments: a stop (Ctrl+C, the window closing) arrives in the pause
// after a given frame, during the closing message, or as a write that the
// program gave up on its way out. What matters is what left the line and
// what the result says: COMMIT or ERASE never after a stop, and a stop after
// them reported as applied.
enum class Op { Write, Erase, Interval, Rates };

struct InterruptCase {
    const char *name;
    Op op;
    std::string_view stopAfter; // the frame after which the stop comes; empty: none
    bool stopAtClosing = false; // the stop comes while the closing message is shown
    std::string_view givenUpAt; // the frame whose write is given up (LineFault::Interrupted)
    std::vector<std::string_view> line; // every frame that left, in order
    End end;
    // Compared only when the result is a failure.
    bool applied = false;
};

class InterruptTable : public ::testing::TestWithParam<InterruptCase> { };

TEST_P(InterruptTable, LineAndResult)
{
    const InterruptCase &c = GetParam();
    ControllerOperations *engine = nullptr;
    std::vector<std::string> line;
    std::string last;
    bool stopped = false;
    // The stop is requested at most once, even if both the pause hook and the closing hook fire.
    const auto stopOnce = [&] {
        if (!stopped)
            engine->requestStop();
        stopped = true;
    };
    Transmission transmission {
        [&](const std::vector<std::uint8_t> &bytes) {
            last = hex(bytes);
            // A given-up frame returns Interrupted and is left out of line, as it never left.
            if (!c.givenUpAt.empty() && last == hex(hexTextToBytes(c.givenUpAt)))
                return Result<void, LineFault>(failure(LineFault::Interrupted));
            line.push_back(last);
            return Result<void, LineFault>();
        },
        [&](int) {
            // Each pause follows a send, so last is the frame just sent, and the stop lands in the
            // pause after stopAfter.
            if (!c.stopAfter.empty() && last == hex(hexTextToBytes(c.stopAfter)))
                stopOnce();
        },
    };
    // Records only closing messages, meaning completions (asked or told) and failures. Every ask
    // is answered yes, so no operation is declined.
    struct FrontEnd : OperationFrontEnd {
        std::function<void()> onClosing;
        std::vector<std::string> closings;
        bool ask(const OperationMessage &m) override
        {
            if (m.role() == MessageRole::Completion)
                closing(m);
            return true;
        }
        void tell(const OperationMessage &m) override
        {
            if (m.role() == MessageRole::Completion || m.role() == MessageRole::Failure)
                closing(m);
        }
        void closing(const OperationMessage &m)
        {
            closings.push_back(said(m));
            if (onClosing)
                onClosing();
        }
        void setProgress(int) override { }
        void setBusy(bool) override { }
    } frontEnd;
    // In these rows the stop comes from inside the closing message instead of from a pause.
    if (c.stopAtClosing)
        frontEnd.onClosing = stopOnce;
    ControllerOperations operations(transmission, frontEnd);
    engine = &operations;

    WriteRequest request;
    // Slot 1 with text 01 gives kSlot1, ADBD3D0101, in the write rows.
    request.texts[*slotByNumber(1)] = "01";
    OperationResult result;
    switch (c.op) {
    case Op::Write: result = operations.writeLearnedData(request); break;
    case Op::Erase: result = operations.eraseData(); break;
    case Op::Interval: result = operations.setDataInterval("64"); break;
    case Op::Rates:
        // Only the sequencer has a rate, so a rates run sends a single rate frame, kRate0.
        result = operations.setBaudRates({ .sequencer = 0, .projector = -1, .player = -1, .amplifier = -1 });
        break;
    }
    std::vector<std::string> expected;
    // Expected texts go through the same conversion as the sent bytes, so constants and built
    // frames compare alike.
    for (const std::string_view text : c.line)
        expected.push_back(hex(hexTextToBytes(text)));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(endOf(result), c.end);
    if (!result) {
        EXPECT_EQ(result.reason().applied, c.applied);
    }
    // A stopped operation shows no closing message; a completed one shows
    // its messages whatever happens meanwhile.
    EXPECT_EQ(frontEnd.closings.empty(), c.end.has_value());
}

const std::string kSlot1 = "ADBD3D0101";
const std::string kBinding0 = makeBindingFrame(0);
const std::string kInterval64 = "AD66887788DDCC64BD";
const std::string kRate0 = "AD66778866960001BD";

// In these rows END follows every stop unless END itself was given up, and applied turns true only
// once COMMIT or ERASE has left the line. A given-up frame ends the run, with nothing sent after
// it, END included.
INSTANTIATE_TEST_SUITE_P(Rows, InterruptTable,
    ::testing::Values(InterruptCase { "write_before_binding", Op::Write, kSlot1, false, {},
                          { BEGIN_FRAME, kSlot1, END_FRAME }, Kind::Stopped, false },
        InterruptCase { "write_between_binding_and_commit", Op::Write, kBinding0, false, {},
            { BEGIN_FRAME, kSlot1, kBinding0, END_FRAME }, Kind::Stopped, false },
        InterruptCase { "write_after_commit", Op::Write, COMMIT_FRAME, false, {},
            { BEGIN_FRAME, kSlot1, kBinding0, COMMIT_FRAME, END_FRAME }, Kind::Stopped, true },
        InterruptCase { "write_during_its_closing_message", Op::Write, {}, true, {},
            { BEGIN_FRAME, kSlot1, kBinding0, COMMIT_FRAME, END_FRAME }, kCompleted },
        InterruptCase { "write_given_up_in_binding", Op::Write, {}, false, kBinding0, { BEGIN_FRAME, kSlot1 },
            Kind::Stopped, false },
        InterruptCase { "write_given_up_in_end_after_commit", Op::Write, {}, false, END_FRAME,
            { BEGIN_FRAME, kSlot1, kBinding0, COMMIT_FRAME }, Kind::Stopped, true },
        InterruptCase { "erase_before_erase_frame", Op::Erase, BEGIN_FRAME, false, {},
            { BEGIN_FRAME, END_FRAME }, Kind::Stopped, false },
        InterruptCase { "erase_after_erase_frame", Op::Erase, ERASE_FRAME, false, {},
            { BEGIN_FRAME, ERASE_FRAME, END_FRAME }, Kind::Stopped, true },
        InterruptCase { "erase_during_its_closing_message", Op::Erase, {}, true, {},
            { BEGIN_FRAME, ERASE_FRAME, END_FRAME }, kCompleted },
        InterruptCase { "interval_before_commit", Op::Interval, kInterval64, false, {},
            { BEGIN_FRAME, kInterval64, END_FRAME }, Kind::Stopped, false },
        InterruptCase { "interval_after_commit", Op::Interval, COMMIT_FRAME, false, {},
            { BEGIN_FRAME, kInterval64, COMMIT_FRAME, END_FRAME }, Kind::Stopped, true },
        InterruptCase { "rates_before_commit", Op::Rates, kRate0, false, {},
            { BEGIN_FRAME, kRate0, END_FRAME }, Kind::Stopped, false },
        InterruptCase { "rates_after_commit", Op::Rates, COMMIT_FRAME, false, {},
            { BEGIN_FRAME, kRate0, COMMIT_FRAME, END_FRAME }, Kind::Stopped, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Operations, OneAtATime)
{
    // A click handled inside a pause of a running operation starts nothing.
    Recorder recorder({});
    Transmission transmission = recorder.transmission();
    ControllerOperations *engine = nullptr;
    std::vector<End> nested;
    // Only the first pause of the interval run starts the erase and the rates change from inside
    // it; later pauses go on untouched.
    transmission.pause = [&](int) {
        if (nested.empty()) {
            nested.push_back(endOf(engine->eraseData()));
            nested.push_back(
                endOf(engine->setBaudRates({ .sequencer = 0, .projector = 0, .player = 0, .amplifier = 0 })));
        }
    };
    ControllerOperations operations(transmission, recorder);
    engine = &operations;
    EXPECT_EQ(endOf(operations.setDataInterval("64")), kCompleted);
    // Both nested calls end Busy, while the outer run still completes.
    EXPECT_EQ(nested, (std::vector<End> { Kind::Busy, Kind::Busy }));
}

} // namespace
