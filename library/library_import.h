#pragma once

// Importing a file's entries into a library and exporting chosen ones.
// An import is first a plan, entry by entry, of what it would change; only
// what the installer confirms replaces anything, a lower revision never
// replaces a higher one, and nothing is deleted.

#include "config/file_replace.h"
#include "library/library_store.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace velmora {

struct CommandChange {
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Changed;
    const CommandSlot *slot = nullptr;
    EntryCommand before; // Removed, Changed
    EntryCommand after; // Added, Changed
};

// A member other than the commands and the log, as text on both sides:
// "maker", "models", "line", "sources", "notes", an unknown key's name….
struct FieldChange {
    QString field;
    QString before;
    QString after;
};

struct ImportStep {
    enum class Kind {
        New, // no entry with this id: added
        Identical, // the same entry is there: nothing to do
        Differs, // same id, a revision as high or higher, other content: replaced when confirmed
        Older, // same id, a lower revision than the one there: never replaces it
        // Same id, a revision as high or higher made from an older revision
        // than the one there (DeviceEntry::basedOn): both changed apart, and
        // neither replaces the other unless the installer picks (library_merge.h).
        Conflict,
    };
    Kind kind = Kind::New;
    DeviceEntry incoming;
    DeviceEntry present; // Identical, Differs, Older
    std::vector<CommandChange> commands; // Differs, Older, Conflict: in slot order
    std::vector<FieldChange> fields;
    int newMarks = 0; // marks of the incoming log that the present one lacks
};

// What importing `incoming` into `library` would do, in the file's order.
std::vector<ImportStep> planImport(const LibraryContent &library, const LibraryContent &incoming);

// The command-by-command and field-by-field differences of two entries.
void compareEntries(const DeviceEntry &before, const DeviceEntry &after, std::vector<CommandChange> &commands,
    std::vector<FieldChange> &fields);

// The change that imports the plan's new entries and the Differs entries
// whose ids are in `confirmed`, checked again against the library as it is
// when saved: where an entry is no longer as planned (apart from its log),
// the import is refused (Changed) and nothing is written.
// A replaced entry keeps every mark of its old log that the new one lacks:
// proofs are facts, whichever file they came in.
LibraryChange importChange(const std::vector<ImportStep> &plan, const QStringList &confirmed);

// The two logs as one: `present`'s marks, then those of `incoming` it lacks.
std::vector<VerificationMark> mergedLog(
    const std::vector<VerificationMark> &present, const std::vector<VerificationMark> &incoming);

// The entries with the given ids, taken from the first library that holds
// each, in the order asked; the ids that none holds in `missing`.
LibraryContent chooseEntries(
    const std::vector<const LibraryContent *> &libraries, const QStringList &ids, QStringList &missing);

// Writes a library file whole or leaves the old one; through a symbolic
// link, which stays a link.
Result<void, FileError> writeLibraryFile(const std::filesystem::path &file, const LibraryContent &content);

} // namespace velmora
