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

#include "config/append_file.h"
#include "config/file_replace.h"
#include "model/result.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <mutex>

namespace velmora {

class LineLog {
public:
    enum class Direction {
        Sent, // 发送: the line took the frame
        NotSent, // 未发出: the line did not take it
        Received, // 收到: a reply, or its first part
        ReceivedOn, // 续收: a long reply's later part
    };

    explicit LineLog(QString file);

    const QString &file() const { return m_file; }

    // A heading: "# ", the local time with its offset, the port and the text.
    Result<void, FileError> note(const QString &port, const QString &text, const QDateTime &at);
    Result<void, FileError> bytes(const QString &port, qint64 ms, Direction direction, QByteArrayView bytes);
    // Lines made by bytesLine, written as one piece: a flood's parts go in
    // together, each line still whole.
    Result<void, FileError> lines(QByteArrayView utf8Lines);

    // The line bytes() writes, as UTF-8 with its CR LF.
    static QByteArray bytesLine(const QString &port, qint64 ms, Direction direction, QByteArrayView bytes);

    // What a log line says of the bytes: hex pairs, then "|" the ASCII
    // reading "|", where every byte outside 0x20..0x7E reads ".".
    static QString hexAndAscii(QByteArrayView bytes);

private:
    Result<void, FileError> appendLine(const QString &line);
    Result<void, FileError> appendUtf8(QByteArrayView bytes);

    QString m_file;
    std::mutex m_mutex;
    AppendFile m_out;
};

} // namespace velmora
