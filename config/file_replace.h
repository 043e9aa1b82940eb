#pragma once

// Reading a whole file and replacing a file's content in one step, so that a
// failure at any point leaves the old file as it was.

#include "model/result.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// Why a file could not be read or written.
struct FileError {
    enum class Kind {
        Missing, // nothing exists at the path
        NotAFile, // a folder, a device, or anything else that is no regular file
        Unreadable, // it exists, but reading failed (no permission, too large for memory)
        ReadOnly, // marked read-only: a save would get past that mark
        LinkLoop, // a loop of symbolic links, or one that cannot be followed
        WriteFailed, // no new content could be written; the old content stays
        NothingToStore, // no path, or no value that the format can hold
        CopyLeftBehind, // an earlier save in place did not finish: its copy of the old content lies beside
    };
    Kind kind = Kind::Missing;
    std::error_code system; // the system's own reason, where it gave one
};

// A write that failed, with the system's reason where it gave one.
inline Failure<FileError> writeFailed(std::error_code system = {})
{
    return failure(FileError { FileError::Kind::WriteFailed, system });
}

// The whole content of a regular file.
Result<std::string, FileError> readWholeFile(const std::filesystem::path &file);

// The file that a write to `file` must change so that symbolic links stay
// links: the end of the chain of links that starts at `file` (relative links
// taken from the folder of the link), which need not exist yet; `file`
// itself when it is no link. Nothing for a loop or a chain that cannot be
// followed.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path &file);

// The name of a new temporary file for a replace of `file`, in the same
// folder. It fits wherever the file's own name fits: at most 63 bytes (or
// UTF-16 units), starting with a dot, part of the file's name and a hash of
// all of it, so that the leftovers of one file are known apart from those of
// another and from other programs' files.
std::filesystem::path temporaryPathFor(const std::filesystem::path &file);

// Removes the temporary files that earlier replaces of `file` left behind
// when they were killed; those of replaces still running stay. Returns how
// many were removed.
int removeStaleTemporaryFiles(const std::filesystem::path &file);

// Writes the bytes into an open file; false when not all of them were
// written. Tests pass their own to interrupt a save midway.
using ContentWriter = std::function<bool(std::FILE *file, std::string_view bytes)>;

bool writeAllBytes(std::FILE *file, std::string_view bytes);

// Writes the content to a new temporary file in the file's folder, pushes it
// to the disk and renames it over the file. On any failure the temporary
// file is removed, the file stays untouched and the result is WriteFailed.
//
// A file with more than one name (hard link) is written over in place
// instead, so that every name keeps showing the same content: the space is
// reserved first, and a copy of the old content (keptCopyPathFor) is on the
// disk beside it until the new content is. Where that copy is left over
// from a save that did not finish, the save is refused (CopyLeftBehind)
// until the copy is restored or dropped. Where the folder refuses new files
// but the file exists and can be written, the content is written over the
// file itself as well: the only way left to save it, and not atomic.
Result<void, FileError> replaceFileContent(
    const std::filesystem::path &file, std::string_view content, const ContentWriter &writer = writeAllBytes);

// The copy of the old content that a save in place keeps beside the file
// while it writes: in the same folder, a name made as temporaryPathFor's
// but ending in ".old", so that the cleaning of temporary files leaves it.
std::filesystem::path keptCopyPathFor(const std::filesystem::path &file);

// The copy that a save in place of `file` (through its symbolic links)
// left behind when it did not finish (killed, power lost): the file may
// then hold part new and part old content. Nothing when there is none, or
// when a running save holds it.
std::optional<std::filesystem::path> leftoverCopyOf(const std::filesystem::path &file);

// Writes the leftover copy's content back over the file, in place so that
// every name sees it, and then removes the copy.
Result<void, FileError> restoreLeftoverCopy(const std::filesystem::path &file);

// Removes the leftover copy; the file stays as it is.
Result<void, FileError> dropLeftoverCopy(const std::filesystem::path &file);

} // namespace velmora
