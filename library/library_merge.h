#pragma once

// Two revisions of one entry made apart (a colleague's and the user's, both
// from an older revision than the one now in the library) are a conflict:
// neither replaces the other unseen. The installer sees it command by
// command (theirs, yours and, where it is at hand, the base both were made
// from) and picks per command, or keeps both as two entries.

#include "library/library_import.h"

#include <map>
#include <optional>
#include <vector>

namespace velmora {

enum class Pick { Theirs, Yours };

struct CommandConflict {
    const CommandSlot *slot = nullptr;
    // Each side's command; none where that side has no command in the slot.
    std::optional<EntryCommand> base;
    std::optional<EntryCommand> theirs;
    std::optional<EntryCommand> yours;
    // The side that alone changed the command from the base: its command
    // is taken without a pick. None: both changed it, or the base is not at
    // hand; the installer picks.
    std::optional<Pick> onlyChangedBy;
};

struct EntryConflict {
    DeviceEntry theirs; // as the library holds it now
    DeviceEntry yours;
    std::optional<DeviceEntry> base; // the revision both were made from, where it is at hand
    std::vector<CommandConflict> commands; // the slots where theirs and yours differ, in slot order
    std::vector<FieldChange> fields; // theirs → yours, members other than commands and log
};

// Whether `yours` conflicts with `theirs`, the entry with its id in the
// library: it differs (not only in its log) and was made from a revision
// older than theirs.
bool conflicts(const DeviceEntry &theirs, const DeviceEntry &yours);

EntryConflict describeConflict(
    const DeviceEntry &theirs, const DeviceEntry &yours, const std::optional<DeviceEntry> &base);

struct ConflictPicks {
    std::optional<Pick> all; // for every contested command without a pick of its own
    std::map<const CommandSlot *, Pick> bySlot;
};

// The contested commands (no side alone changed them) that have no pick.
std::vector<const CommandSlot *> unpicked(const EntryConflict &conflict, const ConflictPicks &picks);

// The entry both make: the next revision of theirs, made from it, with each
// command as picked (or from the side that alone changed it), the other
// members as yours has them when every command is taken from yours by
// `all`, else as theirs; the marks of both logs. Every contested command
// must have a pick.
DeviceEntry resolveConflict(const EntryConflict &conflict, const ConflictPicks &picks);

// Yours as an entry of its own beside theirs: a first revision under an id
// no entry of `content` has (its id with "-2", "-3"…).
DeviceEntry keptApart(const DeviceEntry &yours, const LibraryContent &content);

// Writes `entry` (a resolution of a conflict with `theirs`, or an entry
// kept apart) if the entry with theirs' id is still theirs apart from its
// log; else refused (Changed), as a new conflict.
LibraryChange resolvedChange(DeviceEntry entry, DeviceEntry theirs);

} // namespace velmora
