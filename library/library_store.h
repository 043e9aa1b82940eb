#pragma once

// The user's device library, 设备库.json in the settings folder beside
// 配置.qdx, and the starter set that ships inside the program.
//
// The window and velmora-cli may save the user's library at the same time.
// A save therefore never writes a copy held in memory: it takes a lock
// file, reads the file as it is now, applies its change to that and writes
// the result through the whole-or-old replacement, so that an entry another
// program added meanwhile stays.

#include "config/file_replace.h"
#include "library/library_file.h"
#include "model/result.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// The user's library in a settings folder (deviceLibraryFile).
std::filesystem::path userLibraryFile(const std::filesystem::path &settingsFolder);

// The user's library: empty when there is no file yet. Of a folder, a
// file that does not read (or an id two files hold) refuses the whole, as
// a save must: it could hold an entry the save would add a second time.
Result<LibraryContent, LibraryError> loadUserLibrary(const std::filesystem::path &file);

// The user's library to list and show: of a folder, the entries of the
// files that read, and in `faults` the files that do not (and the ids held
// twice), so that one broken file hides only its own entries.
Result<LibraryContent, LibraryError> readUserLibrary(
    const std::filesystem::path &place, std::vector<LibraryError> &faults);

struct LibrarySaveError {
    enum class Kind {
        Locked, // another program held the lock past the wait (`holder`)
        LockFailed, // the lock file could not be made (`file.system`: read-only, full, no rights)
        Unreadable, // the file on disk is not a library (`library`): it is left as it is
        Refused, // the change itself refused (an entry that is not there, say)
        Changed, // the entry `entryId` changed since the save began: `revision` is on disk now (0: gone)
        WriteFailed, // the new content could not be written (`file`); the old file stays whole
        IdTaken, // another entry already has the id `entryId`
    };
    Kind kind = Kind::WriteFailed;
    LibraryError library;
    FileError file;
    std::filesystem::path path; // the file written (through links); Locked, LockFailed: the lock file
    // Who holds the lock, as its lock file says.
    struct Holder {
        std::int64_t pid = 0;
        QString program;
        QString host; // empty: this computer
    } holder;
    QString entryId;
    int revision = 0;
    std::optional<DeviceEntry> theirs; // Changed: the entry on disk now
};

// A change to a library's content; a reason refuses it (nothing is written).
using LibraryChange = std::function<std::optional<LibrarySaveError>(LibraryContent &content)>;

// Applies `change` to the file's current content under the lock and writes
// it; gives the content as written. A folder has one lock for all its
// files, and only the files whose entries changed are written. The lock is waited on for `waitMs`. A
// file that is a symbolic link (a shared library linked into the settings
// folder) is written through the link, which stays a link.
Result<LibraryContent, LibrarySaveError> updateUserLibrary(
    const std::filesystem::path &file, const LibraryChange &change, int waitMs = 5000);

// Changes for updateUserLibrary.
// Puts the entry in place of the one with its id, or adds it.
LibraryChange putEntry(DeviceEntry entry);
// Puts `entry` as the next state of `base`, the user's entry with its id as
// read when the save began (none where the user's library had none, as for
// a new entry or a starter entry's first revision). Refused (Changed) when
// the entry on disk is no longer `base` apart from its log; otherwise the
// marks the disk's log holds and `entry` lacks are kept.
LibraryChange putRevision(DeviceEntry entry, std::optional<DeviceEntry> base);
// Appends the mark to the log of the entry with the id. Where the user's
// library has no such entry, `original` (a starter entry as shown) is
// copied there with the mark; without one the change is refused.
LibraryChange appendMark(QString entryId, VerificationMark mark, std::optional<DeviceEntry> original = {});

// Replaces `base` (the user's entry as read when the change began) by
// `next`: a delete when there is no `next`, an added entry when there is no
// `base`, and otherwise a rename, whose id may differ. Refused (Changed)
// when the entry on disk is no longer `base` apart from its log, and
// (IdTaken) when `next`'s id belongs to another entry; marks added
// meanwhile stay with `next`.
LibraryChange replaceEntry(std::optional<DeviceEntry> base, std::optional<DeviceEntry> next);

// The entries a front end lists: the user's, then the starter set's whose
// id no entry of the user's has (the user's entry stands for it).
struct LibraryView {
    std::vector<const DeviceEntry *> entries;
    std::size_t userCount = 0; // the first ones are the user's
};
LibraryView libraryView(const LibraryContent &user, const LibraryContent &starter);

// The starter set compiled into the program: read once, on first use.
const LibraryContent &starterLibrary();

} // namespace velmora
