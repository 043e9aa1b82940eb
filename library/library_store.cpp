#include "library/library_store.h"

#include "config/file_locations.h"
#include "config/platform_file.h"
#include "library/library_folder.h"
#include "library/library_import.h"
#include "library/library_trust.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace velmora {

std::filesystem::path userLibraryFile(const std::filesystem::path &settingsFolder)
{
    return deviceLibraryFile(settingsFolder);
}

Result<LibraryContent, LibraryError> loadUserLibrary(const std::filesystem::path &file)
{
    if (isLibraryFolder(file)) {
        LibraryFolder folder = readLibraryFolder(file);
        if (!folder.faults.empty())
            return failure(folder.faults.front());
        return std::move(folder.content);
    }
    auto content = readLibraryFile(file);
    if (!content.ok() && content.reason().kind == LibraryError::Kind::Unreadable
        && content.reason().file.kind == FileError::Kind::Missing)
        return LibraryContent {};
    return content;
}

Result<LibraryContent, LibraryError> readUserLibrary(
    const std::filesystem::path &place, std::vector<LibraryError> &faults)
{
    if (!isLibraryFolder(place))
        return loadUserLibrary(place);
    LibraryFolder folder = readLibraryFolder(place);
    faults = std::move(folder.faults);
    return std::move(folder.content);
}

namespace {

namespace fs = std::filesystem;

// Why no lock file could be made where `lockFile` goes, as the system says
// it: QLockFile tells only that it failed. A file made and written there the
// same way meets the same refusal (read-only, full, no rights).
std::error_code whyNoNewFile(const fs::path &lockFile)
{
    const fs::path probe = temporaryPathFor(lockFile);
    std::error_code error;
    std::FILE *stream = createTemporaryFile(probe, error);
    if (stream == nullptr)
        return error;
    // A lock file holds a few lines: a full disk refuses even those.
    const std::string bytes(4096, ' ');
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()
        && std::fflush(stream) == 0 && syncFileToDisk(stream);
    const int code = errno;
    discardTemporaryFile(stream, probe);
    if (written || code == 0)
        return {};
    return { code, std::generic_category() };
}

LibrarySaveError lockError(const QLockFile &lock, const fs::path &lockFile)
{
    LibrarySaveError error;
    error.path = lockFile;
    if (lock.error() == QLockFile::LockFailedError) {
        error.kind = LibrarySaveError::Kind::Locked;
        qint64 pid = 0;
        QString host;
        QString program;
        if (lock.getLockInfo(&pid, &host, &program)) {
            error.holder.pid = pid;
            error.holder.program = program;
            if (host != QSysInfo::machineHostName())
                error.holder.host = host;
        }
        return error;
    }
    error.kind = LibrarySaveError::Kind::LockFailed;
    error.file = FileError { FileError::Kind::WriteFailed, whyNoNewFile(lockFile) };
    return error;
}

std::vector<DeviceEntry>::iterator entryWithId(LibraryContent &content, const QString &id)
{
    return std::find_if(content.entries.begin(), content.entries.end(),
        [&](const DeviceEntry &present) { return present.id == id; });
}

Result<LibraryContent, LibrarySaveError> updateFolder(
    const fs::path &folder, const LibraryChange &change, int waitMs)
{
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // One lock for the folder: a save re-reads every file under it, so
    // that two programs saving different entries both keep the other's.
    const fs::path lockFile = folder / fsPath(QStringLiteral(".设备库.lock"));
    QLockFile lock(textOfPath(lockFile));
    if (!lock.tryLock(waitMs))
        return failure(lockError(lock, lockFile));
    const LibraryFolder before = readLibraryFolder(folder);
    if (!before.faults.empty()) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::Unreadable;
        error.library = before.faults.front();
        error.path = before.faults.front().inFile;
        return failure(error);
    }
    LibraryContent content = before.content;
    if (std::optional<LibrarySaveError> refused = change(content)) {
        refused->path = folder;
        return failure(*refused);
    }
    if (auto written = writeLibraryFolder(folder, before, content); !written) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::WriteFailed;
        error.file = written.reason().error;
        error.path = written.reason().file;
        return failure(error);
    }
    return content;
}

} // namespace

Result<LibraryContent, LibrarySaveError> updateUserLibrary(
    const std::filesystem::path &file, const LibraryChange &change, int waitMs)
{
    // A link (a team's shared library) is written through and stays a link;
    // the lock goes beside the file that changes, so that every name of it
    // shares one lock.
    const std::optional<fs::path> resolved = linkTarget(file);
    if (!resolved) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::WriteFailed;
        error.file = FileError { FileError::Kind::LinkLoop, {} };
        error.path = file;
        return failure(error);
    }
    const fs::path &target = *resolved;
    if (isLibraryFolder(target))
        return updateFolder(target, change, waitMs);
    // The user's folder may not exist before the first save.
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    // A lock whose program has died is taken over (QLockFile checks the
    // holder's process).
    fs::path lockFile = target;
    lockFile += ".lock";
    QLockFile lock(textOfPath(lockFile));
    if (!lock.tryLock(waitMs))
        return failure(lockError(lock, lockFile));
    auto current = loadUserLibrary(target);
    if (!current.ok()) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::Unreadable;
        error.library = current.reason();
        error.path = target;
        return failure(error);
    }
    LibraryContent content = std::move(current).value();
    if (std::optional<LibrarySaveError> refused = change(content)) {
        refused->path = target;
        return failure(*refused);
    }
    const QByteArray bytes = writeLibrary(content);
    if (auto written
        = replaceFileContent(target, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        !written.ok()) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::WriteFailed;
        error.file = written.reason();
        error.path = target;
        return failure(error);
    }
    return content;
}

LibraryChange putEntry(DeviceEntry entry)
{
    return [entry = std::move(entry)](LibraryContent &content) -> std::optional<LibrarySaveError> {
        const auto found = entryWithId(content, entry.id);
        if (found == content.entries.end())
            content.entries.push_back(entry);
        else
            *found = entry;
        return std::nullopt;
    };
}

LibraryChange putRevision(DeviceEntry entry, std::optional<DeviceEntry> base)
{
    return [entry = std::move(entry), base = std::move(base)](
               LibraryContent &content) -> std::optional<LibrarySaveError> {
        const auto found = entryWithId(content, entry.id);
        const bool there = found != content.entries.end();
        // Another program's save or import since this one read the entry:
        // writing now would replace its revision with an older one's next.
        if (there ? !base || !sameApartFromLog(*found, *base) : base.has_value()) {
            LibrarySaveError error;
            error.kind = LibrarySaveError::Kind::Changed;
            error.entryId = entry.id;
            error.revision = there ? found->revision : 0;
            if (there)
                error.theirs = *found;
            return error;
        }
        if (!there) {
            content.entries.push_back(entry);
            return std::nullopt;
        }
        // Marks of test sends made meanwhile are proofs: they stay.
        std::vector<VerificationMark> log = mergedLog(found->log, entry.log);
        const int previous = found->revision;
        *found = entry;
        // A later import or save from another copy is measured by it.
        if (found->revision > previous)
            found->base = previous;
        found->log = std::move(log);
        return std::nullopt;
    };
}

LibraryChange appendMark(QString entryId, VerificationMark mark, std::optional<DeviceEntry> original)
{
    return [entryId = std::move(entryId), mark = std::move(mark), original = std::move(original)](
               LibraryContent &content) -> std::optional<LibrarySaveError> {
        const auto found = entryWithId(content, entryId);
        if (found != content.entries.end()) {
            addMark(*found, mark);
            return std::nullopt;
        }
        if (!original) {
            LibrarySaveError error;
            error.kind = LibrarySaveError::Kind::Refused;
            error.entryId = entryId;
            return error;
        }
        // A starter entry is read-only: the mark goes with a copy of it,
        // which its id then finds first.
        DeviceEntry copy = *original;
        copy.id = entryId;
        addMark(copy, mark);
        content.entries.push_back(std::move(copy));
        return std::nullopt;
    };
}

LibraryChange replaceEntry(std::optional<DeviceEntry> base, std::optional<DeviceEntry> next)
{
    return [base = std::move(base), next = std::move(next)](
               LibraryContent &content) -> std::optional<LibrarySaveError> {
        auto found = content.entries.end();
        if (base) {
            found = entryWithId(content, base->id);
            // A delete or rename of an entry another program changed since
            // would throw its change away unseen.
            if (found == content.entries.end() || !sameApartFromLog(*found, *base)) {
                LibrarySaveError error;
                error.kind = LibrarySaveError::Kind::Changed;
                error.entryId = base->id;
                error.revision = found == content.entries.end() ? 0 : found->revision;
                return error;
            }
        }
        if (next && (!base || next->id != base->id)
            && entryWithId(content, next->id) != content.entries.end()) {
            LibrarySaveError error;
            error.kind = LibrarySaveError::Kind::IdTaken;
            error.entryId = next->id;
            return error;
        }
        if (!next) {
            if (found != content.entries.end())
                content.entries.erase(found);
            return std::nullopt;
        }
        if (found == content.entries.end()) {
            content.entries.push_back(*next);
            return std::nullopt;
        }
        std::vector<VerificationMark> log = mergedLog(found->log, next->log);
        const int previous = found->revision;
        *found = *next;
        // A rename is a revision like any other: a colleague's copy is
        // measured by it.
        if (found->revision > previous)
            found->base = previous;
        found->log = std::move(log);
        return std::nullopt;
    };
}

LibraryView libraryView(const LibraryContent &user, const LibraryContent &starter)
{
    LibraryView view;
    view.entries.reserve(user.entries.size() + starter.entries.size());
    for (const DeviceEntry &entry : user.entries)
        view.entries.push_back(&entry);
    view.userCount = view.entries.size();
    for (const DeviceEntry &entry : starter.entries) {
        if (user.find(entry.id) == nullptr)
            view.entries.push_back(&entry);
    }
    return view;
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
