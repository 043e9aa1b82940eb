/*
 * Turns the journal's enumerations and figures into the Chinese words that the record table and
 * the session log show: names of operations, results and line directions, the record's column
 * headings, and the notes written when a port opens and when an operation starts or ends.
 * operationName and recordResultText feed the start and end notes, so a word changed there changes
 * the record and the log alike. logKeptHeading writes the lines that head a log cut back to its
 * bound, each ending in CRLF.
 */
#include "config/journal_words.h"

namespace velmora {

QString operationName(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Write: return QStringLiteral("写入数据");
    case OperationKind::Erase: return QStringLiteral("擦除数据");
    case OperationKind::Interval: return QStringLiteral("数据间隔");
    case OperationKind::Rates: return QStringLiteral("波特率设置");
    }
    // Reached only when kind holds none of the listed enumerators; the name is then empty.
    return {};
}

QString recordResultText(RecordResult result)
{
    switch (result) {
    case RecordResult::Completed: return QStringLiteral("完成");
    case RecordResult::NotDelivered: return QStringLiteral("未送达");
    case RecordResult::Interrupted: return QStringLiteral("中断");
    case RecordResult::InterruptedApplied: return QStringLiteral("中断（已生效）");
    }
    return {};
}

QStringList recordColumnNames()
{
    return { QStringLiteral("时间"), QStringLiteral("程序"), QStringLiteral("操作"), QStringLiteral("端口"),
        QStringLiteral("设备"), QStringLiteral("配置文件"), QStringLiteral("指令表SHA-256"),
        QStringLiteral("发送指令数"), QStringLiteral("结果"), QStringLiteral("用时(ms)") };
}

QString logDirectionText(LineLog::Direction direction)
{
    switch (direction) {
    case LineLog::Direction::Sent: return QStringLiteral("发送");
    case LineLog::Direction::NotSent: return QStringLiteral("未发出");
    case LineLog::Direction::Received: return QStringLiteral("收到");
    case LineLog::Direction::ReceivedOn: return QStringLiteral("续收");
    }
    return {};
}

QString logPortLabel(int portNumber)
{
    return QStringLiteral("端口 %1").arg(portNumber);
}

QString logDeviceAside(const QString &device)
{
    return QStringLiteral("(%1) ").arg(device);
}

QString logOpenedNote(const QString &aside, int baudRate)
{
    // Both at once: a "%1" in a device's name stays as it is.
    return QStringLiteral("%1打开，%2 波特").arg(aside, QString::number(baudRate));
}

QString logOperationStartNote(const QString &aside, OperationKind kind, const QString &configurationFile)
{
    QString text = aside + operationName(kind) + QStringLiteral(" 开始");
    // Only a write names its configuration file, and only when one was given; every other
    // operation starts with its name alone.
    if (kind == OperationKind::Write && !configurationFile.isEmpty())
        text += QStringLiteral("，配置文件 %1").arg(configurationFile);
    return text;
}

QString logOperationEndNote(OperationKind kind, RecordResult result, qint64 durationMs)
{
    return QStringLiteral("%1 %2，用时 %3 ms")
        .arg(operationName(kind), recordResultText(result), QString::number(durationMs));
}

QString logKeptHeading(const KeptLogSpan &span)
{
    constexpr qint64 kMegabyte = qint64(1024) * 1024;
    // A bound of whole megabytes shows in MB and any other bound in bytes: 2097152 shows as 2 MB,
    // while 2000000 shows as a count of bytes.
    const QString bound = span.bound % kMegabyte == 0 ? QStringLiteral("%1 MB").arg(span.bound / kMegabyte)
                                                      : QStringLiteral("%1 字节").arg(span.bound);
    // When every dropped line was a reply, one phrase says so instead of repeating the count.
    const QString which = span.droppedReplyLines == span.droppedLines
        ? QStringLiteral("均为收到的数据")
        : QStringLiteral("其中收到的数据 %1 行").arg(span.droppedReplyLines);
    QString text
        = QStringLiteral("# 会话记录只保留最近的 %1：已舍去较早的 %2 行（共 %3 字节，%4），写于 %5 至 %6\r\n")
              .arg(bound, QString::number(span.droppedLines), QString::number(span.droppedBytes), which,
                  timeWithOffset(span.droppedFrom), timeWithOffset(span.droppedTo));
    // The kept span's line is written only when its start time is valid, and the start of the
    // replies is added only when that time is valid too.
    if (span.keptFrom.isValid()) {
        text += QStringLiteral("# 本记录涵盖 %1 至 %2")
                    .arg(timeWithOffset(span.keptFrom), timeWithOffset(span.keptTo));
        if (span.repliesFrom.isValid())
            text += QStringLiteral("；收到的数据自 %1 起").arg(timeWithOffset(span.repliesFrom));
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace velmora
