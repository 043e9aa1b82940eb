/*
 * Turns a library entry into changes to the command boxes and writes them into the profile file,
 * and builds new entries or revisions from the boxes' current texts. planApply compares the
 * entry's commands with the boxes' texts while ignoring spaces; writeApplyPlan then checks each
 * changed slot's value in the file against the `before` of the plan under a lock file and writes
 * all changes in one call. capture reads the boxes of one group into an entry; entryFromGroup
 * gives that entry a new id, and revisionFromGroup carries over the present entry's id, log,
 * sources and unchanged commands.
 */
#include "library/library_apply.h"

#include "config/file_locations.h"
#include "config/profile.h"
#include "model/command_notation.h"
#include "model/command_text.h"
#include "model/device_ports.h"
#include "model/gbk_text.h"

#include <QLockFile>
#include <QUuid>

#include <algorithm>

namespace velmora {

namespace {

// Letters and digits of ASCII, lower case, runs of anything else as one dash.
QString slug(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // Only ASCII letters and digits are kept, so Chinese text becomes dashes. Example: "Acme
        // Pro-X 7" gives "acme-pro-x-7", because a dash is added only after text and only when one
        // is not already last.
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            out += c.toLower();
        else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

} // namespace

std::optional<int> rateIndexOf(int baud)
{
    for (std::size_t i = 0; i < kPortRateNames.size(); ++i) {
        // The index into kPortRateNames, matched by the number each name reads as.
        if (QByteArray(kPortRateNames[i]).toInt() == baud)
            return int(i);
    }
    return std::nullopt;
}

std::vector<LineWarning> lineWarnings(const LineSettings &line)
{
    std::vector<LineWarning> warnings;
    // Warnings come out in the order parity, data bits, stop bits, baud; a stopBitHalves of 2
    // means one stop bit.
    if (line.parity != Parity::None)
        warnings.push_back(LineWarning::Parity);
    if (line.dataBits != 8)
        warnings.push_back(LineWarning::DataBits);
    if (line.stopBitHalves != 2)
        warnings.push_back(LineWarning::StopBits);
    if (!rateIndexOf(line.baud))
        warnings.push_back(LineWarning::Baud);
    return warnings;
}

ApplyPlan planApply(const DeviceEntry &entry, const SlotTexts &current)
{
    ApplyPlan plan;
    plan.texts = current;
    for (const EntryCommand &command : entry.commands) {
        const std::string after = toGbkString(command.hex);
        const std::string &before = current[*command.slot];
        // "01 02" and "0102" count as equal, so only spacing never makes a change.
        if (stripSpaces(before) == stripSpaces(after))
            continue;
        SlotChange change { command.slot, before, after };
        plan.texts[*command.slot] = after;
        // A change into an empty box is not an overwrite.
        if (!before.empty())
            plan.overwrites.push_back(change);
        plan.changes.push_back(std::move(change));
    }
    const auto byTable
        = [](const SlotChange &a, const SlotChange &b) { return slotIndex(*a.slot) < slotIndex(*b.slot); };
    std::sort(plan.changes.begin(), plan.changes.end(), byTable);
    std::sort(plan.overwrites.begin(), plan.overwrites.end(), byTable);
    plan.rateIndex = rateIndexOf(entry.line.baud);
    plan.warnings = lineWarnings(entry.line);
    return plan;
}

Result<void, ApplyWriteError> writeApplyPlan(
    const std::filesystem::path &file, const ApplyPlan &plan, int waitMs)
{
    const auto failed = [](ApplyWriteError::Kind kind, FileError error = {}) {
        return failure(ApplyWriteError { kind, nullptr, {}, error });
    };
    // With nothing to change the file is neither locked nor read.
    if (plan.changes.empty())
        return {};
    const std::optional<std::filesystem::path> target = linkTarget(file);
    if (!target)
        return failed(ApplyWriteError::Kind::WriteFailed, FileError { FileError::Kind::LinkLoop, {} });
    std::filesystem::path lockFile = *target;
    lockFile += ".lock";
    // The lock sits beside the resolved target, so writers that reach the file through different
    // links share the same lock.
    QLockFile lock(textOfPath(lockFile));
    // A folder that refuses new files still has its file saved in place
    // (see replaceFileContent): the comparison below then goes without
    // the lock.
    if (!lock.tryLock(waitMs) && lock.error() == QLockFile::LockFailedError)
        return failed(ApplyWriteError::Kind::Locked);
    auto read = readWholeFile(*target);
    // A missing file reads as empty content, and the check of `before` below is then made against
    // that.
    if (!read && read.reason().kind != FileError::Kind::Missing)
        return failed(ApplyWriteError::Kind::WriteFailed, read.reason());
    const std::string content = read ? std::move(read).value() : std::string();
    for (const SlotChange &change : plan.changes) {
        std::string now = findProfileValue(content, change.slot->section(), change.slot->key);
        // Exact comparison with the text the plan saw: if one slot was edited in the file since
        // planning, nothing is written and the error reports that slot and its present value.
        if (now != change.before)
            return failure(
                ApplyWriteError { ApplyWriteError::Kind::SlotChanged, change.slot, std::move(now), {} });
    }
    std::vector<ProfileWrite> writes;
    for (const SlotChange &change : plan.changes)
        writes.push_back({ change.slot->section(), change.slot->key, change.after });
    // All changes go in one write; the QLockFile is released when it goes out of scope on every
    // return.
    if (auto written = writeProfileValues(*target, writes); !written)
        return failed(ApplyWriteError::Kind::WriteFailed, written.reason());
    return {};
}

QString newEntryId(const QString &maker, const QString &model)
{
    QString id = slug(maker + QLatin1Char(' ') + model);
    // Id128 gives 32 hex digits without braces or dashes; the first 8 keep ids short. Maker "Acme"
    // and model "PX-7" give "acme-px-7-" followed by those 8 digits; an empty slug gives the
    // digits alone.
    const QString random = QUuid::createUuid().toString(QUuid::Id128).left(8);
    return id.isEmpty() ? random : id + QLatin1Char('-') + random;
}

namespace {

GroupCapture capture(const SlotTexts &texts, DeviceGroup group, const EntryIdentity &identity)
{
    GroupCapture result;
    DeviceEntry &entry = result.entry;
    entry.group = group;
    entry.maker = identity.maker;
    entry.models = identity.models;
    entry.protocol = identity.protocol;
    entry.author = identity.author;
    entry.date = identity.date;
    entry.notes = identity.notes;
    entry.line = identity.line;
    for (const CommandSlot &slot : SlotTable::all()) {
        // Boxes of other groups and empty boxes are left out entirely; only boxes that hold only
        // spaces or illegal text land in `skipped`.
        if (slot.group != group || texts[slot].empty())
            continue;
        const std::string stripped = stripSpaces(texts[slot]);
        if (stripped.empty() || checkCommandText(stripped) != CommandTextVerdict::Legal) {
            result.skipped.push_back(&slot);
            continue;
        }
        // Stored as pairs, the form a box shows after the command helper.
        const std::vector<std::uint8_t> bytes = hexTextToBytes(stripped);
        // Odd-length digit strings cannot form pairs and are stored stripped as they are. The id
        // and revision are left for the callers to set.
        entry.commands.push_back(
            { &slot, QString::fromStdString(stripped.size() % 2 == 0 ? formatHexText(bytes) : stripped), {},
                {}, {}, {} });
    }
    return result;
}

} // namespace

GroupCapture entryFromGroup(const SlotTexts &texts, DeviceGroup group, const EntryIdentity &identity)
{
    GroupCapture result = capture(texts, group, identity);
    // value(0) yields an empty model when the list is empty.
    result.entry.id = newEntryId(identity.maker, identity.models.value(0));
    result.entry.revision = 1;
    return result;
}

GroupCapture revisionFromGroup(
    const SlotTexts &texts, const DeviceEntry &present, const EntryIdentity &identity)
{
    GroupCapture result = capture(texts, present.group, identity);
    DeviceEntry &entry = result.entry;
    entry.id = present.id;
    // base stays unset, so basedOn() gives revision - 1, which is the present revision.
    entry.revision = present.revision + 1;
    entry.log = present.log;
    entry.unknown = present.unknown;
    entry.sources = present.sources;
    // The manual's writing and the source stay with a command whose bytes
    // did not change.
    for (EntryCommand &command : entry.commands) {
        const EntryCommand *old = present.command(*command.slot);
        // A command whose bytes match the old one takes the old command whole, including notation,
        // source, note and unknown keys, but keeps the new hex spacing; commands no longer in the
        // boxes are dropped.
        if (old != nullptr && stripSpaces(old->hex.toStdString()) == stripSpaces(command.hex.toStdString())) {
            const QString hex = command.hex;
            command = *old;
            command.hex = hex;
        }
    }
    return result;
}

} // namespace velmora
