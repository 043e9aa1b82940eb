/*
 * Turns frames, rejected input, the learned controller table and comparison differences into
 * printable UTF-8 text. Slot and group names are converted with utf8FromGbk. When a conversion
 * fails, the text falls back to a number or leaves the name out. hexBytes and commandText are
 * shared by every description, so commands and byte runs look the same in each of them.
 */
#include "tools/sim/sim_text.h"

#include "model/command_text.h"
#include "model/slot_table.h"

#include <algorithm>

#include <iconv.h>

namespace velmora::sim {

namespace {

std::string groupNameUtf8(int index)
{
    // Amplifier is taken as the last group. An index outside 0..Amplifier yields an empty name,
    // which the callers then leave out or print as empty.
    if (index < 0 || index > static_cast<int>(DeviceGroup::Amplifier))
        return {};
    return utf8FromGbk(groupName(static_cast<DeviceGroup>(index)));
}

std::string commandText(const Bytes &command)
{
    // An empty command shows as "no command" instead of an empty string.
    return command.empty() ? std::string("no command") : hexBytes(command);
}

} // namespace

// Shows at most limit bytes, separated by spaces, then a count of the rest. Example: five bytes
// with limit 3 give the first three followed by " ... (+2 more)".
std::string hexBytes(std::span<const std::uint8_t> bytes, std::size_t limit)
{
    std::string text;
    const std::size_t shown = std::min(bytes.size(), limit);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i)
            text += ' ';
        text += toHex2(bytes[i]);
    }
    if (shown < bytes.size())
        text += " ... (+" + std::to_string(bytes.size() - shown) + " more)";
    return text;
}

std::string utf8FromGbk(std::string_view gbk)
{
    // A fresh converter is opened on each call; if GBK conversion is unavailable the result is
    // empty.
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's failure value
        return {};
    std::string in(gbk);
    std::string out(in.size() * 2 + 4, '\0'); // two GBK bytes never need more than three UTF-8 bytes
    char *inPtr = in.data();
    std::size_t inLeft = in.size();
    char *outPtr = out.data();
    std::size_t outLeft = out.size();
    // One call converts the whole input. An invalid or truncated GBK sequence makes it return -1
    // or leaves inLeft nonzero, and then the result is empty rather than partial.
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    // outLeft counts the unused tail, so this trims the buffer to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}

std::string slotName(int slotNumber)
{
    // An unknown number gives "no slot", a name that cannot be converted gives "slot N", and
    // otherwise the text is the section and the key.
    const CommandSlot *slot = slotByNumber(slotNumber);
    if (!slot)
        return "no slot";
    const std::string section = utf8FromGbk(slot->section());
    const std::string key = utf8FromGbk(slot->key);
    if (section.empty() || key.empty())
        return "slot " + std::to_string(slotNumber);
    return section + " " + key;
}

std::string describe(const Frame &frame)
{
    switch (frame.kind) {
    case FrameKind::Begin: return "BEGIN";
    case FrameKind::Commit: return "COMMIT";
    case FrameKind::End: return "END";
    case FrameKind::Erase: return "ERASE";
    case FrameKind::Slot:
        return "SLOT " + toHex2(frame.slotNumber) + " (" + slotName(frame.slotNumber)
            + "): " + commandText(frame.command);
    case FrameKind::Binding: {
        const std::string name = groupNameUtf8(frame.portIndex);
        // An index with no group name prints only its hex value.
        return "BINDING " + toHex2(frame.portIndex) + (name.empty() ? "" : " (" + name + ")");
    }
    case FrameKind::Interval:
        return "INTERVAL " + toHex2(frame.interval) + " (" + std::to_string(frame.interval) + ")";
    case FrameKind::Baud: {
        const std::optional<DevicePort> port = devicePortOf(frame.portId);
        // A port id that devicePortOf does not know is shown as "unknown" next to its raw id.
        return "BAUD " + std::to_string(frame.baudRate) + " -> " + (port ? devicePortName(*port) : "unknown")
            + " port (" + toHex2(frame.portId) + ")";
    }
    }
    // Reached only for a kind value outside the listed enumerators.
    return "?";
}

std::string describe(const Rejected &rejected)
{
    std::string text = "REJECTED " + hexBytes(rejected.bytes);
    // count can exceed the bytes kept; the full length is then added after them.
    if (rejected.count > rejected.bytes.size())
        text += " ... (" + std::to_string(rejected.count) + " bytes in all)";
    return text + ": " + rejected.reason;
}

std::vector<std::string> tableLines(const ControllerTable &table)
{
    std::vector<std::string> lines;
    lines.emplace_back("controller table:");
    const auto slots = SlotTable::all();
    // Stops at whichever is shorter, the slot list or kSlotCount, and the command for slot i is
    // read from index i.
    for (std::size_t i = 0; i < slots.size() && i < kSlotCount; ++i)
        lines.push_back("  " + std::string(slots[i].wire) + " " + slotName(slots[i].number) + ": "
            + commandText(table.commands[i]));
    std::string binding = "not set";
    if (table.binding)
        binding = toHex2(*table.binding) + " (" + groupNameUtf8(*table.binding) + ")";
    lines.push_back("  extension binding: " + binding);
    lines.push_back("  data interval: "
        + (table.interval ? toHex2(*table.interval) + " (" + std::to_string(*table.interval) + ")"
                          : std::string("not set")));
    // Prints one rate line per device port, in kDevicePorts order, with "not set" where no rate
    // was learned.
    for (const DevicePort port : kDevicePorts)
        lines.push_back(std::string("  ") + devicePortName(port) + " port rate: "
            + (table.rates[port] ? std::to_string(*table.rates[port]) : std::string("not set")));
    return lines;
}

std::vector<std::string> differenceLines(std::span<const Difference> differences)
{
    std::vector<std::string> lines;
    // Each difference shows both commands, and an empty side is written as "no command".
    for (const Difference &d : differences)
        lines.push_back("  " + toHex2(d.slotNumber) + " " + slotName(d.slotNumber) + ": expected "
            + commandText(d.expected) + ", learned " + commandText(d.learned));
    return lines;
}

} // namespace velmora::sim
