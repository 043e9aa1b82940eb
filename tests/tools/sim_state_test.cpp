/*
 * Drives ControllerState through decoded frames the way the simulator receives them. The tests
 * check that writes are staged between BEGIN and COMMIT and applied only on COMMIT, except an
 * erase, which takes effect at once. Staged writes are dropped by END without COMMIT or by a
 * repeated BEGIN. Each test gets a fresh fixture, so the state starts empty and assertions read
 * its table through slot numbers. Later suites check comparing a learned table with a
 * configuration file's slot texts, the listing of a table, and command-line parsing into
 * SimOptions.
 */
#include "model/command_text.h"
#include "model/slot_table.h"
#include "protocol/frames.h"
#include "tools/sim/controller_state.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::sim;
using namespace std::chrono_literals;

namespace {

// The frame of a frame text, through the decoder as the simulator gets it.
Frame frame(std::string_view text)
{
    FrameDecoder decoder;
    // All bytes arrive at time zero, and the idle call one second later flushes a frame that the
    // decoder closes only after a quiet gap, so either kind of frame ends up in events.
    auto events = decoder.feed(hexTextToBytes(text), TimePoint {});
    for (auto &e : decoder.idle(TimePoint {} + 1s))
        events.push_back(std::move(e));
    // Exactly one event is required. If none came, the at(0) below throws, and if it is not a
    // Frame, std::get throws bad_variant_access, so a bad text fails the test instead of passing.
    EXPECT_EQ(events.size(), 1u) << text;
    return std::get<Frame>(events.at(0));
}

class SimState : public ::testing::Test {
protected:
    // Returns the simulator's reply text for the frame, which the tests compare word for word.
    std::string send(std::string_view text) { return state.apply(frame(text)); }
    void sendAll(const std::vector<std::string> &texts)
    {
        for (const std::string &t : texts)
            send(t);
    }
    const Bytes &command(int slotNumber) const
    {
        // Slot numbers go through tablePosition to an index into commands, and at() throws for a
        // position outside the table.
        return state.table().commands.at(static_cast<std::size_t>(tablePosition(slotNumber)));
    }

    ControllerState state;
    const std::string begin { BEGIN_FRAME }, commit { COMMIT_FRAME }, end { END_FRAME },
        erase { ERASE_FRAME };
};

TEST_F(SimState, CommitAppliesTheWholeWrite)
{
    // Three slot frames and a binding frame are staged, and the commit reply counts only the slots
    // that hold a command.
    sendAll({ begin, makeSlotFrame(1, "01 02"), makeSlotFrame(78, "ABC"), makeSlotFrame(98, "FF"),
        makeBindingFrame(2) });
    EXPECT_TRUE(command(1).empty()) << "staged, not yet applied";
    EXPECT_EQ(send(commit), "applied: command table (3 slots hold a command), extension binding");
    send(end);
    EXPECT_EQ(command(1), (Bytes { 0x01, 0x02 }));
    // An odd count of hex digits is padded with a zero nibble, so ABC becomes AB C0.
    EXPECT_EQ(command(78), (Bytes { 0xAB, 0xC0 }));
    EXPECT_EQ(command(98), (Bytes { 0xFF }));
    EXPECT_EQ(state.table().binding, 2);
    EXPECT_FALSE(state.inSession());
}

TEST_F(SimState, SessionWithoutCommitChangesNothing)
{
    sendAll({ begin, makeSlotFrame(1, "01"), makeBindingFrame(1), commit, end });
    // The first session committed slot 1 and binding 1. This one stages five changes (two slots,
    // the binding, the interval and one baud rate), which END without COMMIT must all drop,
    // leaving the earlier values and an unset interval and rates.
    sendAll({ begin, makeSlotFrame(1, "99"), makeSlotFrame(2, "98"), makeBindingFrame(3),
        makeIntervalFrame("10"), makeBaudFrame(3, 0x05) });
    EXPECT_EQ(send(end), "session closed without COMMIT: 5 staged changes dropped");
    EXPECT_EQ(command(1), Bytes { 0x01 });
    EXPECT_TRUE(command(2).empty());
    EXPECT_EQ(state.table().binding, 1);
    EXPECT_FALSE(state.table().interval);
    EXPECT_FALSE(state.table().rates.amplifier);
}

TEST_F(SimState, LaterWriteReplacesTheWholeTable)
{
    sendAll({ begin, makeSlotFrame(1, "01"), makeSlotFrame(2, "02"), makeBindingFrame(0), commit, end });
    // The user emptied slot 1 and wrote again: the tool no longer sends it.
    sendAll({ begin, makeSlotFrame(2, "22"), makeBindingFrame(0), commit, end });
    // A commit replaces the whole command table, so slot 1, absent from the second write, ends
    // empty instead of keeping 01.
    EXPECT_TRUE(command(1).empty());
    EXPECT_EQ(command(2), Bytes { 0x22 });
}

TEST_F(SimState, EraseTakesEffectAtOnceAndKeepsPortSettings)
{
    sendAll({ begin, makeSlotFrame(5, "05"), makeSlotFrame(98, "62"), makeBindingFrame(3),
        makeIntervalFrame("20"), makeBaudFrame(1, 0x02), commit, end });
    sendAll({ begin, erase });
    // Checked before END: the erase is already applied without any COMMIT.
    EXPECT_TRUE(command(5).empty()) << "no COMMIT follows an erase";
    EXPECT_TRUE(command(98).empty());
    send(end);
    // Binding, interval and port rates survive the erase, and baud code 0x02 on port 1 reads back
    // as 19200 on the projector.
    EXPECT_EQ(state.table().binding, 3);
    EXPECT_EQ(state.table().interval, 0x20);
    EXPECT_EQ(state.table().rates.projector, 19200);
}

TEST_F(SimState, EraseDropsCommandsStagedBeforeIt)
{
    // A commit after the erase cannot revive slot 5, which was staged before it.
    sendAll({ begin, makeSlotFrame(5, "05"), erase, commit, end });
    EXPECT_TRUE(command(5).empty());
}

TEST_F(SimState, SettingSessionsLeaveTheCommandsAlone)
{
    sendAll({ begin, makeSlotFrame(7, "07"), makeBindingFrame(0), commit, end });
    // A commit carrying only an interval, or only baud frames, leaves the command table as the
    // earlier write left it, unlike a commit that carries slot frames.
    sendAll({ begin, makeIntervalFrame("FE"), commit, end });
    // Ports 0 to 3 map to sequencer, projector, player and amplifier, and codes 01, 02, 04 and 05
    // map to the rates asserted below.
    sendAll({ begin, makeBaudFrame(0, 0x01), makeBaudFrame(1, 0x02), makeBaudFrame(2, 0x04),
        makeBaudFrame(3, 0x05), commit, end });
    EXPECT_EQ(command(7), Bytes { 0x07 });
    EXPECT_EQ(state.table().interval, 0xFE);
    EXPECT_EQ(state.table().rates,
        (DevicePorts<std::optional<int>> {
            .sequencer = 9600, .projector = 19200, .player = 38400, .amplifier = 115200 }));
}

TEST_F(SimState, FramesOutsideASessionAreIgnored)
{
    // Slot, erase, commit and end frames each get the same reply without BEGIN, and none of them
    // changes the table.
    for (const std::string &text : { makeSlotFrame(1, "01"), erase, commit, end })
        EXPECT_EQ(send(text), "ignored: no session open (BEGIN missing)") << text;
    EXPECT_TRUE(command(1).empty());
}

TEST_F(SimState, SecondBeginDropsWhatWasStaged)
{
    sendAll({ begin, makeSlotFrame(1, "01") });
    // A BEGIN inside a session restarts it, so the following commit carries only the binding and
    // slot 1 never lands.
    EXPECT_EQ(send(begin), "session restarted, 1 staged changes dropped");
    sendAll({ makeBindingFrame(0), commit, end });
    EXPECT_TRUE(command(1).empty());
}

// --- Comparing with a configuration file's texts -----------------------------

TEST(SimCompare, TextsAreTakenAsTheToolSendsThem)
{
    ControllerTable table;
    table.commands[static_cast<std::size_t>(tablePosition(10))] = { 0x01, 0x02, 0x0A };
    table.commands[static_cast<std::size_t>(tablePosition(98))] = { 0xAB, 0xC0 };
    // Slot texts are indexed like the table, and an untouched entry stays an empty string that
    // matches an empty command.
    std::vector<std::string> texts(kSlotCount);
    // The literal is split so that 0A is not read as part of the preceding hex escape, which would
    // otherwise swallow the following hex digits.
    texts[static_cast<std::size_t>(tablePosition(10))] = "01 02\xA1\xA1"
                                                         "0A"; // full-width space too
    // ABC must match AB C0, padded the same way a written command is.
    texts[static_cast<std::size_t>(tablePosition(98))] = "ABC";
    texts[static_cast<std::size_t>(tablePosition(3))] = "   "; // spaces only: no command
    EXPECT_TRUE(compareCommands(table, texts).empty());

    // Slot 2 now expects a command the table lacks, and slot 10 expects a different last byte; the
    // differences come back in slot order.
    texts[static_cast<std::size_t>(tablePosition(2))] = "11";
    texts[static_cast<std::size_t>(tablePosition(10))] = "010203";
    const auto differences = compareCommands(table, texts);
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].slotNumber, 2);
    EXPECT_EQ(differences[1].slotNumber, 10);
    // Each difference line shows the slot number in two hex digits (10 as 0A), its name, the
    // expected bytes and then the learned ones or no command.
    EXPECT_EQ(differenceLines(differences),
        (std::vector<std::string> { "  02 时序器 通道1关: expected 11, learned no command",
            "  0A 时序器 通道5关: expected 01 02 03, learned 01 02 0A" }));
}

TEST(SimText, TableListsEverySlotAndSetting)
{
    ControllerTable table;
    // Position 0 is slot 01, so lines[1], right after the single heading line, shows it.
    table.commands[0] = { 0x01 };
    table.binding = 1;
    table.rates.player = 38400;
    const auto lines = tableLines(table);
    // One heading line, one line per slot, the binding and interval lines, then four port rate
    // lines.
    ASSERT_EQ(lines.size(), 1 + kSlotCount + 2 + 4);
    EXPECT_EQ(lines[1], "  01 时序器 通道1开: 01");
    // The last slot line sits at index kSlotCount, and slot numbers are shown in hex, so 98
    // appears as 62.
    EXPECT_EQ(lines[kSlotCount], "  62 扩展 握手指令: no command");
    EXPECT_EQ(lines[kSlotCount + 1], "  extension binding: 01 (投影机)");
    EXPECT_EQ(lines[kSlotCount + 2], "  data interval: not set");
    // Rate lines run sequencer, projector, player, amplifier from index kSlotCount + 3, so the
    // player is at + 5.
    EXPECT_EQ(lines[kSlotCount + 5], "  player port rate: 38400");
}

// --- Command line -------------------------------------------------------------

struct OptionCase {
    // Also used as the generated test name, so it must be unique and use only letters, digits and
    // underscores.
    const char *name;
    std::vector<std::string_view> args;
    const char *errorPart; // nullptr: valid
};

class SimOptionsTest : public ::testing::TestWithParam<OptionCase> { };

TEST_P(SimOptionsTest, Parses)
{
    const OptionCase &c = GetParam();
    const ParsedOptions parsed = parseOptions(c.args);
    // An error case passes when the expected words appear anywhere in the error text; a valid case
    // needs an empty error.
    if (c.errorPart)
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
    else
        EXPECT_EQ(parsed.error, "");
}

// Both the --name value and --name=value forms are covered, and hex in --panel is accepted in
// lower case as well as upper.
INSTANTIATE_TEST_SUITE_P(Sim, SimOptionsTest,
    ::testing::Values(OptionCase { "none", {}, nullptr },
        OptionCase { "all",
            { "--port", "3", "--program-dir", "/tmp/x", "--baud=115200", "--quiet-ms", "5", "--panel",
                "0a:05", "--panel-interval", "500", "--expect", "a.mbqdx", "--exit-after-end" },
            nullptr },
        OptionCase { "unknown", { "--colour" }, "unknown option" },
        OptionCase { "port_zero", { "--port", "0" }, "invalid value for --port" },
        OptionCase { "port_text", { "--port", "COM1" }, "invalid value for --port" },
        OptionCase { "baud_odd", { "--baud", "12345" }, "invalid value for --baud" },
        OptionCase { "missing_value", { "--quiet-ms" }, "needs a number" },
        OptionCase { "panel_one_byte", { "--panel", "01" }, "--panel needs AA:CC" },
        OptionCase { "panel_not_hex", { "--panel", "0G:01" }, "--panel needs AA:CC" },
        OptionCase { "interval_without_panel", { "--panel-interval", "100" }, "needs --panel" },
        OptionCase { "empty_expect", { "--expect=" }, "needs a path" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimOptions, ValuesArrive)
{
    const std::vector<std::string_view> args
        = { "--port=4", "--panel", "0A:05", "--quiet-ms", "7", "--expect", "f" };
    const SimOptions o = parseOptions(args).options;
    EXPECT_EQ(o.port, 4);
    ASSERT_TRUE(o.panel);
    // The two given panel bytes land first and last, with 0x77 and 0x88 between them, which the
    // test expects without their being given.
    EXPECT_EQ(o.panel->bytes(), (std::array<std::uint8_t, 4> { 0x0A, 0x77, 0x88, 0x05 }));
    EXPECT_EQ(o.quiet, 7ms);
    EXPECT_EQ(o.expect, "f");
    // No --baud is given, so the rate stays 9600.
    EXPECT_EQ(o.baud, 9600);
}

} // namespace
