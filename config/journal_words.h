#pragma once

// The fixed words of the operation record (记录.csv) and of the line log.
// They are file content, not the screen's texts: spreadsheets, scripts and
// comparisons of old records with new ones read them, so they stay byte for
// byte as they are and never follow the window's or the command line's
// words (texts/), even where the two say the same today.

#include "config/line_log.h"
#include "config/operation_record.h"
#include "model/operation_kind.h"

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

} // namespace velmora
