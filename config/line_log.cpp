#include "config/line_log.h"

#include "config/file_locations.h"
#include "config/operation_record.h"

#include <filesystem>

namespace velmora {

namespace {

QString directionText(LineLog::Direction direction)
{
    switch (direction) {
    case LineLog::Direction::Sent: return QStringLiteral("发送");
    case LineLog::Direction::NotSent: return QStringLiteral("未发出");
    case LineLog::Direction::Received: return QStringLiteral("收到");
    case LineLog::Direction::ReceivedOn: return QStringLiteral("续收");
    }
    return {};
}

} // namespace

LineLog::LineLog(QString file)
    : m_file(std::move(file))
{
}

QString LineLog::hexAndAscii(QByteArrayView bytes)
{
    QString hex;
    QString ascii;
    hex.reserve(bytes.size() * 3);
    ascii.reserve(bytes.size());
    for (const char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        hex += QStringLiteral("%1 ").arg(value, 2, 16, QLatin1Char('0')).toUpper();
        ascii += value >= 0x20 && value < 0x7F ? QLatin1Char(c) : QLatin1Char('.');
    }
    return hex + QLatin1Char('|') + ascii + QLatin1Char('|');
}

Result<void, FileError> LineLog::note(const QString &port, const QString &text, const QDateTime &at)
{
    return appendLine(QStringLiteral("# %1 %2 %3\r\n").arg(timeWithOffset(at), port, text));
}

Result<void, FileError> LineLog::bytes(
    const QString &port, qint64 ms, Direction direction, QByteArrayView bytes)
{
    return appendLine(QStringLiteral("%1 %2 ms %3 %4\r\n")
                          .arg(port)
                          .arg(ms, 8)
                          .arg(directionText(direction), hexAndAscii(bytes)));
}

Result<void, FileError> LineLog::appendLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    const std::lock_guard lock(m_mutex);
    // Opened at the first line, so that a log that stays empty is never made.
    if (!m_out.isOpen()) {
        if (auto opened = m_out.open(fsPath(m_file), "\xEF\xBB\xBF"); !opened)
            return opened;
    }
    return m_out.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace velmora
