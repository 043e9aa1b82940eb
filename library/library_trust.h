#pragma once

// How far a command or an entry can be trusted, derived from the entry's
// verification log alone: an entry never claims it.

#include "library/device_entry.h"

#include <QString>

namespace velmora {

struct Trust {
    enum class Level {
        Reference, // 参考: from a document, never proven
        Verified, // 已验证 N 次: the last mark said it works
        Failed, // 无效: the last mark said it does not
    };
    Level level = Level::Reference;
    int works = 0; // marks that said 有效
    QString lastDate; // of the last mark that counts; empty for Reference

    bool operator==(const Trust &) const = default;
};

// A command's trust from the marks for its slot. A mark that names the
// bytes it sent counts only while the command still holds those bytes: a
// new revision's changed command is not proven by the old one's marks.
Trust commandTrust(const DeviceEntry &entry, const CommandSlot &slot);

// An entry's: 无效 when the last mark of any of its commands said so and
// that command has not been proven since; otherwise 已验证 when any of
// its commands is, with all 有效 marks counted and the latest date;
// otherwise 参考.
Trust entryTrust(const DeviceEntry &entry);

// The next revision of `present` whose command for `slot` holds `hex`, the
// bytes a test send proved where the entry held others. The entry's notes
// say which bytes were replaced, and the marks stay: each names the bytes
// it proved, so the old bytes' marks no longer count for the command.
DeviceEntry withProvenCommand(
    const DeviceEntry &present, const CommandSlot &slot, const QString &hex, const QString &date);

// Whether `model` is one of the entry's models as a label writes it:
// letters' case, spaces and hyphens aside.
bool hasModel(const DeviceEntry &entry, const QString &model);

// Appends a mark to the entry's log, whose order is the order of marking.
void addMark(DeviceEntry &entry, VerificationMark mark);

} // namespace velmora
