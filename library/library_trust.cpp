#include "library/library_trust.h"

#include "library/model_names.h"

#include "model/command_text.h"

#include <algorithm>
#include <optional>
#include <string>

namespace velmora {

namespace {

// Dates compare as texts: ISO 8601 dates and times with the same offset
// sort as they read; the log's own order decides between equal ones.
QString later(const QString &a, const QString &b)
{
    return b > a ? b : a;
}

} // namespace

Trust commandTrust(const DeviceEntry &entry, const CommandSlot &slot)
{
    const QString key = slotKey(slot);
    const EntryCommand *command = entry.command(slot);
    // The command's bytes are made only for a mark that names bytes: the
    // list shows the trust of every entry, most of them never marked.
    std::optional<std::string> bytes;
    Trust trust;
    for (const VerificationMark &mark : entry.log) {
        if (mark.command != key)
            continue;
        if (!mark.hex.isEmpty()) {
            if (!bytes)
                bytes = command == nullptr ? std::string() : stripSpaces(command->hex.toStdString());
            if (stripSpaces(mark.hex.toStdString()) != *bytes)
                continue;
        }
        if (mark.result == MarkResult::Works)
            ++trust.works;
        trust.level = mark.result == MarkResult::Works ? Trust::Level::Verified : Trust::Level::Failed;
        trust.lastDate = mark.date;
    }
    return trust;
}

Trust entryTrust(const DeviceEntry &entry)
{
    Trust trust;
    bool failed = false;
    QString failedDate;
    for (const EntryCommand &command : entry.commands) {
        const Trust one = commandTrust(entry, *command.slot);
        trust.works += one.works;
        if (one.level == Trust::Level::Failed) {
            failed = true;
            failedDate = later(failedDate, one.lastDate);
        } else if (one.level == Trust::Level::Verified) {
            trust.level = Trust::Level::Verified;
            trust.lastDate = later(trust.lastDate, one.lastDate);
        }
    }
    if (failed) {
        trust.level = Trust::Level::Failed;
        trust.lastDate = failedDate;
    }
    return trust;
}

DeviceEntry withProvenCommand(
    const DeviceEntry &present, const CommandSlot &slot, const QString &hex, const QString &date)
{
    DeviceEntry next = present;
    ++next.revision;
    next.date = date;
    const auto found = std::find_if(next.commands.begin(), next.commands.end(),
        [&](const EntryCommand &command) { return command.slot == &slot; });
    if (found == next.commands.end()) {
        EntryCommand command;
        command.slot = &slot;
        command.hex = hex;
        next.commands.push_back(std::move(command));
        sortCommands(next.commands);
        return next;
    }
    next.notes << QStringLiteral("%1：%2 由 %3 改为试发验证的 %4（第 %5 版）")
                      .arg(date, slotKey(slot), found->hex, hex)
                      .arg(next.revision);
    found->hex = hex;
    // The manual's writing was of the old bytes.
    found->notation.clear();
    return next;
}

bool hasModel(const DeviceEntry &entry, const QString &model)
{
    return std::any_of(entry.models.begin(), entry.models.end(),
        [&](const QString &present) { return modelCovers(present, model); });
}

void addMark(DeviceEntry &entry, VerificationMark mark)
{
    entry.log.push_back(std::move(mark));
}

} // namespace velmora
