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

#include <filesystem>
#include <functional>

namespace velmora {

// The user's library in a settings folder (deviceLibraryFile).
std::filesystem::path userLibraryFile(const std::filesystem::path &settingsFolder);

// The user's library: empty when there is no file yet.
Result<LibraryContent, LibraryError> loadUserLibrary(const std::filesystem::path &file);

struct LibrarySaveError {
    enum class Kind {
        Locked, // another program held the lock past the wait
        Unreadable, // the file on disk is not a library (`library`): it is left as it is
        Refused, // the change itself refused (an entry that is not there, say)
        WriteFailed, // the new content could not be written (`file`); the old file stays whole
    };
    Kind kind = Kind::WriteFailed;
    LibraryError library;
    FileError file;
};

// A change to a library's content; false refuses it (nothing is written).
using LibraryChange = std::function<bool(LibraryContent &content)>;

// Applies `change` to the file's current content under the lock and writes
// it; gives the content as written. The lock is waited on for `waitMs`.
Result<LibraryContent, LibrarySaveError> updateUserLibrary(
    const std::filesystem::path &file, const LibraryChange &change, int waitMs = 5000);

// Changes for updateUserLibrary.
// Puts the entry in place of the one with its id, or adds it.
LibraryChange putEntry(DeviceEntry entry);
// Appends the mark to the entry's log; refuses when there is no such entry.
LibraryChange appendMark(QString entryId, VerificationMark mark);

// The starter set compiled into the program: read once, on first use.
const LibraryContent &starterLibrary();

} // namespace velmora
