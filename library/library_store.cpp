#include "library/library_store.h"

#include "config/file_locations.h"
#include "library/library_trust.h"

#include <QFile>
#include <QLockFile>

#include <algorithm>

namespace velmora {

std::filesystem::path userLibraryFile(const std::filesystem::path &settingsFolder)
{
    return deviceLibraryFile(settingsFolder);
}

Result<LibraryContent, LibraryError> loadUserLibrary(const std::filesystem::path &file)
{
    auto content = readLibraryFile(file);
    if (!content.ok() && content.reason().kind == LibraryError::Kind::Unreadable
        && content.reason().file.kind == FileError::Kind::Missing)
        return LibraryContent {};
    return content;
}

Result<LibraryContent, LibrarySaveError> updateUserLibrary(
    const std::filesystem::path &file, const LibraryChange &change, int waitMs)
{
    // The user's folder may not exist before the first save.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // The lock sits beside the file; a lock whose program has died is
    // taken over (QLockFile checks the holder's process).
    QLockFile lock(textOfPath(file) + QStringLiteral(".lock"));
    if (!lock.tryLock(waitMs)) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::Locked;
        return failure(error);
    }
    auto current = loadUserLibrary(file);
    if (!current.ok()) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::Unreadable;
        error.library = current.reason();
        return failure(error);
    }
    LibraryContent content = std::move(current).value();
    if (!change(content)) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::Refused;
        return failure(error);
    }
    const QByteArray bytes = writeLibrary(content);
    if (auto written
        = replaceFileContent(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        !written.ok()) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::WriteFailed;
        error.file = written.reason();
        return failure(error);
    }
    return content;
}

LibraryChange putEntry(DeviceEntry entry)
{
    return [entry = std::move(entry)](LibraryContent &content) {
        const auto found = std::find_if(content.entries.begin(), content.entries.end(),
            [&](const DeviceEntry &present) { return present.id == entry.id; });
        if (found == content.entries.end())
            content.entries.push_back(entry);
        else
            *found = entry;
        return true;
    };
}

LibraryChange appendMark(QString entryId, VerificationMark mark)
{
    return [entryId = std::move(entryId), mark = std::move(mark)](LibraryContent &content) {
        const auto found = std::find_if(content.entries.begin(), content.entries.end(),
            [&](const DeviceEntry &present) { return present.id == entryId; });
        if (found == content.entries.end())
            return false;
        addMark(*found, mark);
        return true;
    };
}

const LibraryContent &starterLibrary()
{
    static const LibraryContent starter = [] {
        QFile file(QStringLiteral(":/velmora/library/starter.json"));
        if (!file.open(QIODevice::ReadOnly))
            return LibraryContent {};
        auto content = parseLibrary(file.readAll());
        // The build's tests read the same file: a broken one never ships.
        return content.ok() ? std::move(content).value() : LibraryContent {};
    }();
    return starter;
}

} // namespace velmora
