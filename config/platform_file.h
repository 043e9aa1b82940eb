#pragma once

// The few file operations that the standard library does not offer; one
// source file per platform implements them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace velmora {

// Creates a new file for writing in binary mode and marks it as in use, so
// that another copy of the program cleaning up after a killed save leaves it
// alone. nullptr when the name is taken or the file cannot be created;
// `error` then says why.
// The running process, to tell a forked copy from its parent.
std::uint64_t currentProcessId();

std::FILE *createTemporaryFile(const std::filesystem::path &file, std::error_code &error);

// Gives a written temporary file the target's name in one step, replacing
// the target, and closes it. The in-use mark lasts until the rename is done.
bool renameTemporaryFile(
    std::FILE *stream, const std::filesystem::path &temporary, const std::filesystem::path &target);

// Removes a temporary file that is not to be kept, and closes it.
void discardTemporaryFile(std::FILE *stream, const std::filesystem::path &temporary);

// Removes a regular file left behind by a save that no longer runs; a file
// that a running save holds (see createTemporaryFile) stays, and so does
// anything that is not a regular file. True when it was removed.
bool removeUnusedTemporaryFile(const std::filesystem::path &file);

// How many names (hard links) the file has; 0 when that cannot be told.
std::uintmax_t hardLinkCount(const std::filesystem::path &file);

// How an existing file is opened by openRegularFile.
enum class FileAccess {
    Read, // from the start, for reading
    Overwrite, // from the start, for writing, without cutting it
};

// Opens an existing regular file without waiting on it: an ordinary open of
// a FIFO that nobody writes to (or reads from) waits for ever. Anything that
// is no regular file (a FIFO, a folder, a device) is refused with
// `notAFile` set; nullptr with `error` for what the system refused.
std::FILE *openRegularFile(
    const std::filesystem::path &file, FileAccess access, std::error_code &error, bool &notAFile);

// Opens an existing regular file for writing from its start without cutting
// it; nullptr when it cannot be written or is no regular file.
std::FILE *openForOverwrite(const std::filesystem::path &file);

// Makes the disk hold `size` bytes for the open file before any of them is
// written, so that a full disk fails here and not halfway through an
// overwrite. The content stays; the file may grow (zeros at its end).
bool reserveFileSpace(std::FILE *file, std::uintmax_t size, std::error_code &error);

// Whether a running save holds the file (see createTemporaryFile), so it is
// no leftover of one that ended.
bool heldBySave(const std::filesystem::path &file);

// Flushes the stream and asks the system to put the data on the disk.
bool syncFileToDisk(std::FILE *file);

// Flushes the stream, cuts the file after `size` bytes and asks the system
// to put it on the disk.
bool truncateAndSyncFile(std::FILE *file, std::uintmax_t size);

// Asks the system to put a folder's entries (a rename) on the disk; a
// failure only weakens durability and is ignored.
void syncFolderToDisk(const std::filesystem::path &folder);

// Gives a written and closed temporary file the target's name only where
// nothing has that name yet, in one step; the temporary name is gone
// afterwards either way. `error` is file_exists when the name was taken.
bool publishNewFile(
    const std::filesystem::path &temporary, const std::filesystem::path &target, std::error_code &error);

// A file opened for appending only: each write lands whole at the file's end,
// whatever other processes append meanwhile.
using AppendHandle = std::intptr_t;
inline constexpr AppendHandle kNoAppendHandle = -1;

// Opens an existing regular file for appending, without waiting on it (see
// openRegularFile); kNoAppendHandle when it cannot be, with `notAFile` set
// for anything but a regular file.
AppendHandle openForAppend(const std::filesystem::path &file, std::error_code &error, bool &notAFile);

// Appends the bytes as one piece, with `head` before them when the file is
// empty. What cannot be written whole is taken back: the file is cut to its
// length before the append where its end is still where this append left
// it. False when not all of the bytes were written.
bool appendBytes(AppendHandle handle, std::string_view head, std::string_view bytes, std::error_code &error);

void closeAppendHandle(AppendHandle handle);

} // namespace velmora
