#include "config/profile.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool isReadOnly(const fs::path &file)
{
    std::error_code error;
    const fs::perms perms = fs::status(file, error).permissions();
    return !error && (perms & fs::perms::owner_write) == fs::perms::none;
}

} // namespace

std::string readProfileValue(const fs::path &file, std::string_view section, std::string_view key)
{
    if (file.empty() || section.empty() || key.empty())
        return {};
    const auto content = readWholeFile(file);
    if (!content)
        return {};
    return findProfileValue(content.value(), section, key);
}

Result<void, FileError> writeProfileValue(
    const fs::path &file, std::string_view section, std::string_view key, std::string_view value)
{
    const ProfileWrite write { section, key, value };
    if (!isStorableWrite(write))
        return failure(FileError { FileError::Kind::NothingToStore, {} });
    return writeProfileValues(file, std::span(&write, 1));
}

Result<void, FileError> writeProfileValues(
    const fs::path &file, std::span<const ProfileWrite> writes, const ContentWriter &writer)
{
    using Kind = FileError::Kind;
    const bool anyStorable = std::any_of(writes.begin(), writes.end(), isStorableWrite);
    if (file.empty() || !anyStorable)
        return failure(FileError { Kind::NothingToStore, {} });
    // Write through symbolic links, so that a link stays a link; a dangling
    // one gets its target made.
    const std::optional<fs::path> resolved = linkTarget(file);
    if (!resolved)
        return failure(FileError { Kind::LinkLoop, {} });
    const fs::path &target = *resolved;
    removeStaleTemporaryFiles(target);
    auto old = readWholeFile(target);
    // A file that exists but cannot be read would lose all its other lines.
    if (!old && old.reason().kind != Kind::Missing)
        return failure(old.reason());
    const bool exists = old.ok();
    // Replacing by rename would get past a read-only mark that an in-place
    // write respects.
    if (exists && isReadOnly(target))
        return failure(FileError { Kind::ReadOnly, std::make_error_code(std::errc::permission_denied) });
    try {
        const std::string oldBytes = exists ? std::move(old).value() : std::string();
        const std::string updated = applyProfileWrites(oldBytes, writes);
        if (exists && updated == oldBytes)
            return {};
        return replaceFileContent(target, updated, writer);
    } catch (const std::bad_alloc &) {
        return failure(FileError { Kind::WriteFailed, std::make_error_code(std::errc::not_enough_memory) });
    }
}

} // namespace velmora
