// The operation record and the line log as files: the record's line for
// each kind of value, its head written once, lines from two processes
// appending at once, and the log's reading of bytes and its notes.

#include "config/journal_words.h"
#include "config/line_log.h"
#include "config/operation_record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace velmora;

namespace {

// An unreadable or absent file gives an empty array.
QByteArray readAll(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// 2026-03-14 01:26:53.589 UTC
QDateTime sampleTime()
{
    return QDateTime(QDate(2026, 3, 14), QTime(1, 26, 53, 589), Qt::UTC);
}

// Every column gets a value. result keeps its default, which the first line case shows written as
// 完成.
RecordEntry sampleEntry()
{
    RecordEntry entry;
    entry.started = sampleTime();
    entry.program = QStringLiteral("velmora-cli");
    entry.operation = QStringLiteral("写入数据");
    entry.portNumber = 3;
    entry.device = QStringLiteral("/dev/ttyUSB0");
    entry.configurationFile = QStringLiteral("/home/a/客厅影院.mbqdx");
    entry.tableHash = QStringLiteral("8f94e3dc");
    entry.slotsSent = 15;
    entry.durationMs = 20345;
    return entry;
}

struct LineCase {
    const char *name;
    std::function<void(RecordEntry &)> change;
    const char *line; // without CR LF
};

class RecordLineTest : public ::testing::TestWithParam<LineCase> { };

// The program runs with TZ=CST-8 (eight hours east of UTC).
TEST_P(RecordLineTest, Columns)
{
    RecordEntry entry = sampleEntry();
    // An empty change keeps the sample as it is.
    if (GetParam().change)
        GetParam().change(entry);
    EXPECT_EQ(recordLine(entry).toStdString(), std::string(GetParam().line) + "\r\n");
}

// There are ten comma-separated columns: start time with the +08:00 offset, program, operation,
// port number, device, configuration file, table hash, slots sent, result word and duration in
// milliseconds. A port number of 0 leaves its column empty, and cleared texts give empty columns.
// A field holding a comma, a quote or a line break is put in quotes, with each quote doubled and
// the line break kept inside.
INSTANTIATE_TEST_SUITE_P(Entries, RecordLineTest,
    ::testing::Values(LineCase { "write_completed", {},
                          "2026-03-14T09:26:53.589+08:00,velmora-cli,写入数据,3,/dev/ttyUSB0,/home/a/"
                          "客厅影院.mbqdx,8f94e3dc,15,完成,20345" },
        LineCase { "device_named_directly_and_not_delivered",
            [](RecordEntry &e) {
                e.portNumber = 0;
                e.slotsSent = 4;
                e.result = RecordResult::NotDelivered;
            },
            "2026-03-14T09:26:53.589+08:00,velmora-cli,写入数据,,/dev/ttyUSB0,/home/a/"
            "客厅影院.mbqdx,8f94e3dc,4,"
            "未送达,20345" },
        LineCase { "erase_interrupted_in_the_window",
            [](RecordEntry &e) {
                e.program = QStringLiteral("velmora");
                e.operation = QStringLiteral("擦除数据");
                e.configurationFile.clear();
                e.tableHash.clear();
                e.slotsSent = 0;
                e.result = RecordResult::Interrupted;
                e.durationMs = 37;
            },
            "2026-03-14T09:26:53.589+08:00,velmora,擦除数据,3,/dev/ttyUSB0,,,0,中断,37" },
        // A spreadsheet must still see ten columns on one line.
        LineCase { "comma_quote_and_break_in_a_path",
            [](RecordEntry &e) { e.configurationFile = QStringLiteral("D:\\影院,\"新\"\n.mbqdx"); },
            "2026-03-14T09:26:53.589+08:00,velmora-cli,写入数据,3,/dev/"
            "ttyUSB0,\"D:\\影院,\"\"新\"\"\n.mbqdx\","
            "8f94e3dc,15,完成,20345" }),
    [](const auto &info) { return std::string(info.param.name); });

// Whatever the zone, the time column reads back as the same moment.
TEST(RecordTime, ReadsBackAsTheSameMoment)
{
    // The second moment, 23:59:59.001 UTC on 1 July, falls on 2 July eight hours east, so both the
    // date and the milliseconds must survive the offset.
    for (const QDateTime &time :
        { sampleTime(), QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 1), Qt::UTC) }) {
        const QString text = timeWithOffset(time);
        // The text is parsed as ISO with milliseconds and compared in UTC, so only the moment must
        // match, not the zone.
        EXPECT_EQ(QDateTime::fromString(text, Qt::ISODateWithMs).toUTC(), time) << text.toStdString();
    }
}

TEST(RecordFile, HeadOnceThenOneLineEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(recordFileName());
    // The first append finds no file and writes the head before its line; the second adds only its
    // line.
    ASSERT_TRUE(appendRecord(file, sampleEntry()));
    RecordEntry second = sampleEntry();
    second.result = RecordResult::Interrupted;
    ASSERT_TRUE(appendRecord(file, second));
    EXPECT_EQ(readAll(file), recordHead() + recordLine(sampleEntry()) + recordLine(second));
    // The head begins with the UTF-8 byte order mark.
    EXPECT_TRUE(recordHead().startsWith("\xEF\xBB\xBF"));
}

TEST(RecordFile, RefusedPlacesSayWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path in a folder that does not exist fails as WriteFailed, while a path naming a folder
    // fails as NotAFile.
    const auto missingFolder = appendRecord(dir.filePath(QStringLiteral("no/such/记录.csv")), sampleEntry());
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.reason().kind, FileError::Kind::WriteFailed);
    const auto folder = appendRecord(dir.path(), sampleEntry());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.reason().kind, FileError::Kind::NotAFile);
}

#ifndef _WIN32
// Two programs recording at once into a record that does not exist yet:
// one head at the start, and every line whole.
TEST(RecordFile, TwoProcessesAppendingAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(recordFileName());
    constexpr int kLines = 400;
    // The pipe is a starting gate. Each child blocks in read until every write end is closed; read
    // then returns at end of file, and both children begin together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char *program : { "first", "second" }) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // In the child, the copy of the gate's write end is dropped first; otherwise the child's
        // own copy would keep the gate shut.
        if (child == 0) {
            ::close(gate[1]);
            char byte = 0;
            // Both start when the gate opens.
            [[maybe_unused]] const ssize_t opened = ::read(gate[0], &byte, 1);
            RecordEntry entry = sampleEntry();
            entry.program = QString::fromLatin1(program);
            // Long enough that a torn write would show.
            entry.configurationFile = QStringLiteral("/bench/").repeated(40) + QStringLiteral("影院.mbqdx");
            bool ok = true;
            for (int i = 0; i < kLines; ++i) {
                entry.slotsSent = i;
                // The append comes before the &&, so one failure does not skip later appends.
                // _exit then leaves without running atexit handlers or flushing stdio buffers
                // copied from the parent.
                ok = appendRecord(file, entry).ok() && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // Closing both ends above opens the gate; each child must then exit with 0.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const QByteArray all = readAll(file);
    ASSERT_TRUE(all.startsWith(recordHead()));
    // Both processes may find the record absent, yet the head appears only once.
    EXPECT_EQ(all.count(recordHead()), 1);
    // Splitting at LF leaves each line's CR at the end of its last field, hence the "20345\r"
    // check below.
    const QList<QByteArray> lines = all.mid(recordHead().size()).split('\n');
    std::map<QString, std::vector<int>> seen;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        // No sample field holds a comma, so a plain split at commas must give exactly ten fields;
        // a torn or interleaved line would not.
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 10) << line.toStdString();
        EXPECT_TRUE(fields[9] == QStringLiteral("20345\r")) << line.toStdString();
        // Lines are grouped by program, the second column, and each group collects the slots-sent
        // values from the eighth column.
        seen[fields[1]].push_back(fields[7].toInt());
    }
    ASSERT_EQ(seen.size(), 2u);
    // Each process's 400 lines must appear once each, in its own order from 0 to 399.
    for (const auto &[program, numbers] : seen) {
        ASSERT_EQ(numbers.size(), std::size_t(kLines)) << program.toStdString();
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(numbers[std::size_t(i)], i);
    }
}
#endif

struct ReadingCase {
    const char *name;
    QByteArray bytes;
    const char *text;
};

class LogReadingTest : public ::testing::TestWithParam<ReadingCase> { };

TEST_P(LogReadingTest, HexThenAscii)
{
    // The bytes come first as uppercase hex separated by spaces, then a space, then the bytes
    // between bars, with each byte outside 0x20 to 0x7E shown as '.'. With no bytes only the bars
    // remain, with no space before them.
    EXPECT_EQ(LineLog::hexAndAscii(GetParam().bytes).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LogReadingTest,
    ::testing::Values(ReadingCase { "panel_report", QByteArray("\x01\x77\x88\x02", 4), "01 77 88 02 |.w..|" },
        ReadingCase { "printable_edges", QByteArray(" ~\x7F\x1F", 4), "20 7E 7F 1F | ~..|" },
        ReadingCase { "nothing", QByteArray(), "||" }),
    [](const auto &info) { return std::string(info.param.name); });

struct LogLineCase {
    const char *name;
    QString port;
    qint64 ms;
    LineLog::Direction direction;
    QByteArray bytes;
    const char *line;
};

class LogLineTest : public ::testing::TestWithParam<LogLineCase> { };

// The line as the file holds it, whether written alone or among others in
// one piece.
TEST_P(LogLineTest, WrittenAloneOrTogether)
{
    const LogLineCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray line(c.line);
    // bytesLine on its own must build the exact line.
    EXPECT_EQ(LineLog::bytesLine(c.port, c.ms, c.direction, c.bytes), line);

    LineLog alone(dir.filePath(QStringLiteral("alone.log")));
    ASSERT_TRUE(alone.bytes(c.port, c.ms, c.direction, c.bytes));
    // A new log gets the byte order mark once, before its first line.
    EXPECT_EQ(readAll(alone.file()), "\xEF\xBB\xBF" + line);

    LineLog together(dir.filePath(QStringLiteral("together.log")));
    // lines() takes several lines in one block; the file still gets one mark, then both lines.
    ASSERT_TRUE(together.lines(LineLog::bytesLine(c.port, c.ms, c.direction, c.bytes) + line));
    EXPECT_EQ(readAll(together.file()), "\xEF\xBB\xBF" + line + line);
}

// After the port text come one space and the milliseconds right-aligned in eight places, so 312
// gets five spaces of padding and 123456789, at nine digits, gets none. Then follow "ms", the
// direction word, the bytes as hexAndAscii shows them, and CR LF.
INSTANTIATE_TEST_SUITE_P(Lines, LogLineTest,
    ::testing::Values(
        LogLineCase { "received", QStringLiteral("端口 3"), 312, LineLog::Direction::Received,
            QByteArray("\x01\x77\x88\x02", 4), "端口 3      312 ms 收到 01 77 88 02 |.w..|\r\n" },
        LogLineCase { "sent_wide_time", QStringLiteral("/dev/ttyUSB0"), 123456789, LineLog::Direction::Sent,
            QByteArray("AB"), "/dev/ttyUSB0 123456789 ms 发送 41 42 |AB|\r\n" },
        LogLineCase { "later_part", QStringLiteral("端口 12"), 0, LineLog::Direction::ReceivedOn,
            QByteArray("~"), "端口 12        0 ms 续收 7E |~|\r\n" },
        LogLineCase { "not_sent", QStringLiteral("端口 1"), 5, LineLog::Direction::NotSent, QByteArray(),
            "端口 1        5 ms 未发出 ||\r\n" },
        // A device's name is taken as it is, never as a pattern.
        LogLineCase { "percent_in_device", QStringLiteral("/dev/tty%2%1"), 7, LineLog::Direction::Received,
            QByteArray("\xFF", 1), "/dev/tty%2%1        7 ms 收到 FF |.|\r\n" }),
    [](const auto &info) { return std::string(info.param.name); });

// The log's notes take a device's or a file's name as it is, never as a
// pattern for the words after it.
TEST(LogNoteTest, NamesWithPercentSignsStayAsTheyAre)
{
    // Each name holds %1 or %2, the markers QString::arg replaces; the expected notes show them
    // unchanged.
    EXPECT_EQ(logOpenedNote(logDeviceAside(QStringLiteral("/dev/tty%1")), 9600),
        QStringLiteral("(/dev/tty%1) 打开，9600 波特"));
    EXPECT_EQ(logOperationStartNote(logDeviceAside(QStringLiteral("/dev/tty%2")), OperationKind::Write,
                  QStringLiteral("/home/a/%1.mbqdx")),
        QStringLiteral("(/dev/tty%2) 写入数据 开始，配置文件 /home/a/%1.mbqdx"));
}

} // namespace
