/*
 * Formats log lines and appends them under one mutex, either to a single growing file or to a
 * KeptLog, as chosen by the constructor; a null m_kept means the single file. note and bytes build
 * a line and pass it to appendUtf8. appendUtf8 sends replies to KeptLog's reply store and every
 * other line to its other store. text reads back whichever form is in use.
 */
#include "config/line_log.h"

#include "config/file_locations.h"
#include "config/journal_words.h"
#include "config/kept_log.h"
#include "config/operation_record.h"

#include <filesystem>

namespace velmora {

LineLog::LineLog(QString file)
    : m_file(std::move(file))
{
}

LineLog::LineLog(const QString &temporaryFolder, qint64 bound)
    : m_kept(std::make_unique<KeptLog>(temporaryFolder, bound))
{
}

LineLog::~LineLog() = default;

QString LineLog::file() const
{
    const std::lock_guard lock(m_mutex);
    return m_kept ? m_kept->folder() : m_file;
}

Result<std::string, FileError> LineLog::text() const
{
    const std::lock_guard lock(m_mutex);
    if (m_kept)
        return m_kept->text();
    auto whole = readWholeFile(fsPath(m_file));
    // The file is opened only at the first line, so a missing file means nothing was written, and
    // the text is the byte-order mark alone.
    if (!whole && whole.reason().kind == FileError::Kind::Missing)
        return std::string("\xEF\xBB\xBF");
    return whole;
}

QString LineLog::hexAndAscii(QByteArrayView bytes)
{
    // Written in place: a flood's log takes a line for every 256 bytes.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype count = bytes.size();
    // Four characters per byte (the hex pair and its space, plus one ASCII reading) and the two
    // bars. Bytes 01 77 give "01 77 |.w|": 10 characters, with the first bar at 6, the readings at
    // 7 and 8 and the last bar at 9. An empty view gives "||".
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
    // Notes are not replies, so in a kept log they go to the store of frames.
    return appendUtf8(QStringLiteral("# %1 %2 %3\r\n").arg(timeWithOffset(at), port, text).toUtf8(), false);
}

Result<void, FileError> LineLog::bytes(
    const QString &port, qint64 ms, Direction direction, QByteArrayView bytes)
{
    // Received and ReceivedOn are replies; Sent and NotSent go with the notes.
    const bool reply = direction == Direction::Received || direction == Direction::ReceivedOn;
    return appendUtf8(bytesLine(port, ms, direction, bytes), reply);
}

Result<void, FileError> LineLog::lines(QByteArrayView utf8Lines)
{
    if (utf8Lines.isEmpty())
        return {};
    // These lines are replies by contract and go to the reply store in one call.
    return appendUtf8(utf8Lines, true);
}

QByteArray LineLog::bytesLine(const QString &port, qint64 ms, Direction direction, QByteArrayView bytes)
{
    // Put together piece by piece: a port's name is no pattern (a "%2" in a
    // device's name stays as it is).
    const QString time = QString::number(ms).rightJustified(8, QLatin1Char(' '));
    const QString direct = logDirectionText(direction);
    QString line;
    // The 10 extra characters are the two single spaces, " ms ", CR LF and hexAndAscii's two bars.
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

Result<void, FileError> LineLog::appendUtf8(QByteArrayView bytes, bool reply)
{
    const std::lock_guard lock(m_mutex);
    const std::string_view lines(bytes.data(), std::size_t(bytes.size()));
    if (m_kept)
        return m_kept->append(reply ? KeptLog::Store::Replies : KeptLog::Store::Others, lines,
            QDateTime::currentMSecsSinceEpoch());
    // Opened at the first line, so that a log that stays empty is never made.
    if (!m_out.isOpen()) {
        // The byte-order mark is passed to open as the file's prefix.
        if (auto opened = m_out.open(fsPath(m_file), "\xEF\xBB\xBF"); !opened)
            return opened;
    }
    return m_out.append(lines);
}

} // namespace velmora
