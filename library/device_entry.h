#pragma once

// One device model's commands for one group, as the device library keeps
// them: who made the device, which models and protocol the commands were
// read for, the serial line the device wants, the commands keyed by the
// group's slots, where they came from and the log of test sends that proved
// (or disproved) them. Keys a file holds that this program does not know
// travel with the entry and are written back unchanged.

#include "model/slot_table.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

enum class Parity { None, Even, Odd, Mark, Space };

struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    // 1, 1.5 or 2, in halves so that 1.5 is exact.
    int stopBitHalves = 2;
    QJsonObject unknown;

    bool operator==(const LineSettings &) const = default;
};

struct EntryCommand {
    const CommandSlot *slot = nullptr; // one of the entry's group
    QString hex; // as a command box takes it: hex digits and spaces, at most 20 bytes
    QString notation; // the manual's own writing (PWR ON<CR>); may be empty
    QString source; // where it was read; may be empty
    QString note;
    QJsonObject unknown;

    bool operator==(const EntryCommand &) const = default;
};

struct EntrySource {
    QString title;
    QString address;
    QJsonObject unknown;

    bool operator==(const EntrySource &) const = default;
};

enum class MarkResult { Works, Fails }; // 有效, 无效

// One test send that the installer judged: the device did it, or not.
struct VerificationMark {
    QString date; // ISO 8601: a date, or a date and time with its offset
    QString command; // the slot's label within the entry's group ("电源开")
    MarkResult result = MarkResult::Works;
    QString model; // the device's model as typed at the site
    QString port; // the port's device (/dev/ttyUSB0, COM3)
    QString reply; // the bytes that came back, hex pairs; may be empty
    QString hex; // the command's bytes as sent; empty in logs that did not keep them
    QJsonObject unknown;

    bool operator==(const VerificationMark &) const = default;
};

struct DeviceEntry {
    QString id; // stable across revisions: an import matches entries by it
    int revision = 1;
    // The revision this one was made from; none in files written before it
    // was kept, where revision - 1 stands for it (basedOn).
    std::optional<int> base;
    QString date; // of this revision, ISO 8601
    QString author;
    DeviceGroup group = DeviceGroup::Projector;
    QString maker;
    QStringList models;
    QString protocol;
    LineSettings line;
    std::vector<EntryCommand> commands; // in the slot table's order, one per slot at most
    std::vector<EntrySource> sources;
    QStringList notes;
    std::vector<VerificationMark> log; // oldest first
    QJsonObject unknown;

    bool operator==(const DeviceEntry &) const = default;

    const EntryCommand *command(const CommandSlot &slot) const;
    // The revision this one was made from: 0 for a first revision.
    int basedOn() const { return base.value_or(revision - 1); }
};

// A library file's content: its entries and the file's own unknown keys.
struct LibraryContent {
    std::vector<DeviceEntry> entries;
    QJsonObject unknown;

    const DeviceEntry *find(const QString &id) const;
};

// Whether two entries are the same apart from their verification logs: a
// mark added meanwhile is no change of the entry itself.
bool sameApartFromLog(const DeviceEntry &a, const DeviceEntry &b);

// The slot of `group` whose label (as the window shows it: "电源开",
// "通道3关", "HDMI1") is `label`, or nullptr.
const CommandSlot *slotByLabel(DeviceGroup group, const QString &label);

// The label of a slot within its group: the window's label.
QString slotKey(const CommandSlot &slot);

// The group whose Chinese name is `name`, if any.
std::optional<DeviceGroup> groupByName(const QString &name);

// Puts the commands into the slot table's order.
void sortCommands(std::vector<EntryCommand> &commands);

// Where a file holds keys this program does not know: the entry's id and
// the key's path ("commands.电源开.timing"), for each of them.
struct UnknownKey {
    QString entryId; // empty for the file's own top level
    QString path;
};
std::vector<UnknownKey> unknownKeys(const LibraryContent &content);

} // namespace velmora
