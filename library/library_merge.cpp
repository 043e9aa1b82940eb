/*
 * Finds and settles conflicts between the library's entry (theirs) and a revision made apart from
 * it (yours). conflicts decides whether there is one. describeConflict lists the differing slots
 * with each side's command, the base's command and which side alone changed it. unpicked finds the
 * slots that still need a choice, and resolveConflict or keptApart makes the entry to save.
 * resolvedChange wraps that entry in a library change that checks theirs again when the save runs.
 * Slots are told apart by pointer, both in sets and in maps.
 */
#include "library/library_merge.h"

#include <algorithm>
#include <set>

namespace velmora {

namespace {

// The slot's command is copied out; none when the entry has no command there.
std::optional<EntryCommand> commandIn(const DeviceEntry &entry, const CommandSlot &slot)
{
    const EntryCommand *command = entry.command(slot);
    return command ? std::optional(*command) : std::nullopt;
}

// The slots where two entries' commands differ.
std::set<const CommandSlot *> changedSlots(const DeviceEntry &a, const DeviceEntry &b)
{
    // The field changes are computed but dropped; only the slots matter.
    std::vector<CommandChange> commands;
    std::vector<FieldChange> fields;
    compareEntries(a, b, commands, fields);
    std::set<const CommandSlot *> found;
    for (const CommandChange &change : commands)
        found.insert(change.slot);
    return found;
}

} // namespace

bool conflicts(const DeviceEntry &theirs, const DeviceEntry &yours)
{
    // Yours made from theirs' revision or a later one simply follows it: theirs revision 5 with
    // yours based on 5 gives false.
    if (yours.basedOn() >= theirs.revision)
        return false;
    std::vector<CommandChange> commands;
    std::vector<FieldChange> fields;
    compareEntries(theirs, yours, commands, fields);
    // A difference in the log alone is no conflict.
    return !commands.empty() || !fields.empty() || theirs.unknown != yours.unknown;
}

EntryConflict describeConflict(
    const DeviceEntry &theirs, const DeviceEntry &yours, const std::optional<DeviceEntry> &base)
{
    // The fields are filled in directly, theirs → yours.
    EntryConflict conflict { theirs, yours, base, {}, {} };
    std::vector<CommandChange> commands;
    compareEntries(theirs, yours, commands, conflict.fields);
    // Without a base, both sets are empty, so no slot gets onlyChangedBy and every differing slot
    // is contested.
    const std::set<const CommandSlot *> byTheirs
        = base ? changedSlots(*base, theirs) : std::set<const CommandSlot *> {};
    const std::set<const CommandSlot *> byYours
        = base ? changedSlots(*base, yours) : std::set<const CommandSlot *> {};
    for (const CommandChange &change : commands) {
        CommandConflict command;
        command.slot = change.slot;
        command.theirs = commandIn(theirs, *change.slot);
        command.yours = commandIn(yours, *change.slot);
        if (base) {
            command.base = commandIn(*base, *change.slot);
            const bool theirsChanged = byTheirs.count(change.slot) != 0;
            const bool yoursChanged = byYours.count(change.slot) != 0;
            // If the base and theirs hold the same command and yours differs, the result is Yours.
            // When both sides changed the slot, even in different ways, it stays contested.
            if (theirsChanged != yoursChanged)
                command.onlyChangedBy = theirsChanged ? Pick::Theirs : Pick::Yours;
        }
        conflict.commands.push_back(std::move(command));
    }
    return conflict;
}

std::vector<const CommandSlot *> unpicked(const EntryConflict &conflict, const ConflictPicks &picks)
{
    std::vector<const CommandSlot *> found;
    for (const CommandConflict &command : conflict.commands) {
        // A slot counts as settled by an all pick, by a pick of its own, or by one side alone
        // having changed it.
        if (!command.onlyChangedBy && !picks.all && picks.bySlot.count(command.slot) == 0)
            found.push_back(command.slot);
    }
    return found;
}

DeviceEntry resolveConflict(const EntryConflict &conflict, const ConflictPicks &picks)
{
    // Non-command members come from yours only when all is Yours and no slot has its own pick; a
    // Yours pick on every single slot still keeps theirs' members.
    const bool allYours = picks.all == Pick::Yours && picks.bySlot.empty();
    DeviceEntry entry = allYours ? conflict.yours : conflict.theirs;
    for (const CommandConflict &command : conflict.commands) {
        const auto own = picks.bySlot.find(command.slot);
        // Precedence: the slot's own pick, then the side that alone changed it, then all, then
        // Theirs.
        const Pick pick = own != picks.bySlot.end() ? own->second
            : command.onlyChangedBy                 ? *command.onlyChangedBy
                                                    : picks.all.value_or(Pick::Theirs);
        const std::optional<EntryCommand> &chosen = pick == Pick::Yours ? command.yours : command.theirs;
        // Every command in the slot is removed before the chosen one is added, so choosing a side
        // that has no command there leaves the slot empty.
        entry.commands.erase(std::remove_if(entry.commands.begin(), entry.commands.end(),
                                 [&](const EntryCommand &c) { return c.slot == command.slot; }),
            entry.commands.end());
        if (chosen)
            entry.commands.push_back(*chosen);
    }
    // The chosen commands were appended, so the order is restored here.
    sortCommands(entry.commands);
    entry.id = conflict.theirs.id;
    // Theirs at revision 7 gives revision 8 based on 7: the next revision of theirs, made from it.
    entry.revision = conflict.theirs.revision + 1;
    entry.base = conflict.theirs.revision;
    // Theirs' marks come first, then those of yours that theirs lacks.
    entry.log = mergedLog(conflict.theirs.log, conflict.yours.log);
    return entry;
}

DeviceEntry keptApart(const DeviceEntry &yours, const LibraryContent &content)
{
    DeviceEntry entry = yours;
    // Each try builds on the original id: "x", with "x" and "x-2" already taken, becomes "x-3". An
    // id that is free stays as it is.
    for (int n = 2; content.find(entry.id) != nullptr; ++n)
        entry.id = yours.id + QStringLiteral("-%1").arg(n);
    entry.revision = 1;
    entry.base.reset();
    return entry;
}

LibraryChange resolvedChange(DeviceEntry entry, DeviceEntry theirs)
{
    return [entry = std::move(entry), theirs = std::move(theirs)](
               LibraryContent &content) -> std::optional<LibrarySaveError> {
        const auto found = std::find_if(content.entries.begin(), content.entries.end(),
            [&](const DeviceEntry &present) { return present.id == theirs.id; });
        // Refused when theirs is gone or has changed apart from its log; the error carries the
        // current entry so a new conflict can be shown.
        if (found == content.entries.end() || !sameApartFromLog(*found, theirs)) {
            LibrarySaveError error;
            error.kind = LibrarySaveError::Kind::Changed;
            error.entryId = theirs.id;
            error.revision = found == content.entries.end() ? 0 : found->revision;
            if (found != content.entries.end())
                error.theirs = *found;
            return error;
        }
        // An id other than theirs means the entry was kept apart: theirs stays untouched and the
        // copy is added.
        if (entry.id != theirs.id) {
            // Kept apart: an id taken meanwhile gets the next free one.
            DeviceEntry apart = entry;
            for (int n = 2; content.find(apart.id) != nullptr; ++n)
                apart.id = theirs.id + QStringLiteral("-%1").arg(n);
            content.entries.push_back(std::move(apart));
            return std::nullopt;
        }
        // A resolution replaces theirs in place, with the current marks first.
        std::vector<VerificationMark> log = mergedLog(found->log, entry.log);
        *found = entry;
        found->log = std::move(log);
        return std::nullopt;
    };
}

} // namespace velmora
