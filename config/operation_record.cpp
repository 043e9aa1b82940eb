/*
 * Builds the operation record's lines as CSV and appends them. timeWithOffset formats the start
 * time, and recordLine fills the columns in the order recordColumnNames gives. appendRecord then
 * passes the header and the line to appendToFile in one call.
 */
#include "config/operation_record.h"

#include "config/append_file.h"
#include "config/file_locations.h"
#include "config/journal_words.h"

#include <QStringList>

#include <cstdlib>
#include <filesystem>

namespace velmora {

namespace {

// Quoted only where the value would otherwise end early or split the line.
QString csvField(const QString &value)
{
    // The check covers the four characters that could end a field or a line; any other value goes
    // through unchanged.
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    // Inner quotes are doubled, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return (quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace

QString timeWithOffset(const QDateTime &time)
{
    // Spelled out even at UTC ("+00:00", not "Z"): the column always says
    // how far the clock was from UTC, so that records from different places
    // and seasons still compare.
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The offset is in seconds: +28800 gives 480 minutes, "+08:00"; -12600 gives 210 minutes,
    // "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + QStringLiteral("%1%2:%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString recordFileName()
{
    return QStringLiteral("记录.csv");
}

QByteArray recordHead()
{
    return QByteArray("\xEF\xBB\xBF") + csvLine(recordColumnNames());
}

QByteArray recordLine(const RecordEntry &entry)
{
    return csvLine({ timeWithOffset(entry.started), entry.program, entry.operation,
        entry.portNumber > 0 ? QString::number(entry.portNumber) : QString(), entry.device,
        entry.configurationFile, entry.tableHash, QString::number(entry.slotsSent),
        recordResultText(entry.result), QString::number(entry.durationMs) });
}

Result<void, FileError> appendRecord(const QString &file, const RecordEntry &entry)
{
    // An empty path is refused before any line is built.
    if (file.isEmpty())
        return failure(FileError { FileError::Kind::NothingToStore, {} });
    const QByteArray head = recordHead();
    const QByteArray line = recordLine(entry);
    // The head is built and passed with every entry, for the case where the record does not exist
    // yet.
    return appendToFile(fsPath(file), std::string_view(head.constData(), std::size_t(head.size())),
        std::string_view(line.constData(), std::size_t(line.size())));
}

} // namespace velmora
