#pragma once

// Reading a whole file and replacing a file's content in one step, so that a
// failure at any point leaves the old file as it was.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct FileBytes {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Missing;
    std::string bytes; // the content when Read
};

// Missing only when nothing exists at the path; Failed for anything that
// exists but cannot be read as a regular file (a folder, no permission, too
// large for memory).
FileBytes readWholeFile(const std::filesystem::path &file);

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
// file is removed, the file stays untouched and the result is false.
//
// Where the folder refuses new files but the file exists and can be written,
// the content is written over the file itself instead: the only way left to
// save it, and not atomic. So is a file with more than one name (hard
// link), so that every name keeps showing the same content.
bool replaceFileContent(
    const std::filesystem::path &file, std::string_view content, const ContentWriter &writer = writeAllBytes);

} // namespace velmora
