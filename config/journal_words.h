#pragma once

// The fixed words of the operation record (记录.csv) and of the line log.
// They are file content, not the screen's texts: spreadsheets, scripts and
// comparisons of old records with new ones read them, so they stay byte for
// byte as they are and never follow the window's or the command line's
// words (texts/), even where the two say the same today.

#include "config/line_log.h"
#include "config/operation_record.h"
#include "model/operation_kind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

// The record's operation column and the log's notes: "写入数据", "擦除数据",
// "数据间隔", "波特率设置" (the buttons' captions when the record began).
QString operationName(OperationKind kind);

// The record's result column: "完成", "未送达", "中断", "中断（已生效）".
QString recordResultText(RecordResult result);

// The record's header line, column by column.
QStringList recordColumnNames();

// A log line's direction: "发送", "未发出", "收到", "续收".
QString logDirectionText(LineLog::Direction direction);

// A numbered port as the log's lines name it: "端口 3".
QString logPortLabel(int portNumber);

// The device after a numbered port's label in a note: "(/dev/ttyUSB0) ".
QString logDeviceAside(const QString &device);

// The notes of the log; `aside` is logDeviceAside's text, or empty where the
// label is the device already.
//   "(/dev/ttyUSB0) 打开，9600 波特"
QString logOpenedNote(const QString &aside, int baudRate);
//   "(/dev/ttyUSB0) 写入数据 开始，配置文件 /home/a/客厅.mbqdx" (the file
//   for a write that has one)
QString logOperationStartNote(const QString &aside, OperationKind kind, const QString &configurationFile);
//   "写入数据 完成，用时 20345 ms"
QString logOperationEndNote(OperationKind kind, RecordResult result, qint64 durationMs);

// What a kept log (config/kept_log.h) dropped and what it still holds.
struct KeptLogSpan {
    qint64 bound = 0; // bytes
    qint64 droppedLines = 0;
    qint64 droppedBytes = 0;
    qint64 droppedReplyLines = 0; // of the dropped lines, replies (收到, 续收)
    QDateTime droppedFrom, droppedTo; // when the dropped lines were written
    QDateTime keptFrom, keptTo; // ... and the kept ones (invalid: none kept)
    QDateTime repliesFrom; // the first kept reply, where frames and notes reach back further
};

// The heading a saved kept log starts with, each line "# …" with its CR LF:
//   "# 会话记录只保留最近的 32 MB：已舍去较早的 120345 行（共 52428800 字节，
//    均为收到的数据），写于 2026-12-13T01:07:10.805+00:00 至 …"
//   "# 本记录涵盖 2026-12-13T01:09:11.002+00:00 至 …；收到的数据自 … 起"
QString logKeptHeading(const KeptLogSpan &span);

} // namespace velmora
