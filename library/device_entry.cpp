/*
 * Holds the lookups and helpers for device library entries: finding a command or entry, turning
 * slot labels and group names to and from their table objects, ordering commands, listing unknown
 * keys and comparing entries without their logs. Labels and group names come from one table that
 * is built the first time any of them is used and then shared by all lookups. Commands are matched
 * to slots by the slot object's address, so callers must pass the slot table's own objects.
 */
#include "library/device_entry.h"

#include "model/command_notation_text.h"
#include "model/gbk_text.h"

#include <algorithm>
#include <array>

namespace velmora {

const EntryCommand *DeviceEntry::command(const CommandSlot &slot) const
{
    // Matches by address, not by label, so a copied CommandSlot never matches. The pointer
    // returned points into `commands` and goes stale once that vector grows or is reassigned.
    const auto found = std::find_if(
        commands.begin(), commands.end(), [&](const EntryCommand &c) { return c.slot == &slot; });
    return found == commands.end() ? nullptr : &*found;
}

const DeviceEntry *LibraryContent::find(const QString &id) const
{
    // With duplicate ids the first entry in file order wins.
    const auto found
        = std::find_if(entries.begin(), entries.end(), [&](const DeviceEntry &e) { return e.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

namespace {

// The labels and group names converted from GBK once: a library of ten
// thousand entries looks them up for every command it reads.
struct Names {
    std::array<QString, kSlotCount> slotKeys;
    std::array<QString, kDeviceGroups.size()> groups;
};

const Names &names()
{
    // A function-local static is built once, even with several threads, and every later call
    // reuses it. slotKeys is indexed by slotIndex and groups in kDeviceGroups' order.
    static const Names table = [] {
        Names made;
        for (const CommandSlot &slot : SlotTable::all())
            made.slotKeys[slotIndex(slot)] = slotLabel(slot);
        for (std::size_t i = 0; i < kDeviceGroups.size(); ++i)
            made.groups[i] = groupCaption(kDeviceGroups[i]);
        return made;
    }();
    return table;
}

} // namespace

QString slotKey(const CommandSlot &slot)
{
    return names().slotKeys[slotIndex(slot)];
}

const CommandSlot *slotByLabel(DeviceGroup group, const QString &label)
{
    const Names &table = names();
    for (const CommandSlot &slot : SlotTable::all()) {
        // The group is checked as well as the label, so a label shared by two groups only finds
        // the slot of the group asked for.
        if (slot.group == group && table.slotKeys[slotIndex(slot)] == label)
            return &slot;
    }
    return nullptr;
}

std::optional<DeviceGroup> groupByName(const QString &name)
{
    const Names &table = names();
    for (std::size_t i = 0; i < kDeviceGroups.size(); ++i) {
        if (table.groups[i] == name)
            return kDeviceGroups[i];
    }
    return std::nullopt;
}

void sortCommands(std::vector<EntryCommand> &commands)
{
    // Stable by insertion: an entry holds at most its group's few slots,
    // and a library of thousands is read without a buffer for each.
    const auto before = [](const EntryCommand &a, const EntryCommand &b) {
        return slotIndex(*a.slot) < slotIndex(*b.slot);
    };
    // Insertion sort: upper_bound finds the first element of the sorted prefix that is greater, so
    // equal keys keep their order. For slot indices [3,1,1]: the first 1 goes before 3 to give
    // [1,3,1], and the second lands after the first 1 to give [1,1,3]. Every command's slot must
    // be non-null.
    for (auto it = commands.begin(); it != commands.end(); ++it)
        std::rotate(std::upper_bound(commands.begin(), it, *it, before), it, it + 1);
}

std::vector<UnknownKey> unknownKeys(const LibraryContent &content)
{
    std::vector<UnknownKey> keys;
    const auto add = [&keys](const QString &id, const QString &prefix, const QJsonObject &unknown) {
        for (auto it = unknown.begin(); it != unknown.end(); ++it)
            keys.push_back({ id, prefix + it.key() });
    };
    // Order of the result: the file's top level first, then for each entry its own keys, line,
    // commands, sources and log, so "sources[0].x" comes after the entry's command keys.
    add({}, {}, content.unknown);
    for (const DeviceEntry &entry : content.entries) {
        add(entry.id, {}, entry.unknown);
        add(entry.id, QStringLiteral("line."), entry.line.unknown);
        for (const EntryCommand &command : entry.commands)
            add(entry.id, QStringLiteral("commands.") + slotKey(*command.slot) + QLatin1Char('.'),
                command.unknown);
        for (std::size_t i = 0; i < entry.sources.size(); ++i)
            add(entry.id, QStringLiteral("sources[%1].").arg(i), entry.sources[i].unknown);
        for (std::size_t i = 0; i < entry.log.size(); ++i)
            add(entry.id, QStringLiteral("log[%1].").arg(i), entry.log[i].unknown);
    }
    return keys;
}

bool sameApartFromLog(const DeviceEntry &a, const DeviceEntry &b)
{
    // Copies are cleared, not the arguments; the defaulted == still compares unknown keys and the
    // order of commands.
    DeviceEntry left = a;
    DeviceEntry right = b;
    left.log.clear();
    right.log.clear();
    return left == right;
}

} // namespace velmora
