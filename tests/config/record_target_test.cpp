// The record and the line log on every kind of target: a regular file (new
// or empty), a FIFO that nobody reads, a folder, a device, a read-only file
// and a full disk. Each append ends, and leaves its line whole or absent.

#include "config/line_log.h"
#include "config/operation_record.h"
#include "support/bounded_child.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

using namespace velmora;
using velmora::test::boundedChild;
using velmora::test::kHung;
using velmora::test::kNoOrdinaryUserHere;
using velmora::test::TinyFileSystem;

namespace {

// Returns an empty array when the file cannot be opened, so a target left absent compares equal to
// no bytes.
QByteArray readAll(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

RecordEntry entry()
{
    RecordEntry entry;
    entry.started = QDateTime(QDate(2026, 3, 14), QTime(1, 26, 53, 589), Qt::UTC);
    entry.program = QStringLiteral("velmora-cli");
    entry.operation = QStringLiteral("写入数据");
    entry.portNumber = 3;
    entry.device = QStringLiteral("/dev/ttyUSB0");
    // A path of over 200 characters makes each line long, so a line cut short by a full disk
    // differs clearly from a whole one.
    entry.configurationFile = QStringLiteral("/home/user/") + QString(200, u'x') + QStringLiteral(".mbqdx");
    entry.slotsSent = 91;
    return entry;
}

// One writer: its head, one line, and the append itself.
struct Writer {
    const char *name;
    QByteArray head;
    QByteArray line;
    std::function<Result<void, FileError>(const QString &)> append;
};

Writer recordWriter()
{
    return { "record", recordHead(), recordLine(entry()),
        [](const QString &file) { return appendRecord(file, entry()); } };
}

const QString kNote = QStringLiteral("端口 3 (/dev/ttyUSB0) 写入数据 开始 ") + QString(200, u'n');

Writer logWriter()
{
    // The log's head is only the UTF-8 byte order mark. Its note line is "# ", the start time with
    // offset, a space and kNote, ending in CR LF.
    return { "log", QByteArray("\xEF\xBB\xBF"),
        QStringLiteral("# %1 %2\r\n").arg(timeWithOffset(entry().started), kNote).toUtf8(),
        [](const QString &file) {
            LineLog log(file);
            // kNote is split at its third space: the first three words, up to the bracketed
            // device, go as the first argument and the rest as the second. The expected line has
            // them joined again by one space.
            return log.note(kNote.section(u' ', 0, 2), kNote.section(u' ', 3), entry().started);
        } };
}

enum class Target { New, Empty, Fifo, Folder, DevFull, ReadOnly, FullDisk };

struct TargetCase {
    const char *name;
    Target target;
    int result; // 0 written, else the FileError kind + 1
};

constexpr int written = 0;
constexpr int refused(FileError::Kind kind)
{
    return int(kind) + 1;
}

// Each target runs once with the record writer and once with the log writer, chosen by the bool.
class RecordTargetTest : public ::testing::TestWithParam<std::tuple<TargetCase, bool>> { };

TEST_P(RecordTargetTest, EndsWithTheLineWholeOrAbsent)
{
    const TargetCase &c = std::get<0>(GetParam());
    const Writer writer = std::get<1>(GetParam()) ? logWriter() : recordWriter();
    // The log's first note line: as the writer writes it, and checked so.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString file = dir.filePath(QStringLiteral("target"));
    QByteArray before;
    std::unique_ptr<TinyFileSystem> disk;
    bool ordinaryUser = false;
    switch (c.target) {
    case Target::New: break;
    case Target::Empty: QFile(file).open(QIODevice::WriteOnly); break;
    // Nobody opens the FIFO for reading, so a blocking open for writing would wait without end;
    // the kHung check below catches such a wait.
    case Target::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0666), 0); break;
    case Target::Folder: ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("target"))); break;
    // /dev/full is a device, not a regular file, so both writers must refuse it as NotAFile.
    case Target::DevFull: file = QStringLiteral("/dev/full"); break;
    case Target::ReadOnly: {
        before = writer.head + writer.line;
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(before);
        out.close();
        ASSERT_TRUE(out.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
        // Root ignores missing write bits, so this append is run with ordinary user rights; the
        // test is skipped where those rights cannot be taken.
        ordinaryUser = true;
        break;
    }
    case Target::FullDisk: {
        disk = std::make_unique<TinyFileSystem>(64);
        if (!disk->mounted())
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        file = QFile::decodeName(QByteArray::fromStdString((disk->path() / "target").string()));
        // The last page holds less than a line: the append would be torn.
        before = writer.head;
        // Lines are added until the last 4096-byte page has at most half a line of room left. For
        // example, with a 300-byte line the loop stops once that page holds 3 946 bytes or more,
        // leaving at most 150.
        while (before.size() % 4096 < 4096 - writer.line.size() / 2)
            before += writer.line;
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(before), before.size());
        out.close();
        disk->fill();
        break;
    }
    }

    const int result = boundedChild(
        [&] {
            const auto appended = writer.append(file);
            // A success maps to 0 and a refusal to its kind plus one, so the returned int carries
            // the whole outcome.
            return appended ? written : refused(appended.reason().kind);
        },
        ordinaryUser);
    if (result == kNoOrdinaryUserHere)
        GTEST_SKIP() << "cannot drop root rights here";
    // A hang is asserted first, so it is not reported as a wrong result.
    ASSERT_NE(result, kHung) << "the append did not end";
    EXPECT_EQ(result, c.result);
    switch (c.target) {
    case Target::New:
    // A new or empty file gets the head once, then the line.
    case Target::Empty: EXPECT_EQ(readAll(file), writer.head + writer.line); break;
    case Target::ReadOnly:
    case Target::FullDisk: EXPECT_EQ(readAll(file), before) << "a torn line was left"; break;
    // The FIFO, folder and device are checked by result only.
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RecordTargetTest,
    ::testing::Combine(
        ::testing::Values(TargetCase { "new_file", Target::New, written },
            TargetCase { "empty_file", Target::Empty, written },
            TargetCase { "fifo_without_reader", Target::Fifo, refused(FileError::Kind::NotAFile) },
            TargetCase { "folder", Target::Folder, refused(FileError::Kind::NotAFile) },
            TargetCase { "dev_full", Target::DevFull, refused(FileError::Kind::NotAFile) },
            TargetCase { "read_only", Target::ReadOnly, refused(FileError::Kind::WriteFailed) },
            TargetCase { "full_disk", Target::FullDisk, refused(FileError::Kind::WriteFailed) }),
        ::testing::Bool()),
    [](const auto &info) {
        // Test names join the target's name with _log or _record.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_log" : "_record");
    });

} // namespace
