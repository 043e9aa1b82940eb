// The window's kept line log: within its bound on the disk after every
// write, the oldest lines dropped first and whole, replies before frames and
// notes, put back in the order they were written when saved, with a heading
// that says what was dropped; a temporary folder that is not there fails a
// line and the log goes on once it is.

#include "config/line_log.h"
#include "config/operation_record.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace velmora;

namespace {

qint64 bytesInFolder(const QString &folder)
{
    qint64 bytes = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder.toStdString(), error))
        bytes += qint64(entry.file_size());
    return bytes;
}

// One line as written, and whether the log took it as a reply.
struct Written {
    QByteArray line;
    bool reply;
};

struct FloodCase {
    const char *name;
    qint64 bound;
    int rounds;
    int repliesPerRound; // reply lines written as one piece (LineLog::lines)
    int replyBytes; // bytes on the line per reply line
    int framesEvery; // a frame every this many rounds, a note every ten frames (0: none)
    bool dropsFrames; // frames and notes pass their share too
};

class KeptLogTest : public ::testing::TestWithParam<FloodCase> { };

TEST_P(KeptLogTest, KeepsTheNewestWholeLinesWithinTheBound)
{
    const FloodCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LineLog log(dir.path(), c.bound);
    const QString port = QStringLiteral("端口 1");
    std::vector<Written> written;
    int frames = 0;
    for (int round = 0; round < c.rounds; ++round) {
        QByteArray piece;
        for (int i = 0; i < c.repliesPerRound; ++i) {
            const QByteArray bytes(c.replyBytes, char(round * 7 + i));
            const QByteArray line = LineLog::bytesLine(port, round, LineLog::Direction::Received, bytes);
            piece += line;
            written.push_back({ line, true });
        }
        ASSERT_TRUE(log.lines(piece));
        if (c.framesEvery > 0 && round % c.framesEvery == 0) {
            const QByteArray frame = QByteArray::number(frames) + QByteArray(8, 'F');
            ASSERT_TRUE(log.bytes(port, round, LineLog::Direction::Sent, frame));
            written.push_back({ LineLog::bytesLine(port, round, LineLog::Direction::Sent, frame), false });
            if (++frames % 10 == 0) {
                const QDateTime now = QDateTime::currentDateTime();
                ASSERT_TRUE(log.note(port, QStringLiteral("写入数据 完成，用时 %1 ms").arg(round), now));
                written.push_back({ QStringLiteral("# %1 %2 写入数据 完成，用时 %3 ms\r\n")
                                        .arg(timeWithOffset(now), port)
                                        .arg(round)
                                        .toUtf8(),
                    false });
            }
        }
        ASSERT_LE(bytesInFolder(log.file()), c.bound) << "round " << round;
    }

    const auto text = log.text();
    ASSERT_TRUE(text);
    QByteArray saved = QByteArray::fromStdString(text.value());
    ASSERT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
    saved.remove(0, 3);
    QList<QByteArray> heading;
    while (saved.startsWith("# 会话记录只保留") || saved.startsWith("# 本记录涵盖")) {
        const qsizetype end = saved.indexOf("\r\n") + 2;
        heading.push_back(saved.left(end));
        saved.remove(0, end);
    }

    // What is kept: of each kind, the newest lines, in the order written.
    qsizetype at = 0;
    qint64 droppedLines = 0, droppedBytes = 0, droppedReplies = 0;
    bool keptReply = false, keptOther = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Written &w = written[i];
        if (saved.mid(at, w.line.size()) == w.line) {
            at += w.line.size();
            (w.reply ? keptReply : keptOther) = true;
            continue;
        }
        ASSERT_FALSE(w.reply ? keptReply : keptOther)
            << "line " << i << " dropped after newer ones were kept";
        ++droppedLines;
        droppedBytes += w.line.size();
        droppedReplies += w.reply ? 1 : 0;
    }
    EXPECT_EQ(at, saved.size()) << "the saved log holds more than was written";
    EXPECT_EQ(droppedLines > droppedReplies, c.dropsFrames);
    EXPECT_GT(droppedReplies, 0);

    ASSERT_EQ(heading.size(), 2);
    const QString dropped = QString::fromUtf8(heading[0]);
    const QString words = droppedLines == droppedReplies
        ? QStringLiteral("均为收到的数据")
        : QStringLiteral("其中收到的数据 %1 行").arg(droppedReplies);
    const QString time
        = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d");
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral(
            "^# 会话记录只保留最近的 [^：]+：已舍去较早的 %1 行（共 %2 字节，%3），写于 %4 至 %4\r\n$")
            .arg(droppedLines)
            .arg(droppedBytes)
            .arg(words, time))
                    .match(dropped)
                    .hasMatch())
        << dropped.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^# 本记录涵盖 %1 至 %1(；收到的数据自 %1 起)?\r\n$").arg(time))
            .match(QString::fromUtf8(heading[1]))
            .hasMatch())
        << heading[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Floods, KeptLogTest,
    ::testing::Values(
        // Replies from a flood in pieces of many lines, frames among them.
        FloodCase { "flood_with_frames", qint64(256) * 1024, 600, 12, 40, 5, false },
        // A piece longer than a file's share goes in whole lines.
        FloodCase { "pieces_longer_than_a_file", qint64(8) * 1024, 30, 60, 10, 3, false },
        // Long replies one at a time, frames more often than their share holds.
        FloodCase { "frames_over_their_share", qint64(16) * 1024, 400, 1, 256, 1, true }),
    [](const auto &info) { return std::string(info.param.name); });

// Within the bound the log is the lines as written, without a heading.
TEST(KeptLogWholeTest, NothingDroppedNothingSaid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LineLog log(dir.path(), LineLog::kKeptBytes);
    const QString port = QStringLiteral("端口 3");
    ASSERT_EQ(log.text().value(), "\xEF\xBB\xBF");
    ASSERT_TRUE(log.bytes(port, 0, LineLog::Direction::Sent, QByteArray("\xAD\x66", 2)));
    ASSERT_TRUE(log.lines(LineLog::bytesLine(port, 5, LineLog::Direction::Received, "ok")));
    ASSERT_TRUE(log.bytes(port, 9, LineLog::Direction::NotSent, QByteArray("\xBD", 1)));
    EXPECT_EQ(QByteArray::fromStdString(log.text().value()),
        "\xEF\xBB\xBF" + LineLog::bytesLine(port, 0, LineLog::Direction::Sent, QByteArray("\xAD\x66", 2))
            + LineLog::bytesLine(port, 5, LineLog::Direction::Received, "ok")
            + LineLog::bytesLine(port, 9, LineLog::Direction::NotSent, QByteArray("\xBD", 1)));
}

// A temporary folder that is not there (or no folder) fails the line, and
// the log is made at the first line once it can be; its folder goes with it.
TEST(KeptLogWholeTest, MissingTemporaryFolderFailsLinesUntilItIsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString later = dir.filePath(QStringLiteral("later"));
    QString folder;
    {
        LineLog log(later, LineLog::kKeptBytes);
        const QString port = QStringLiteral("端口 1");
        const auto lost = log.bytes(port, 0, LineLog::Direction::Sent, "lost");
        ASSERT_FALSE(lost);
        EXPECT_EQ(lost.reason().kind, FileError::Kind::WriteFailed);
        EXPECT_EQ(lost.reason().system, std::errc::no_such_file_or_directory);
        EXPECT_EQ(log.file(), later);
        ASSERT_TRUE(QDir().mkdir(later));
        ASSERT_TRUE(log.bytes(port, 1, LineLog::Direction::Sent, "kept"));
        folder = log.file();
        // Named as the system writes paths.
        EXPECT_TRUE(QDir::fromNativeSeparators(folder).startsWith(later + QLatin1Char('/')))
            << folder.toStdString();
        EXPECT_EQ(QByteArray::fromStdString(log.text().value()),
            "\xEF\xBB\xBF" + LineLog::bytesLine(port, 1, LineLog::Direction::Sent, "kept"));
    }
    EXPECT_FALSE(QDir(folder).exists());
}

} // namespace
