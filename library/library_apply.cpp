#include "library/library_apply.h"

#include "model/command_notation.h"
#include "model/command_text.h"
#include "model/device_ports.h"
#include "model/gbk_text.h"

#include <QUuid>

#include <algorithm>

namespace velmora {

namespace {

// Letters and digits of ASCII, lower case, runs of anything else as one dash.
QString slug(const QString &text)
{
    QString out;
    for (QChar c : text) {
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
        if (QByteArray(kPortRateNames[i]).toInt() == baud)
            return int(i);
    }
    return std::nullopt;
}

std::vector<LineWarning> lineWarnings(const LineSettings &line)
{
    std::vector<LineWarning> warnings;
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
        if (stripSpaces(before) == stripSpaces(after))
            continue;
        SlotChange change { command.slot, before, after };
        plan.texts[*command.slot] = after;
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

QString newEntryId(const QString &maker, const QString &model)
{
    QString id = slug(maker + QLatin1Char(' ') + model);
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
        if (slot.group != group || texts[slot].empty())
            continue;
        const std::string stripped = stripSpaces(texts[slot]);
        if (stripped.empty() || checkCommandText(stripped) != CommandTextVerdict::Legal) {
            result.skipped.push_back(&slot);
            continue;
        }
        // Stored as pairs, the form a box shows after the command helper.
        const std::vector<std::uint8_t> bytes = hexTextToBytes(stripped);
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
    entry.revision = present.revision + 1;
    entry.log = present.log;
    entry.unknown = present.unknown;
    entry.sources = present.sources;
    // The manual's writing and the source stay with a command whose bytes
    // did not change.
    for (EntryCommand &command : entry.commands) {
        const EntryCommand *old = present.command(*command.slot);
        if (old != nullptr && stripSpaces(old->hex.toStdString()) == stripSpaces(command.hex.toStdString())) {
            const QString hex = command.hex;
            command = *old;
            command.hex = hex;
        }
    }
    return result;
}

} // namespace velmora
