/*
 * Applies decoded configuration frames to a simulated controller. Slot, binding, interval and baud
 * changes are staged in m_staged and copied into m_table only when a COMMIT frame arrives. apply
 * is the single entry point: BEGIN opens or restarts a session, any other frame is ignored unless
 * a session is open, and END or a repeated BEGIN discards whatever is still staged. The free
 * helpers map wire port ids to DevicePort values and slot numbers to table positions.
 * compareCommands checks the committed table against expected command texts.
 */
#include "tools/sim/controller_state.h"

#include "model/command_text.h"
#include "model/slot_table.h"

namespace velmora::sim {

namespace {

// Wire ids kept in the same DevicePorts layout as kPortNames, so indexing both with one DevicePort
// gives the matching id and name.
constexpr DevicePorts<int> kPortIds {
    .sequencer = 0x01, .projector = 0x02, .player = 0x04, .amplifier = 0x05
};
constexpr DevicePorts<const char *> kPortNames {
    .sequencer = "sequencer", .projector = "projector", .player = "player", .amplifier = "amplifier"
};

// Shared by every staging case; replaced is true when the same slot, binding, interval or port
// rate was already staged in this session.
std::string staged(bool replaced)
{
    return replaced ? "staged, replacing an earlier frame of this session" : "staged";
}

} // namespace

// Linear search over kDevicePorts; an id none of the four ports carries, such as 0x03, yields
// nullopt, which apply reports as an ignored BAUD frame.
std::optional<DevicePort> devicePortOf(int portId)
{
    for (const DevicePort port : kDevicePorts) {
        if (kPortIds[port] == portId)
            return port;
    }
    return std::nullopt;
}

const char *devicePortName(DevicePort port)
{
    return kPortNames[port];
}

// The handshake slot is checked first and placed last, at kSlotCount - 1; ordinary numbers shift
// down by one, so slot 1 becomes 0, and zero, negatives or numbers from kSlotCount up give -1.
int tablePosition(int slotNumber)
{
    if (slotNumber == kHandshakeSlotNumber)
        return static_cast<int>(kSlotCount) - 1;
    return slotNumber >= 1 && slotNumber < static_cast<int>(kSlotCount) ? slotNumber - 1 : -1;
}

std::string ControllerState::apply(const Frame &frame)
{
    if (frame.kind == FrameKind::Begin) {
        // A restart is reported only when something was staged; a repeated BEGIN with nothing
        // staged reads as a plain open.
        const bool restarted = m_inSession && m_staged.count > 0;
        const std::size_t dropped = m_staged.count;
        m_inSession = true;
        m_staged = {};
        return restarted ? "session restarted, " + std::to_string(dropped) + " staged changes dropped"
                         : "session opened";
    }
    if (!m_inSession)
        return "ignored: no session open (BEGIN missing)";

    switch (frame.kind) {
    case FrameKind::Slot: {
        const int pos = tablePosition(frame.slotNumber);
        if (pos < 0)
            return "ignored: no such slot";
        // count tracks distinct staged items, not frames: restaging the same slot overwrites it in
        // place and leaves count unchanged.
        auto &slot = m_staged.commands[static_cast<std::size_t>(pos)];
        const bool replaced = slot.has_value();
        slot = frame.command;
        // Marks the commit as a whole-table write, so every slot not staged in this session
        // becomes empty at COMMIT.
        m_staged.tableWrite = true;
        m_staged.count += replaced ? 0 : 1;
        return staged(replaced);
    }
    case FrameKind::Binding: {
        const bool replaced = m_staged.binding.has_value();
        m_staged.binding = frame.portIndex;
        // A binding frame alone also sets tableWrite, so its commit rewrites the commands from
        // whatever slots are staged.
        m_staged.tableWrite = true;
        m_staged.count += replaced ? 0 : 1;
        return staged(replaced);
    }
    case FrameKind::Interval: {
        const bool replaced = m_staged.interval.has_value();
        // Interval and baud frames leave tableWrite alone, so committing only them keeps the
        // committed commands.
        m_staged.interval = frame.interval;
        m_staged.count += replaced ? 0 : 1;
        return staged(replaced);
    }
    case FrameKind::Baud: {
        const std::optional<DevicePort> port = devicePortOf(frame.portId);
        if (!port)
            return "ignored: no such device port";
        auto &rate = m_staged.rates[*port];
        const bool replaced = rate.has_value();
        rate = frame.baudRate;
        m_staged.count += replaced ? 0 : 1;
        return staged(replaced);
    }
    case FrameKind::Commit: return commit();
    case FrameKind::Erase: {
        // Commands staged before the erase would otherwise reappear at a
        // later COMMIT_FRAME of the same session.
        for (auto &slot : m_staged.commands)
            if (slot) {
                slot.reset();
                // Decrementing per cleared slot keeps count equal to the staged items, so a later
                // END or BEGIN reports the right dropped number.
                --m_staged.count;
            }
        m_staged.tableWrite = false;
        // The erase hits the committed table at once, without COMMIT; binding, interval and rates
        // are kept.
        m_table.commands = {};
        return "all 79 commands erased";
    }
    case FrameKind::End: {
        const std::size_t dropped = m_staged.count;
        m_inSession = false;
        m_staged = {};
        return dropped > 0
            ? "session closed without COMMIT: " + std::to_string(dropped) + " staged changes dropped"
            : "session closed";
    }
    // BEGIN was handled before the switch; this case only covers every kind, falling through to
    // the empty note.
    case FrameKind::Begin: break;
    }
    return {};
}

// Copies staged items into m_table and builds a note such as "applied: command table (3 slots hold
// a command), data interval". Staging is then cleared but the session stays open, so more frames
// may follow before END.
std::string ControllerState::commit()
{
    std::vector<std::string> parts;
    if (m_staged.tableWrite) {
        std::size_t filled = 0;
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            m_table.commands[i] = m_staged.commands[i].value_or(Bytes {});
            filled += m_table.commands[i].empty() ? 0 : 1;
        }
        parts.push_back("command table (" + std::to_string(filled) + " slots hold a command)");
    }
    if (m_staged.binding) {
        m_table.binding = m_staged.binding;
        parts.emplace_back("extension binding");
    }
    if (m_staged.interval) {
        m_table.interval = m_staged.interval;
        parts.emplace_back("data interval");
    }
    for (const DevicePort port : kDevicePorts)
        if (m_staged.rates[port]) {
            m_table.rates[port] = m_staged.rates[port];
            parts.push_back(std::string(devicePortName(port)) + " port rate");
        }
    m_staged = {};
    if (parts.empty())
        return "nothing staged";
    std::string note = "applied: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        note += (i ? ", " : "") + parts[i];
    return note;
}

// Walks at most kSlotCount positions in SlotTable order, pairing slotTexts[i] with
// table.commands[i]; positions beyond slotTexts expect an empty command. Each difference carries
// the number SlotTable gives for that position.
std::vector<Difference> compareCommands(const ControllerTable &table, std::span<const std::string> slotTexts)
{
    std::vector<Difference> differences;
    const auto slots = SlotTable::all();
    for (std::size_t i = 0; i < slots.size() && i < kSlotCount; ++i) {
        Bytes expected;
        if (i < slotTexts.size())
            expected = hexTextToBytes(stripSpaces(slotTexts[i]));
        if (expected != table.commands[i])
            differences.push_back(Difference { slots[i].number, std::move(expected), table.commands[i] });
    }
    return differences;
}

} // namespace velmora::sim
