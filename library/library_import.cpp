/*
 * Compares two entries member by member, turns a file's entries into an import plan against a
 * library, and builds the library change that applies the confirmed part of that plan. planImport
 * sorts each incoming entry into a kind with the help of compareEntries and mergedLog.
 * importChange keeps each accepted entry together with the entry it was planned against, and
 * checks both again inside the returned change, so the plan has to come from the library as it was
 * read before the save. A replaced entry's log is merged rather than overwritten, and every
 * present mark is kept. chooseEntries and writeLibraryFile serve export.
 */
#include "library/library_import.h"

#include "model/command_notation_text.h"
#include "model/command_text.h"
#include "model/gbk_text.h"

#include <algorithm>

namespace velmora {

namespace {

// Lists are compared and shown as one text; an empty list gives an empty text.
QString joined(const QStringList &texts)
{
    return texts.join(QStringLiteral("; "));
}

// Each source is its title, with its address after a space when it has one, so a change to either
// one changes the text.
QString sourcesText(const std::vector<EntrySource> &sources)
{
    QStringList texts;
    for (const EntrySource &source : sources)
        texts << (source.address.isEmpty() ? source.title : source.title + QLatin1Char(' ') + source.address);
    return joined(texts);
}

// stopBitHalves counts half bits: 2 gives "1", 4 gives "2" and 3 is spelled "1.5"; the result
// reads "baud data parity stop".
QString lineText(const LineSettings &line)
{
    const QString stop
        = line.stopBitHalves == 3 ? QStringLiteral("1.5") : QString::number(line.stopBitHalves / 2);
    return QStringLiteral("%1 %2 %3 %4").arg(line.baud).arg(line.dataBits).arg(parityWord(line.parity), stop);
}

// Commands compare by their bytes and words; spacing of the hex is no change.
bool sameCommand(const EntryCommand &a, const EntryCommand &b)
{
    // Everything apart from the hex must match exactly, including the unknown members.
    return stripSpaces(a.hex.toStdString()) == stripSpaces(b.hex.toStdString()) && a.notation == b.notation
        && a.source == b.source && a.note == b.note && a.unknown == b.unknown;
}

} // namespace

// Both vectors are appended to and never cleared, so callers pass empty ones.
void compareEntries(const DeviceEntry &before, const DeviceEntry &after, std::vector<CommandChange> &commands,
    std::vector<FieldChange> &fields)
{
    // Slots are walked in table order, so changes come out in slot order. Only slots of a group
    // that neither entry has are skipped, so a group change reports the commands of both groups.
    for (const CommandSlot &slot : SlotTable::all()) {
        if (slot.group != before.group && slot.group != after.group)
            continue;
        const EntryCommand *old = before.command(slot);
        const EntryCommand *now = after.command(slot);
        // When neither side has the slot, nothing is reported; the last branch runs only when both
        // sides have a command.
        if (old == nullptr && now != nullptr)
            commands.push_back({ CommandChange::Kind::Added, &slot, {}, *now });
        else if (old != nullptr && now == nullptr)
            commands.push_back({ CommandChange::Kind::Removed, &slot, *old, {} });
        else if (old != nullptr && !sameCommand(*old, *now))
            commands.push_back({ CommandChange::Kind::Changed, &slot, *old, *now });
    }
    // Each member is compared as text; for example, revision 3 against 4 gives ("revision", "3",
    // "4").
    const auto field = [&fields](const char *name, const QString &a, const QString &b) {
        if (a != b)
            fields.push_back({ QLatin1String(name), a, b });
    };
    field("revision", QString::number(before.revision), QString::number(after.revision));
    field("date", before.date, after.date);
    field("author", before.author, after.author);
    field("group", groupCaption(before.group), groupCaption(after.group));
    field("maker", before.maker, after.maker);
    field("models", joined(before.models), joined(after.models));
    field("protocol", before.protocol, after.protocol);
    if (!(before.line == after.line))
        fields.push_back({ QStringLiteral("line"), lineText(before.line), lineText(after.line) });
    field("sources", sourcesText(before.sources), sourcesText(after.sources));
    field("notes", joined(before.notes), joined(after.notes));
    // Keys from both sides are deduplicated and sorted, so the report order is stable. A key
    // missing on one side is read there as an undefined value and compared as text.
    QStringList keys = before.unknown.keys() + after.unknown.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString &key : keys) {
        const QString a = jsonText(before.unknown.value(key));
        const QString b = jsonText(after.unknown.value(key));
        if (a != b)
            fields.push_back({ key, a, b });
    }
}

// The present order is kept, then the incoming marks that present lacks are appended in incoming
// order; present [A, B] with incoming [B, C] gives [A, B, C].
std::vector<VerificationMark> mergedLog(
    const std::vector<VerificationMark> &present, const std::vector<VerificationMark> &incoming)
{
    std::vector<VerificationMark> log = present;
    for (const VerificationMark &mark : incoming) {
        if (std::find(present.begin(), present.end(), mark) == present.end())
            log.push_back(mark);
    }
    return log;
}

// The library is only read; there is one step per incoming entry, in the file's order.
std::vector<ImportStep> planImport(const LibraryContent &library, const LibraryContent &incoming)
{
    std::vector<ImportStep> plan;
    for (const DeviceEntry &entry : incoming.entries) {
        ImportStep step;
        step.incoming = entry;
        const DeviceEntry *present = library.find(entry.id);
        if (present == nullptr) {
            step.kind = ImportStep::Kind::New;
            // For an entry the library lacks, every incoming mark counts as new.
            step.newMarks = int(entry.log.size());
            plan.push_back(std::move(step));
            continue;
        }
        step.present = *present;
        // Incoming marks that the present log lacks: present [A, B] and incoming [B, C] merge to
        // 3, minus 2, which is 1.
        step.newMarks = int(mergedLog(present->log, entry.log).size() - present->log.size());
        if (*present == entry) {
            step.kind = ImportStep::Kind::Identical;
        } else {
            // With present revision 5: incoming revision 4 is Older; revision 6 based on 4 is
            // Conflict; revision 6 (or 5) based on 5 is Differs. Older is tested first, so a lower
            // revision is never a Conflict.
            step.kind = entry.revision < present->revision ? ImportStep::Kind::Older
                : entry.basedOn() < present->revision      ? ImportStep::Kind::Conflict
                                                           : ImportStep::Kind::Differs;
            compareEntries(*present, entry, step.commands, step.fields);
            // A log that differs only in order or by marks the present one
            // has already is no change of its own.
            const bool logOnly = step.commands.empty() && step.fields.empty() && step.newMarks == 0
                && mergedLog(entry.log, present->log).size() == entry.log.size();
            // The size check holds only when the incoming log already has every present mark. An
            // Older step keeps its kind even then, and the unknown objects must also be equal.
            if (logOnly && step.kind != ImportStep::Kind::Older && present->unknown == entry.unknown)
                step.kind = ImportStep::Kind::Identical;
        }
        plan.push_back(std::move(step));
    }
    return plan;
}

// Only New steps, and Differs steps whose id is confirmed, are accepted; Identical, Older and
// Conflict steps never change the library here.
LibraryChange importChange(const std::vector<ImportStep> &plan, const QStringList &confirmed)
{
    // Each accepted entry with the entry it replaces as planned (none: new).
    std::vector<std::pair<DeviceEntry, std::optional<DeviceEntry>>> accepted;
    for (const ImportStep &step : plan) {
        if (step.kind == ImportStep::Kind::New)
            accepted.emplace_back(step.incoming, std::nullopt);
        else if (step.kind == ImportStep::Kind::Differs && confirmed.contains(step.incoming.id))
            accepted.emplace_back(step.incoming, step.present);
    }
    // The change owns its list, so it can run after the plan is gone.
    return [accepted = std::move(accepted)](LibraryContent &content) -> std::optional<LibrarySaveError> {
        // All checked before anything changes: a refusal leaves the whole.
        for (const auto &[entry, planned] : accepted) {
            const DeviceEntry *present = content.find(entry.id);
            // A new entry is as planned only if its id is still absent. A replacement is as
            // planned only if the entry there still equals the planned one apart from its log, so
            // marks added meanwhile do not refuse the import.
            const bool asPlanned
                = present == nullptr ? !planned : planned && sameApartFromLog(*present, *planned);
            if (!asPlanned) {
                // Another program's save or import meanwhile: replacing it
                // would lose a revision the installer never saw.
                LibrarySaveError error;
                error.kind = LibrarySaveError::Kind::Changed;
                error.entryId = entry.id;
                // Revision 0 when no entry holds the id any longer.
                error.revision = present ? present->revision : 0;
                if (present)
                    error.theirs = *present;
                return error;
            }
        }
        for (const auto &accept : accepted) {
            const DeviceEntry &entry = accept.first;
            // This runs only after every check has passed, so a refusal has already returned
            // before any entry changes.
            const auto present = std::find_if(content.entries.begin(), content.entries.end(),
                [&](const DeviceEntry &e) { return e.id == entry.id; });
            if (present == content.entries.end()) {
                content.entries.push_back(entry);
            } else {
                // The log is merged before the assignment overwrites it, with the present marks
                // first.
                std::vector<VerificationMark> log = mergedLog(present->log, entry.log);
                *present = entry;
                present->log = std::move(log);
            }
        }
        return std::nullopt;
    };
}

// Libraries are searched in the given order, so an earlier library's entry wins. An id asked for
// twice is added once; an id found nowhere is added to missing each time it is asked for.
LibraryContent chooseEntries(
    const std::vector<const LibraryContent *> &libraries, const QStringList &ids, QStringList &missing)
{
    LibraryContent chosen;
    for (const QString &id : ids) {
        const DeviceEntry *found = nullptr;
        for (const LibraryContent *library : libraries) {
            if ((found = library->find(id)) != nullptr)
                break;
        }
        if (found == nullptr)
            missing << id;
        else if (chosen.find(id) == nullptr)
            chosen.entries.push_back(*found);
    }
    return chosen;
}

Result<void, FileError> writeLibraryFile(const std::filesystem::path &file, const LibraryContent &content)
{
    // An export over a link (a shared copy) changes the file it leads to.
    const std::optional<std::filesystem::path> target = linkTarget(file);
    // When linkTarget yields no path, the export fails as LinkLoop and nothing is written.
    if (!target)
        return failure(FileError { FileError::Kind::LinkLoop, {} });
    // The whole content is serialized, then written to the link's target, so the link itself
    // remains.
    const QByteArray bytes = writeLibrary(content);
    return replaceFileContent(*target, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace velmora
