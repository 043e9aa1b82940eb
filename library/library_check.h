#pragma once

// What a reviewer would reject in a library before a merge: files that do
// not read, entries held twice, commands whose manual notation gives other
// bytes than the entry holds, entries without a source or a model, and
// marks of test sends for bytes the entry no longer holds.

#include "library/library_file.h"

#include <filesystem>
#include <vector>

namespace velmora {

struct CheckFinding {
    enum class Kind {
        Unreadable, // a file that does not read (`error`: with line and column), or an id two files hold
        SameBytes, // `entryId` and `otherId` hold the same bytes for the same `model`
        NotationDiffers, // the notation gives `notationHex`, the entry holds `hex`
        NotationUnreadable, // the notation is no command the notation reader takes
        NoSource, // neither the entry nor any of its commands names a source
        NoModel,
        StaleMark, // a mark (`date`) for bytes (`hex`) the command no longer holds, or a command it no longer
                   // has
    };
    Kind kind = Kind::Unreadable;
    std::filesystem::path file; // the entry's file in a folder; empty for a single file
    LibraryError error;
    QString entryId;
    QString otherId;
    QString model;
    QString slot; // the command's label
    QString notation;
    QString hex;
    QString notationHex;
    QString date;
};

// The findings of a library file or folder, file by file and entry by entry.
std::vector<CheckFinding> checkLibrary(const std::filesystem::path &place);

// The findings of one content's entries; `files` (if not empty) gives each
// entry's file.
std::vector<CheckFinding> checkEntries(
    const LibraryContent &content, const std::vector<std::filesystem::path> &files = {});

} // namespace velmora
