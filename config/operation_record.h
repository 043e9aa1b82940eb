#pragma once

// The record of controller operations, 记录.csv in the settings folder: one
// line per operation that reached the line (completed, failed on the line
// or interrupted), from the window or the command line, so that a bench of
// controllers can be shown, line by line, to have received its table.
//
// The file is UTF-8 with a byte-order mark (a spreadsheet on Windows then
// reads it as UTF-8) and a header line; values are separated by commas and
// quoted where they hold a comma, a quote or a line break. Each line is
// appended in one write, so several programs may record at once. Its fixed
// words (header, operations, results) are in journal_words.h.

#include "config/file_replace.h"
#include "model/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velmora {

enum class RecordResult {
    Completed, // 完成: every frame went out
    NotDelivered, // 未送达: the port did not open or the line failed
    Interrupted, // 中断: stopped on request (closing window, Ctrl+C) before the controller applied it
    InterruptedApplied, // 中断（已生效）: stopped on request after the controller had applied it
};

struct RecordEntry {
    QDateTime started; // when the operation began on the line; written as local time with its offset
    QString program; // "velmora" or "velmora-cli"
    QString operation; // the button's caption: "写入数据", "擦除数据", "数据间隔", "波特率设置"
    int portNumber = 0; // 0: none (a device named directly)
    QString device; // the device the port reached; empty when none was found
    QString configurationFile; // write: the file the table came from
    QString tableHash; // write: SHA-256 of the table as sent, hex; empty otherwise
    int slotsSent = 0; // slot frames the line took
    RecordResult result = RecordResult::Completed;
    qint64 durationMs = 0;
};

// The local time with its offset from UTC, to the millisecond:
// 2026-03-14T09:26:53.589+08:00.
QString timeWithOffset(const QDateTime &time);

// "记录.csv"
QString recordFileName();

// The byte-order mark and the header line that a new record starts with.
QByteArray recordHead();

// One line of the record, CR LF at its end.
QByteArray recordLine(const RecordEntry &entry);

// Appends the entry's line to the record at `file`, creating it with its
// head when missing (the folder must exist).
Result<void, FileError> appendRecord(const QString &file, const RecordEntry &entry);

} // namespace velmora
