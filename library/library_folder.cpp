/*
 * Reads a folder of library files into one content and writes a changed content back, file by
 * file. readLibraryFolder lists the JSON files in sorted order, parses them in parallel through
 * readFiles, keeps each file's unknown keys and maps every entry to its file through fileOf; a
 * file that fails to parse, or an id already seen, becomes a fault and the read goes on.
 * writeLibraryFolder takes the LibraryFolder that reading gave together with the new content. It
 * rewrites only files whose entries changed or went, removes files left empty, and gives each new
 * entry a file of its own, named the way entryFileName names it.
 */
#include "library/library_folder.h"

#include "config/file_locations.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The ending is matched without regard to case, so "Data.JSON" counts while ".draft.json" does
// not.
bool isJsonName(const fs::path &file)
{
    const QString name = textOfPath(file.filename());
    // A hidden file (an editor's or a tool's own) is no entry of the team's.
    return !name.startsWith(QLatin1Char('.')) && name.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
}

// Names Windows keeps for devices, whatever the ending: a file so named
// could not be checked out there.
bool reservedOnWindows(const QString &stem)
{
    static const std::array kNames { "con", "prn", "aux", "nul" };
    const QString lower = stem.toLower();
    if (std::any_of(
            kNames.begin(), kNames.end(), [&](const char *name) { return lower == QLatin1String(name); }))
        return true;
    // Only exactly four characters: "com1" to "lpt9" are reserved, "com0" and "com10" are not.
    return lower.size() == 4
        && (lower.startsWith(QStringLiteral("com")) || lower.startsWith(QStringLiteral("lpt")))
        && lower[3] >= QLatin1Char('1') && lower[3] <= QLatin1Char('9');
}

// Keeps letters and numbers; each run of anything else becomes one dash, never at the start or
// end. For example "  Acme / TX-200 " gives "Acme-TX-200". Surrogates are dropped, so characters
// outside the basic plane vanish.
QString safeStem(const QString &text)
{
    // Short enough for any file system and a git checkout's deep paths.
    constexpr qsizetype kMostCharacters = 80;
    QString stem;
    bool dash = false;
    for (const QChar c : text) {
        const bool kept = c.isLetterOrNumber() && !c.isSurrogate();
        if (kept) {
            if (dash && !stem.isEmpty())
                stem += QLatin1Char('-');
            dash = false;
            stem += c;
        } else {
            dash = true;
        }
        // Checked after each character, so a dash added together with the last kept character can
        // leave 81.
        if (stem.size() >= kMostCharacters)
            break;
    }
    return stem;
}

// Reads and parses the files, on as many threads as the computer has
// cores: parsing ten thousand files dominates opening a team's library.
std::vector<std::optional<Result<LibraryContent, LibraryError>>> readFiles(const std::vector<fs::path> &files)
{
    std::vector<std::optional<Result<LibraryContent, LibraryError>>> contents(files.size());
    // Each next++ hands out an index once, so every slot is written by one thread only and needs
    // no lock; after the joins every slot below files.size() is filled.
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            contents[i] = readLibraryFile(files[i]);
    };
    // A few files are read at once faster than a thread starts.
    constexpr std::size_t kFilesPerThread = 256;
    // With 1000 files on 8 cores this is min(8, 1000/256 + 1) = 4: three helpers and the calling
    // thread. hardware_concurrency may report 0, hence the max with 1; no files gives one thread
    // and no work.
    const std::size_t threads = std::min<std::size_t>(
        std::max(1U, std::thread::hardware_concurrency()), files.size() / kFilesPerThread + 1);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return contents;
}

} // namespace

// A place that does not exist counts as a folder unless its name is a JSON file's. symlink_status
// makes a dangling link count as existing, so it is no folder.
bool isLibraryFolder(const fs::path &place)
{
    std::error_code error;
    if (fs::is_directory(place, error))
        return true;
    if (fs::exists(fs::symlink_status(place, error)))
        return false;
    return !isJsonName(place);
}

LibraryFolder readLibraryFolder(const fs::path &folder)
{
    LibraryFolder read;
    std::vector<fs::path> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A missing folder is an empty library with no fault; any other listing error is reported
    // below.
    if (error == std::errc::no_such_file_or_directory)
        return read;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // An entry whose type cannot be told is skipped; typeError is not reported.
        if (isJsonName(it->path()) && it->is_regular_file(typeError))
            names.push_back(it->path());
    }
    if (error) {
        LibraryError fault;
        fault.kind = LibraryError::Kind::Unreadable;
        fault.file = FileError { FileError::Kind::Unreadable, error };
        fault.inFile = folder;
        read.faults.push_back(std::move(fault));
        return read;
    }
    // The order of names, not of the directory, so that every computer
    // lists (and, of an id held twice, keeps) the same.
    std::sort(names.begin(), names.end());
    std::vector<std::optional<Result<LibraryContent, LibraryError>>> contents = readFiles(names);
    QHash<QString, std::size_t> fileOfId;
    fileOfId.reserve(qsizetype(names.size()));
    read.content.entries.reserve(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        const fs::path &file = names[n];
        // Always set: readFiles fills every slot.
        auto &content = *contents[n];
        if (!content) {
            LibraryError fault = content.reason();
            fault.inFile = file;
            read.faults.push_back(std::move(fault));
            continue;
        }
        // Counts only files that parsed, so indices in files, fileUnknown and fileOf skip the
        // files that failed.
        const std::size_t index = read.files.size();
        read.files.push_back(file);
        read.fileUnknown.push_back(std::move(content.value().unknown));
        for (DeviceEntry &entry : content.value().entries) {
            const auto first = fileOfId.constFind(entry.id);
            // The sorted order decides which file keeps an id; each later holder's entry is left
            // out and reported against the first file.
            if (first != fileOfId.cend()) {
                LibraryError fault;
                fault.kind = LibraryError::Kind::DuplicateId;
                fault.value = entry.id;
                fault.inFile = file;
                fault.firstFile = read.files[*first];
                read.faults.push_back(std::move(fault));
                continue;
            }
            fileOfId.insert(entry.id, index);
            read.content.entries.push_back(std::move(entry));
            read.fileOf.push_back(index);
        }
    }
    return read;
}

// The entry's file name not in `lower` (names in lower case).
static QString freeFileName(const DeviceEntry &entry, const QSet<QString> &lower)
{
    // value(0) is empty when there are no models; then the id, then a fixed word, stands in for
    // the stem.
    QString stem = safeStem(entry.maker + QLatin1Char(' ') + entry.models.value(0));
    if (stem.isEmpty())
        stem = safeStem(entry.id);
    if (stem.isEmpty())
        stem = QStringLiteral("条目");
    if (reservedOnWindows(stem))
        stem += QStringLiteral("-1");
    QString name = stem + QStringLiteral(".json");
    // Compared in lower case so names that differ only in case clash: with "Acme-TX.json" taken
    // the next is "Acme-TX-2.json", then "-3".
    for (int n = 2; lower.contains(name.toLower()); ++n)
        name = stem + QStringLiteral("-%1.json").arg(n);
    return name;
}

QString entryFileName(const DeviceEntry &entry, const std::vector<QString> &taken)
{
    QSet<QString> lower;
    for (const QString &name : taken)
        lower.insert(name.toLower());
    return freeFileName(entry, lower);
}

Result<void, FolderWriteError> writeLibraryFolder(
    const fs::path &folder, const LibraryFolder &before, const LibraryContent &after)
{
    QHash<QString, const DeviceEntry *> now;
    now.reserve(qsizetype(after.entries.size()));
    for (const DeviceEntry &entry : after.entries)
        now.insert(entry.id, &entry);
    // Each file's entries as they are to be, in the file's order.
    std::vector<LibraryContent> files(before.files.size());
    std::vector<bool> changed(before.files.size(), false);
    QSet<QString> present;
    // Walks the entries as read, so those that stay keep their order in their file; one gone or
    // different marks its file changed. Files that failed to parse hold no entries here and are
    // never touched.
    for (std::size_t i = 0; i < before.content.entries.size(); ++i) {
        const DeviceEntry &old = before.content.entries[i];
        const std::size_t file = before.fileOf[i];
        present.insert(old.id);
        const auto found = now.constFind(old.id);
        if (found == now.cend()) {
            changed[file] = true;
            continue;
        }
        files[file].entries.push_back(**found);
        if (!(**found == old))
            changed[file] = true;
    }
    const auto write
        = [](const fs::path &file, const LibraryContent &content) -> Result<void, FolderWriteError> {
        const QByteArray bytes = writeLibrary(content);
        if (auto written
            = replaceFileContent(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
            !written)
            return failure(FolderWriteError { file, written.reason() });
        return {};
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!changed[i])
            continue;
        if (files[i].entries.empty()) {
            std::error_code error;
            // remove returns false without an error when the file is already gone, which is not a
            // failure.
            if (!fs::remove(before.files[i], error) && error)
                return failure(
                    FolderWriteError { before.files[i], FileError { FileError::Kind::WriteFailed, error } });
            continue;
        }
        // Top-level keys this program does not know survive the rewrite.
        files[i].unknown = before.fileUnknown[i];
        // A failure stops here; files already written or removed stay so.
        if (auto written = write(before.files[i], files[i]); !written)
            return written;
    }
    QSet<QString> taken; // in lower case
    bool listed = false;
    for (const DeviceEntry &entry : after.entries) {
        if (present.contains(entry.id))
            continue;
        // Listed once, and only when a new entry needs a name; every name counts, including files
        // that did not read, so none is overwritten.
        if (!listed) {
            // Every name in the folder, the files that do not read among them.
            std::error_code error;
            fs::create_directories(folder, error);
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
                taken.insert(textOfPath(it->path().filename()).toLower());
            listed = true;
        }
        const QString name = freeFileName(entry, taken);
        // Taken at once, so two new entries with the same maker and model get "-2" and so on.
        taken.insert(name.toLower());
        LibraryContent one;
        one.entries.push_back(entry);
        if (auto written = write(folder / fsPath(name), one); !written)
            return written;
    }
    return {};
}

} // namespace velmora
