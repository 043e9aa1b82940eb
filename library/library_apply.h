#pragma once

// Applying an entry to a configuration's group, and making an entry from a
// group. Both work on the slot texts as the window and the configuration
// file hold them (GBK), so that the window's boxes and velmora-cli's file
// edit share them.

#include "config/file_replace.h"
#include "library/device_entry.h"
#include "model/result.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <vector>

namespace velmora {

// What a device port cannot do about an entry's line: the controller sets
// only one of four rates and runs 8 data bits, no parity, 1 stop bit.
enum class LineWarning {
    Parity, // a parity other than none
    DataBits, // other than 8
    StopBits, // other than 1
    Baud, // not one of the four device-port rates
};

struct SlotChange {
    const CommandSlot *slot = nullptr;
    std::string before; // GBK, as the box held it
    std::string after; // GBK, the entry's hex text
};

struct ApplyPlan {
    // Every slot whose text changes, in table order.
    std::vector<SlotChange> changes;
    // Of those, the ones that held another command: confirmed before they
    // are replaced.
    std::vector<SlotChange> overwrites;
    // The texts after the apply: only the entry's slots differ.
    SlotTexts texts;
    // The entry's baud as an index of kPortRateNames, when it is one of
    // the four.
    std::optional<int> rateIndex;
    std::vector<LineWarning> warnings;
};

// The plan for putting `entry`'s commands into `current`. A slot that holds
// the same bytes (spaced otherwise, say) is left as it is; slots the entry
// has no command for are left alone.
ApplyPlan planApply(const DeviceEntry &entry, const SlotTexts &current);

// Why an apply left a configuration file as it was.
struct ApplyWriteError {
    enum class Kind {
        Locked, // another velmora-cli held the file's lock past the wait
        SlotChanged, // `slot` no longer holds the plan's "before" text: it holds `now`
        WriteFailed, // the file could not be read or written (`file`)
    };
    Kind kind = Kind::WriteFailed;
    const CommandSlot *slot = nullptr;
    std::string now; // GBK
    FileError file;
};

// Writes the plan's changes into a configuration file, changing no other
// byte. Under the file's lock, each slot the plan changes must still hold
// the text the plan was made from: a slot another program changed since is
// refused (nothing is written) rather than overwritten unasked.
Result<void, ApplyWriteError> writeApplyPlan(
    const std::filesystem::path &file, const ApplyPlan &plan, int waitMs = 5000);

// The line warnings alone.
std::vector<LineWarning> lineWarnings(const LineSettings &line);

// A baud as an index of kPortRateNames; none for a rate no device port runs.
std::optional<int> rateIndexOf(int baud);

// What a new entry or revision is made of besides the group's commands.
struct EntryIdentity {
    QString maker;
    QStringList models;
    QString protocol;
    QString author;
    QString date; // ISO 8601
    QStringList notes;
    LineSettings line;
};

struct GroupCapture {
    DeviceEntry entry;
    // Slots of the group whose text could not become a command (not hex,
    // over 20 bytes): left out of the entry, named here.
    std::vector<const CommandSlot *> skipped;
};

// A new entry (revision 1, a new id) from the group's non-empty slots.
GroupCapture entryFromGroup(const SlotTexts &texts, DeviceGroup group, const EntryIdentity &identity);

// The next revision of `present` from the group's slots: same id, revision
// one higher, the identity given, the log kept (a mark names the bytes it
// proved, so a changed command is not taken as proven).
GroupCapture revisionFromGroup(
    const SlotTexts &texts, const DeviceEntry &present, const EntryIdentity &identity);

// A new id: the maker's and first model's letters and digits, and a random
// part so that two installers' entries never share one.
QString newEntryId(const QString &maker, const QString &model);

} // namespace velmora
