/*
 * Finds what a reviewer would reject in a library. checkLibrary reads a single file or a folder,
 * turns each read fault into a finding, then hands the content to checkEntries, which runs
 * checkEntry on each entry in turn and then compares the entry with the entries before it to find
 * copies. Commands are always compared by the bytes a box would send, so two hex texts that send
 * the same bytes count as equal however they are written. Read faults come first; after them come
 * the findings of each entry, in entry order.
 */
#include "library/library_check.h"

#include "library/library_folder.h"
#include "model/command_notation.h"
#include "model/command_text.h"
#include "model/gbk_text.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

// The bytes a command's hex text sends, as a box would send them.
std::vector<std::uint8_t> commandBytes(const QString &hex)
{
    // The hex text goes through GBK first because the box's command reader works on GBK text; only
    // the bytes of its verdict are used here.
    return inspectCommandText(toGbkString(hex)).bytes;
}

QString hexOf(const std::vector<std::uint8_t> &bytes)
{
    // One written form for any bytes, used both in findings and in the copy key, so that two hex
    // texts that send equal bytes give equal text here.
    return QString::fromStdString(formatHexText(bytes));
}

// A model as people write it on a label: case and spacing are no difference.
QString modelKey(const QString &model)
{
    // NFKC folds full-width letters and digits into their plain forms; after that only letters and
    // digits are kept, lower-cased, so "PT-AX 200" and "ptax200" give the same key.
    QString key;
    for (const QChar c : model.normalized(QString::NormalizationForm_KC)) {
        if (c.isLetterOrNumber())
            key += c.toLower();
    }
    return key;
}

void checkEntry(
    const DeviceEntry &entry, const std::filesystem::path &file, std::vector<CheckFinding> &findings)
{
    // Appends a finding stamped with this entry's file and id and returns it for the kind's own
    // fields; the reference is good only until the next push_back.
    const auto finding = [&](CheckFinding::Kind kind) -> CheckFinding & {
        findings.push_back({});
        CheckFinding &found = findings.back();
        found.kind = kind;
        found.file = file;
        found.entryId = entry.id;
        return found;
    };
    // A source counts if the entry lists any sources, or if a command's source holds more than
    // whitespace.
    const bool sourced = !entry.sources.empty()
        || std::any_of(entry.commands.begin(), entry.commands.end(),
            [](const EntryCommand &command) { return !command.source.trimmed().isEmpty(); });
    if (!sourced)
        finding(CheckFinding::Kind::NoSource);
    // Also true for an entry with no models at all.
    if (std::none_of(entry.models.begin(), entry.models.end(),
            [](const QString &model) { return !model.trimmed().isEmpty(); }))
        finding(CheckFinding::Kind::NoModel);
    for (const EntryCommand &command : entry.commands) {
        // A command without notation has nothing to compare with its hex.
        if (command.notation.isEmpty())
            continue;
        const CommandBuild built = buildCommand(command.notation.toStdU16String(), InputNotation::Mixed);
        if (!built.ok()) {
            CheckFinding &found = finding(CheckFinding::Kind::NotationUnreadable);
            found.slot = slotKey(*command.slot);
            found.notation = command.notation;
            found.hex = command.hex;
            continue;
        }
        const std::vector<std::uint8_t> bytes = commandBytes(command.hex);
        // Both sides go into the finding in the one written form from hexOf, so a reader sees the
        // differing bytes and not the differing spacing.
        if (built.bytes != bytes) {
            CheckFinding &found = finding(CheckFinding::Kind::NotationDiffers);
            found.slot = slotKey(*command.slot);
            found.notation = command.notation;
            found.hex = hexOf(bytes);
            found.notationHex = hexOf(built.bytes);
        }
    }
    for (const VerificationMark &mark : entry.log) {
        // The mark's label is looked up in the entry's group; a label that names no slot there, or
        // a slot without a command, makes the mark stale.
        const CommandSlot *slot = slotByLabel(entry.group, mark.command);
        const EntryCommand *command = slot ? entry.command(*slot) : nullptr;
        // A log that did not keep the bytes sent says nothing about them.
        const bool stale = command == nullptr
            || (!mark.hex.isEmpty() && commandBytes(mark.hex) != commandBytes(command->hex));
        if (stale) {
            CheckFinding &found = finding(CheckFinding::Kind::StaleMark);
            found.slot = mark.command;
            found.hex = mark.hex;
            found.date = mark.date;
        }
    }
}

} // namespace

std::vector<CheckFinding> checkEntries(
    const LibraryContent &content, const std::vector<std::filesystem::path> &files)
{
    std::vector<CheckFinding> findings;
    // `files` may be shorter than the entries or empty (a single file); an entry without a file
    // gets an empty path.
    const auto fileOf = [&](std::size_t i) { return i < files.size() ? files[i] : std::filesystem::path(); };
    // Entries of one group and model that send the same bytes from the same
    // slots: one is a copy of the other.
    QHash<QString, std::size_t> firstWith;
    // firstWith maps each group, model and bytes key to the index of the first entry that held it.
    for (std::size_t i = 0; i < content.entries.size(); ++i) {
        const DeviceEntry &entry = content.entries[i];
        checkEntry(entry, fileOf(i), findings);
        // An entry without commands is never taken for a copy.
        if (entry.commands.empty())
            continue;
        // One "label=hex;" part per command, in the entry's command order, so only entries with
        // the same commands in the same order give the same text.
        QString bytes;
        for (const EntryCommand &command : entry.commands)
            bytes += slotKey(*command.slot) + QLatin1Char('=') + hexOf(commandBytes(command.hex))
                + QLatin1Char(';');
        QStringList seen;
        for (const QString &model : entry.models) {
            const QString key = QString::number(int(entry.group)) + QLatin1Char('|') + modelKey(model)
                + QLatin1Char('|') + bytes;
            // `seen` keeps a model that is written twice in one entry from matching the entry
            // itself; a model with no letters or digits is skipped.
            if (modelKey(model).isEmpty() || seen.contains(key))
                continue;
            seen << key;
            const auto first = firstWith.constFind(key);
            if (first == firstWith.cend()) {
                firstWith.insert(key, i);
                continue;
            }
            CheckFinding found;
            found.kind = CheckFinding::Kind::SameBytes;
            found.file = fileOf(i);
            found.entryId = entry.id;
            found.otherId = content.entries[*first].id;
            found.model = model;
            findings.push_back(std::move(found));
            // One SameBytes finding per entry: the loop stops at the first model that matches.
            break;
        }
    }
    return findings;
}

std::vector<CheckFinding> checkLibrary(const std::filesystem::path &place)
{
    std::vector<CheckFinding> findings;
    LibraryContent content;
    std::vector<std::filesystem::path> files;
    if (isLibraryFolder(place)) {
        LibraryFolder folder = readLibraryFolder(place);
        // Each fault becomes a finding of the default kind, Unreadable, with its file; the content
        // that did read is still checked below.
        for (LibraryError &fault : folder.faults) {
            CheckFinding found;
            found.file = fault.inFile;
            found.error = std::move(fault);
            findings.push_back(std::move(found));
        }
        content = std::move(folder.content);
        // folder.fileOf gives each entry's index into folder.files, so `files` runs in step with
        // content.entries.
        for (std::size_t index : folder.fileOf)
            files.push_back(folder.files[index]);
    } else {
        // A single file: `files` stays empty, so every entry finding has an empty file.
        auto read = readLibraryFile(place);
        // No library file yet: nothing to reject.
        if (!read && read.reason().kind == LibraryError::Kind::Unreadable
            && read.reason().file.kind == FileError::Kind::Missing)
            return findings;
        // Any other read failure gives one finding and no entry checks, since no content was read.
        if (!read) {
            CheckFinding found;
            found.error = read.reason();
            findings.push_back(std::move(found));
            return findings;
        }
        content = std::move(read).value();
    }
    std::vector<CheckFinding> more = checkEntries(content, files);
    findings.insert(
        findings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return findings;
}

} // namespace velmora
