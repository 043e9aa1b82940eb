#include "config/file_replace.h"

#include "config/platform_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <random>
#include <system_error>
#include <type_traits>

namespace velmora {

namespace fs = std::filesystem;

namespace {

using NameString = fs::path::string_type;
using NameUnit = fs::path::value_type;

constexpr std::size_t kKeptNameUnits = 32;
constexpr std::size_t kRandomDigits = 8;
constexpr std::string_view kTemporaryEnd = ".tmp";

// A unit that continues a character: cutting before it would leave half a
// character, which some file systems refuse in a name.
template <typename Unit> bool continuesCharacter(Unit unit)
{
    if constexpr (sizeof(Unit) == 1)
        return (static_cast<unsigned char>(unit) & 0xC0) == 0x80; // UTF-8
    else
        return unit >= 0xDC00 && unit <= 0xDFFF; // UTF-16 low surrogate
}

void appendAscii(NameString &name, std::string_view text)
{
    for (char c : text)
        name.push_back(static_cast<NameUnit>(c));
}

void appendHex(NameString &name, std::uint64_t bits, int digits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i)
        name.push_back(static_cast<NameUnit>(kDigits[(bits >> (4 * i)) & 0xF]));
}

bool isLowerHex(NameUnit unit)
{
    return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f');
}

// "." + the name's first units + "." + a hash of the whole name + ".": every
// temporary file of one file starts so, whatever the length of its name.
NameString temporaryPrefix(const fs::path &file)
{
    const NameString name = file.filename().native();
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (NameUnit unit : name) {
        hash ^= static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<NameUnit>>(unit));
        hash *= 1099511628211ull;
    }
    std::size_t kept = std::min(name.size(), kKeptNameUnits);
    while (kept > 0 && kept < name.size() && continuesCharacter(name[kept]))
        --kept;
    NameString prefix;
    appendAscii(prefix, ".");
    prefix.append(name, 0, kept);
    appendAscii(prefix, ".");
    appendHex(prefix, hash, 16);
    appendAscii(prefix, ".");
    return prefix;
}

bool isTemporaryName(const NameString &name, const NameString &prefix)
{
    if (name.size() != prefix.size() + kRandomDigits + kTemporaryEnd.size()
        || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = 0; i < kRandomDigits; ++i) {
        if (!isLowerHex(name[prefix.size() + i]))
            return false;
    }
    NameString end;
    appendAscii(end, kTemporaryEnd);
    return name.compare(prefix.size() + kRandomDigits, end.size(), end) == 0;
}

fs::path folderOf(const fs::path &file)
{
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

bool isPermissionError(const std::error_code &error)
{
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

std::error_code lastSystemError(std::errc otherwise = std::errc::io_error)
{
    return errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(otherwise);
}

// Writes over an open file from its start, then cuts it to the new length
// and puts it on the disk. The space is reserved first, so that a full disk
// fails before any byte changes; `oldSize` is what the file is cut back to
// when the reserve fails having grown it.
bool overwriteOpenFile(std::FILE *stream, std::uintmax_t oldSize, std::string_view content,
    const ContentWriter &writer, std::error_code &error)
{
    if (!reserveFileSpace(stream, content.size(), error)) {
        static_cast<void>(truncateAndSyncFile(stream, oldSize));
        return false;
    }
    errno = 0;
    bool ok = false;
    try {
        ok = writer(stream, content) && truncateAndSyncFile(stream, content.size());
    } catch (...) {
        ok = false;
    }
    if (!ok)
        error = lastSystemError();
    return ok;
}

// The save where no temporary file can be made: over the file itself.
Result<void, FileError> overwriteFileContent(
    const fs::path &file, std::string_view content, const ContentWriter &writer)
{
    std::error_code error;
    bool notAFile = false;
    std::FILE *stream = openRegularFile(file, FileAccess::Overwrite, error, notAFile);
    if (!stream)
        return notAFile ? failure(FileError { FileError::Kind::NotAFile, {} }) : writeFailed(error);
    std::error_code sizeError;
    const std::uintmax_t oldSize = fs::file_size(file, sizeError);
    const bool ok = overwriteOpenFile(stream, sizeError ? 0 : oldSize, content, writer, error);
    if (std::fclose(stream) == 0 && ok)
        return {};
    return writeFailed(error);
}

// A save over a file with more than one name. The old content is kept in a
// copy beside it, on the disk before the first byte of the file changes and
// removed only once the new content is on the disk: a kill or a power cut
// midway leaves the copy (see leftoverCopyOf). A write that fails midway
// puts the old content back at once.
Result<void, FileError> saveInPlace(
    std::FILE *stream, const fs::path &file, std::string_view content, const ContentWriter &writer)
{
    const auto old = readWholeFile(file);
    if (!old) {
        std::fclose(stream);
        return failure(old.reason());
    }
    const std::string &oldBytes = old.value();
    const fs::path copyPath = keptCopyPathFor(file);
    std::error_code error;
    std::FILE *copy = createTemporaryFile(copyPath, error);
    if (!copy) {
        std::fclose(stream);
        if (error == std::errc::file_exists && !heldBySave(copyPath))
            return failure(FileError { FileError::Kind::CopyLeftBehind, {} });
        return writeFailed(error);
    }
    errno = 0;
    if (!writeAllBytes(copy, oldBytes) || !syncFileToDisk(copy)) {
        error = lastSystemError();
        discardTemporaryFile(copy, copyPath);
        std::fclose(stream);
        return writeFailed(error);
    }
    syncFolderToDisk(file.parent_path());

    bool ok = overwriteOpenFile(stream, oldBytes.size(), content, writer, error);
    bool whole = ok; // the file holds either the new or the old content
    if (!ok) {
        std::clearerr(stream);
        std::error_code ignored;
        whole = std::fseek(stream, 0, SEEK_SET) == 0
            && overwriteOpenFile(stream, oldBytes.size(), oldBytes, writeAllBytes, ignored);
    }
    ok = std::fclose(stream) == 0 && ok;
    if (whole) {
        discardTemporaryFile(copy, copyPath);
        syncFolderToDisk(file.parent_path());
    } else {
        std::fclose(copy); // stays, no longer held: a leftover to restore
    }
    if (ok)
        return {};
    return writeFailed(error);
}

} // namespace

Result<std::string, FileError> readWholeFile(const fs::path &file)
{
    using Kind = FileError::Kind;
    std::error_code error;
    bool notAFile = false;
    std::FILE *in = openRegularFile(file, FileAccess::Read, error, notAFile);
    if (!in) {
        if (notAFile)
            return failure(FileError { Kind::NotAFile, {} });
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return failure(FileError { Kind::Missing, {} });
        return failure(FileError { Kind::Unreadable, error });
    }
    const auto closed = [in](Result<std::string, FileError> result) {
        std::fclose(in);
        return result;
    };
    try {
        std::string bytes;
        const auto expected = fs::file_size(file, error);
        if (!error)
            bytes.reserve(static_cast<std::size_t>(expected));
        // Read to the end rather than trusting the size, which may change.
        std::string chunk(1 << 16, '\0');
        for (;;) {
            const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
            bytes.append(chunk.data(), got);
            if (got < chunk.size())
                break;
        }
        if (std::ferror(in))
            return closed(failure(FileError { Kind::Unreadable, std::make_error_code(std::errc::io_error) }));
        return closed(std::move(bytes));
    } catch (const std::bad_alloc &) {
        return closed(
            failure(FileError { Kind::Unreadable, std::make_error_code(std::errc::not_enough_memory) }));
    } catch (const std::exception &) {
        return closed(failure(FileError { Kind::Unreadable, std::make_error_code(std::errc::io_error) }));
    }
}

bool writeAllBytes(std::FILE *file, std::string_view bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

std::optional<fs::path> linkTarget(const fs::path &file)
{
    // As many links as the system itself follows in one path.
    constexpr int kMostLinks = 40;
    fs::path current = file;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(current, error);
        if (status.type() == fs::file_type::not_found)
            return current;
        if (error)
            return std::nullopt;
        if (!fs::is_symlink(status))
            return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error || next.empty())
            return std::nullopt;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

fs::path temporaryPathFor(const fs::path &file)
{
    // Seeded again in a forked process: a copy of the parent's state would
    // draw the parent's names, and two children each other's.
    struct Seeded {
        std::uint64_t process = 0;
        std::mt19937_64 engine;
    };
    thread_local Seeded random;
    if (const std::uint64_t process = currentProcessId(); random.process != process) {
        random.engine.seed(std::random_device {}());
        random.process = process;
    }
    NameString name = temporaryPrefix(file);
    appendHex(name, random.engine(), static_cast<int>(kRandomDigits));
    appendAscii(name, kTemporaryEnd);
    return file.parent_path() / fs::path(std::move(name));
}

int removeStaleTemporaryFiles(const fs::path &file)
{
    const NameString prefix = temporaryPrefix(file);
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folderOf(file), error), end; !error && it != end; it.increment(error)) {
        if (isTemporaryName(it->path().filename().native(), prefix) && removeUnusedTemporaryFile(it->path()))
            ++removed;
    }
    return removed;
}

fs::path keptCopyPathFor(const fs::path &file)
{
    NameString name = temporaryPrefix(file);
    appendAscii(name, "old");
    return file.parent_path() / fs::path(std::move(name));
}

std::optional<fs::path> leftoverCopyOf(const fs::path &file)
{
    const fs::path target = linkTarget(file).value_or(file);
    const fs::path copy = keptCopyPathFor(target);
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(copy, error)) || heldBySave(copy))
        return std::nullopt;
    return copy;
}

Result<void, FileError> restoreLeftoverCopy(const fs::path &file)
{
    const fs::path target = linkTarget(file).value_or(file);
    const std::optional<fs::path> copy = leftoverCopyOf(target);
    if (!copy)
        return failure(FileError { FileError::Kind::Missing, {} });
    auto kept = readWholeFile(*copy);
    if (!kept)
        return failure(kept.reason());
    std::error_code error;
    if (!fs::exists(fs::symlink_status(target, error))) {
        // The file itself is gone: the copy takes its name.
        fs::rename(*copy, target, error);
        if (error)
            return writeFailed(error);
        syncFolderToDisk(target.parent_path());
        return {};
    }
    // In place, as the save was, so that every name of the file gets it;
    // the copy stays until this is on the disk.
    if (auto written = overwriteFileContent(target, kept.value(), writeAllBytes); !written)
        return written;
    return dropLeftoverCopy(target);
}

Result<void, FileError> dropLeftoverCopy(const fs::path &file)
{
    const fs::path target = linkTarget(file).value_or(file);
    const fs::path copy = keptCopyPathFor(target);
    std::error_code error;
    if (!fs::remove(copy, error) && error)
        return writeFailed(error);
    syncFolderToDisk(target.parent_path());
    return {};
}

Result<void, FileError> replaceFileContent(
    const fs::path &file, std::string_view content, const ContentWriter &writer)
{
    // The file may hold a torn save whose old content only the copy still
    // has; a new save would pass for the user's and the copy be forgotten.
    if (leftoverCopyOf(file))
        return failure(FileError { FileError::Kind::CopyLeftBehind, {} });

    // A rename would give this name a new file and leave the file's other
    // names (hard links) on the old content: such a file is written in
    // place, as careful editors do. One that cannot be opened for writing
    // is still saved under this name.
    if (hardLinkCount(file) > 1) {
        if (std::FILE *stream = openForOverwrite(file))
            return saveInPlace(stream, file, content, writer);
    }

    fs::path temporary;
    std::FILE *stream = nullptr;
    std::error_code createError;
    // A clash with a leftover name is unlikely; a folder that refuses new
    // files fails every try.
    for (int attempt = 0; attempt < 8 && !stream; ++attempt) {
        temporary = temporaryPathFor(file);
        createError.clear();
        stream = createTemporaryFile(temporary, createError);
        if (!stream && createError != std::errc::file_exists)
            break;
    }
    if (!stream) {
        std::error_code error;
        if (isPermissionError(createError) && fs::is_regular_file(file, error))
            return overwriteFileContent(file, content, writer);
        return writeFailed(createError);
    }

    std::error_code error;
    bool ok = false;
    try {
        ok = writer(stream, content) && syncFileToDisk(stream);
    } catch (...) {
        // Whatever stopped the writer, the old file must stay.
        ok = false;
    }

    if (ok) {
        // The new file takes over the old one's permissions, not the
        // default ones of a fresh file.
        const fs::file_status old = fs::status(file, error);
        if (!error && fs::exists(old))
            fs::permissions(temporary, old.permissions(), error);
        // Replaces an existing target on every platform, in one step.
        if (renameTemporaryFile(stream, temporary, file)) {
            syncFolderToDisk(file.parent_path());
            return {};
        }
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return writeFailed();
    }
    discardTemporaryFile(stream, temporary);
    return writeFailed();
}

} // namespace velmora
