#pragma once

// The fixed catalogue of learnable commands: 78 numbered slots and the
// handshake slot, with their wire numbers, configuration keys, edit boxes and
// labels. Every text here is GBK, as the configuration files and the window
// use it.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

enum class DeviceGroup { Sequencer, Projector, Player, Amplifier, Extension };

// The groups in the window's order.
inline constexpr std::array kDeviceGroups { DeviceGroup::Sequencer, DeviceGroup::Projector,
    DeviceGroup::Player, DeviceGroup::Amplifier, DeviceGroup::Extension };

// The Chinese name of a group: the title of its group boxes and the section
// of its slots in the configuration file (GBK).
std::string_view groupName(DeviceGroup group);

struct CommandSlot {
    int number; // 1..78, or 98 for the handshake slot
    std::string_view wire; // two upper-case hex digits carried in SLOT_FRAME
    DeviceGroup group;
    std::string_view key; // configuration key, unique within its section
    std::string_view control; // object name of the slot's edit box
    std::string_view groupBox; // object name of the group box holding it
    std::string_view label; // label beside the box; the channel label for the sequencer
    std::string_view subLabel; // the sequencer's on/off label ("开"/"关"); empty elsewhere

    std::string_view section() const { return groupName(group); }
};

inline constexpr int kHandshakeSlotNumber = 98;
// 78 numbered slots and the handshake slot.
inline constexpr std::size_t kSlotCount = 79;

class SlotTable {
public:
    // All 79 slots in table order: 1..78, then the handshake slot.
    static std::span<const CommandSlot> all();
    // The numbered slots 1..78 alone.
    static std::span<const CommandSlot> numbered();
    static const CommandSlot &handshake();
};

// The slot with number n (1..78 or 98), or nullptr for any other n.
const CommandSlot *slotByNumber(int n);

// The slot whose section and key both equal the given GBK texts, or nullptr.
// Thirteen keys exist in two sections, so a key alone identifies nothing.
const CommandSlot *slotByKey(std::string_view section, std::string_view key);

// The place of a slot of the table in table order (0 to 78). Only for the
// table's own slots.
std::size_t slotIndex(const CommandSlot &slot);

// One value for each of the 79 slots, looked up by the slot itself.
template <typename T> class PerSlot {
public:
    T &operator[](const CommandSlot &slot) { return m_values[slotIndex(slot)]; }
    const T &operator[](const CommandSlot &slot) const { return m_values[slotIndex(slot)]; }

    // In table order, as SlotTable::all().
    auto begin() { return m_values.begin(); }
    auto end() { return m_values.end(); }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }

    bool operator==(const PerSlot &) const = default;

private:
    std::array<T, kSlotCount> m_values {};
};

// The GBK command texts of the slots.
using SlotTexts = PerSlot<std::string>;

} // namespace velmora
