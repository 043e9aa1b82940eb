#pragma once

// The line log: every frame sent and every reply received, each on a line
// with the milliseconds since its operation (or, between operations, its
// port) started, the bytes in hex and their ASCII reading:
//
//   # 2026-03-14T09:26:53.589+08:00 端口 3 (/dev/ttyUSB0) 写入数据 开始
//   端口 3        0 ms 发送 AD 66 66 66 66 AA AA AA BD |.ffff....|
//   端口 3      312 ms 收到 01 77 88 02 |.w..|
//
// Every line names its port, so that the ports of one bench may share one
// log. Lines are appended one write each (see AppendFile); a log that
// cannot be written loses lines but never holds anything up. Safe to use
// from several threads. The fixed words of its lines and notes are in
// journal_words.h.
//
// A whole log is one file that only grows: velmora-cli's --log, the user's
// own file. A kept log (the window's session) stays within a bound in a
// temporary folder, the oldest lines dropped first and replies before
// anything else (config/kept_log.h).

#include "config/append_file.h"
#include "config/file_replace.h"
#include "model/result.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

namespace velmora {

class KeptLog;

class LineLog {
public:
    enum class Direction {
        Sent, // 发送: the line took the frame
        NotSent, // 未发出: the line did not take it
        Received, // 收到: a reply, or its first part
        ReceivedOn, // 续收: a long reply's later part
    };

    // What the window's session log keeps at most.
    static constexpr qint64 kKeptBytes = qint64(32) * 1024 * 1024;

    // A whole log in `file`.
    explicit LineLog(QString file);
    // A kept log: in a folder of its own made in `temporaryFolder`, at most
    // `bound` bytes.
    LineLog(const QString &temporaryFolder, qint64 bound);
    ~LineLog();

    // Where the log is: its file, or a kept log's folder.
    QString file() const;

    // The log so far, as UTF-8 with its byte-order mark; a kept log starts
    // with what it dropped, if anything. Only the mark where nothing was
    // written yet.
    Result<std::string, FileError> text() const;

    // A heading: "# ", the local time with its offset, the port and the text.
    Result<void, FileError> note(const QString &port, const QString &text, const QDateTime &at);
    Result<void, FileError> bytes(const QString &port, qint64 ms, Direction direction, QByteArrayView bytes);
    // Reply lines made by bytesLine, written as one piece: a flood's parts
    // go in together, each line still whole.
    Result<void, FileError> lines(QByteArrayView utf8Lines);

    // The line bytes() writes, as UTF-8 with its CR LF.
    static QByteArray bytesLine(const QString &port, qint64 ms, Direction direction, QByteArrayView bytes);

    // What a log line says of the bytes: hex pairs, then "|" the ASCII
    // reading "|", where every byte outside 0x20..0x7E reads ".".
    static QString hexAndAscii(QByteArrayView bytes);

private:
    Result<void, FileError> appendUtf8(QByteArrayView bytes, bool reply);

    QString m_file;
    mutable std::mutex m_mutex;
    AppendFile m_out;
    std::unique_ptr<KeptLog> m_kept; // null: a whole log
};

} // namespace velmora
