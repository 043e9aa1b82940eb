#include "config/line_log.h"

#include "config/file_locations.h"
#include "config/journal_words.h"
#include "config/operation_record.h"

#include <filesystem>

namespace velmora {

LineLog::LineLog(QString file)
    : m_file(std::move(file))
{
}

QString LineLog::hexAndAscii(QByteArrayView bytes)
{
    // Written in place: a flood's log takes a line for every 256 bytes.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype count = bytes.size();
    QString text(count * 4 + 2, Qt::Uninitialized);
    QChar *hex = text.data();
    QChar *ascii = hex + count * 3 + 1;
    for (const char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        *hex++ = QLatin1Char(kDigits[value >> 4]);
        *hex++ = QLatin1Char(kDigits[value & 0xF]);
        *hex++ = QLatin1Char(' ');
        *ascii++ = value >= 0x20 && value < 0x7F ? QLatin1Char(c) : QLatin1Char('.');
    }
    *hex = QLatin1Char('|');
    *ascii = QLatin1Char('|');
    return text;
}

Result<void, FileError> LineLog::note(const QString &port, const QString &text, const QDateTime &at)
{
    return appendLine(QStringLiteral("# %1 %2 %3\r\n").arg(timeWithOffset(at), port, text));
}

Result<void, FileError> LineLog::bytes(
    const QString &port, qint64 ms, Direction direction, QByteArrayView bytes)
{
    return appendUtf8(bytesLine(port, ms, direction, bytes));
}

Result<void, FileError> LineLog::lines(QByteArrayView utf8Lines)
{
    if (utf8Lines.isEmpty())
        return {};
    return appendUtf8(utf8Lines);
}

QByteArray LineLog::bytesLine(const QString &port, qint64 ms, Direction direction, QByteArrayView bytes)
{
    // Put together piece by piece: a port's name is no pattern (a "%2" in a
    // device's name stays as it is).
    const QString time = QString::number(ms).rightJustified(8, QLatin1Char(' '));
    const QString direct = logDirectionText(direction);
    QString line;
    line.reserve(port.size() + time.size() + direct.size() + bytes.size() * 4 + 10);
    line.append(port)
        .append(QLatin1Char(' '))
        .append(time)
        .append(QLatin1String(" ms "))
        .append(direct)
        .append(QLatin1Char(' '))
        .append(hexAndAscii(bytes))
        .append(QLatin1String("\r\n"));
    return line.toUtf8();
}

Result<void, FileError> LineLog::appendLine(const QString &line)
{
    return appendUtf8(line.toUtf8());
}

Result<void, FileError> LineLog::appendUtf8(QByteArrayView bytes)
{
    const std::lock_guard lock(m_mutex);
    // Opened at the first line, so that a log that stays empty is never made.
    if (!m_out.isOpen()) {
        if (auto opened = m_out.open(fsPath(m_file), "\xEF\xBB\xBF"); !opened)
            return opened;
    }
    return m_out.append(std::string_view(bytes.data(), std::size_t(bytes.size())));
}

} // namespace velmora
