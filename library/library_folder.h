#pragma once

// A device library kept as a folder, say a git checkout a team shares:
// every *.json file in it is a library file of one entry or more, and an
// entry saved here goes into a file of its own, named after its maker and
// model, so that a diff shows one entry's change and colleagues who change
// different entries never touch the same file.

#include "library/library_file.h"

#include <QJsonObject>

#include <filesystem>
#include <vector>

namespace velmora {

// Whether a library place is a folder: an existing folder, or a path not
// there yet whose name does not end in .json (made at the first save).
bool isLibraryFolder(const std::filesystem::path &place);

struct LibraryFolder {
    // The entries of every file that reads, files in the order of their
    // names; of an id held by two files, the first file's entry.
    LibraryContent content;
    std::vector<std::filesystem::path> files; // the files that read
    std::vector<QJsonObject> fileUnknown; // each file's own keys this program does not know
    std::vector<std::size_t> fileOf; // for each entry, its file's index in `files`
    // The files that do not read, and each id a second file holds again
    // (inFile set): their entries are not in `content`.
    std::vector<LibraryError> faults;
};

// Reads the folder's files; a folder not there is an empty library. A
// folder that cannot be listed gives one fault (Unreadable) for itself.
LibraryFolder readLibraryFolder(const std::filesystem::path &folder);

// The name of the file a new entry goes into: maker and first model with
// letters, digits and CJK kept and other characters as "-", ".json" after.
// `taken` holds the names already in the folder (compared without case, as
// Windows and macOS do): a clash gets "-2", "-3"… before the ending.
QString entryFileName(const DeviceEntry &entry, const std::vector<QString> &taken);

struct FolderWriteError {
    std::filesystem::path file;
    FileError error;
};

// Writes `after` into the folder that `before` was read from: each changed
// entry into the file it came from (the other entries of that file stay as
// they were), each new one into a file of its own, and a file whose every
// entry is gone is removed. Files not changed are not written.
Result<void, FolderWriteError> writeLibraryFolder(
    const std::filesystem::path &folder, const LibraryFolder &before, const LibraryContent &after);

} // namespace velmora
