/*
 * Tests the lock-file helpers. The first group checks how the holder's process id is read from a
 * lock file's bytes: padded or bare ASCII, Qt's multi-line form, or a raw 32-bit integer, with any
 * unusable content giving 0. The second group checks which lock file names a device path yields.
 * On systems other than Windows, a third group runs lockFileHolder against a FIFO, a folder, and
 * lock files naming a living or an ended process. It runs the check inside boundedChild, so a
 * check that blocks is reported instead of stalling the suite.
 */
#include "link/lock_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <string>

#ifndef _WIN32
#include "support/bounded_child.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;

namespace {

QByteArray binaryPid(std::int32_t pid)
{
    // The integer's bytes are copied in host order, the layout a binary lock file has when read
    // back on the same machine.
    QByteArray bytes(sizeof pid, '\0');
    std::memcpy(bytes.data(), &pid, sizeof pid);
    return bytes;
}

struct PidCase {
    const char *name;
    QByteArray content;
    // This is the expected id. 0 means no usable holder, which empty, blank, wordy, negative, zero
    // and oversized contents all expect.
    qint64 pid;
};

class LockFilePidTest : public ::testing::TestWithParam<PidCase> { };

TEST_P(LockFilePidTest, ReadsTheHoldersId)
{
    EXPECT_EQ(lockFilePid(GetParam().content), GetParam().pid);
}

// "123\n" is four bytes long, like a binary id, yet it must read as ASCII 123, so four bytes that
// parse as digits count as text. "12ab" gives 0, so trailing text voids the digits before it.
INSTANTIATE_TEST_SUITE_P(Contents, LockFilePidTest,
    ::testing::Values(PidCase { "ascii_padded_ten", QByteArray("      4321\n"), 4321 },
        PidCase { "ascii_line", QByteArray("4321\n"), 4321 },
        PidCase { "ascii_bare", QByteArray("4321"), 4321 },
        PidCase { "ascii_four_bytes", QByteArray("123\n"), 123 },
        PidCase { "qt_lock_lines", QByteArray("4321\nminicom\nhost\n"), 4321 },
        PidCase { "binary", binaryPid(4321), 4321 }, PidCase { "binary_large", binaryPid(4194303), 4194303 },
        PidCase { "empty", QByteArray(), 0 }, PidCase { "blank", QByteArray("   \n"), 0 },
        PidCase { "words", QByteArray("locked\n"), 0 },
        PidCase { "digits_then_text", QByteArray("12ab\n"), 0 },
        PidCase { "negative", QByteArray("-5\n"), 0 }, PidCase { "zero", QByteArray("0\n"), 0 },
        PidCase { "beyond_a_pid", QByteArray("99999999999\n"), 0 },
        PidCase { "binary_negative", binaryPid(-7), 0 }),
    [](const auto &info) { return std::string(info.param.name); });

struct NameCase {
    const char *name;
    const char *device;
    // The expected names, in order; only the pseudo-terminal gets a second name.
    QStringList names;
};

class LockFileNamesTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(LockFileNamesTest, BaseNameAndQtForm)
{
    EXPECT_EQ(lockFileNames(QString::fromUtf8(GetParam().device)), GetParam().names);
}

// "/dev/pts/5" yields both LCK..5 and the pts_5 form. A path outside /dev still uses only its last
// component.
INSTANTIATE_TEST_SUITE_P(Devices, LockFileNamesTest,
    ::testing::Values(NameCase { "usb_adapter", "/dev/ttyUSB0", { QStringLiteral("LCK..ttyUSB0") } },
        NameCase {
            "pseudo_terminal", "/dev/pts/5", { QStringLiteral("LCK..5"), QStringLiteral("LCK..pts_5") } },
        NameCase { "outside_dev", "/tmp/port", { QStringLiteral("LCK..port") } }),
    [](const auto &info) { return std::string(info.param.name); });

#ifndef _WIN32
// What may sit at a lock file's path in a folder every local user writes to:
// the check ends whatever it is, and anything that is no regular file keeps
// the port closed (QSerialPort's own lock would read it and wait for ever).
enum class LockTarget { Fifo, Folder, LivingHolder, EndedHolder };

struct LockTargetCase {
    const char *name;
    LockTarget target;
    qint64 holder; // kNotALockFile, 0, or 1 for "this process"
};

class LockTargetTest : public ::testing::TestWithParam<LockTargetCase> { };

TEST_P(LockTargetTest, EndsAndKeepsThePortFromStrangeFiles)
{
    const LockTargetCase &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("LCK..pts_7"));
    const QByteArray name = QFile::encodeName(path);
    switch (c.target) {
    // A FIFO that no process writes to is the case where reading the lock would wait, which is why
    // the check runs bounded.
    case LockTarget::Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0666), 0); break;
    case LockTarget::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
    case LockTarget::LivingHolder:
    case LockTarget::EndedHolder: {
        // This test's own id lives; an id beyond any the system hands out
        // has ended.
        const qint64 pid = c.target == LockTarget::LivingHolder ? ::getpid() : 0x3FFFFFFF;
        QFile lock(path);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // The id is right-justified to ten characters and followed by a newline, the padded ASCII
        // form lockFilePid accepts.
        lock.write(QByteArray::number(pid).rightJustified(10, ' ') + '\n');
        break;
    }
    }
    // A holder value of 1 in the table stands for this test process and is replaced by its real
    // id.
    const qint64 expected = c.holder == 1 ? qint64(::getpid()) : c.holder;
    // The child's result encodes the outcome: 1 means a wrong holder was returned, 2 means a
    // strange file went unnamed, 0 means both were right. kHung means the check did not end.
    const int result = velmora::test::boundedChild([&] {
        QString strange;
        const qint64 holder = lockFileHolder(QStringLiteral("/dev/pts/7"), { folder.path() }, &strange);
        if (holder != expected)
            return 1;
        // The check must report the file's path in strange only when it returns kNotALockFile.
        return holder == kNotALockFile && strange != path ? 2 : 0;
    });
    ASSERT_NE(result, velmora::test::kHung) << "the lock check did not end";
    EXPECT_EQ(result, 0) << (result == 2 ? "the strange file was not named" : "another holder was told");
    // Only the ended holder's lock file is removed; the FIFO, the folder and a living holder's
    // file all stay.
    EXPECT_EQ(QFileInfo::exists(path), c.target != LockTarget::EndedHolder);
}

INSTANTIATE_TEST_SUITE_P(Targets, LockTargetTest,
    ::testing::Values(LockTargetCase { "fifo_without_writer", LockTarget::Fifo, kNotALockFile },
        LockTargetCase { "folder", LockTarget::Folder, kNotALockFile },
        LockTargetCase { "living_holder", LockTarget::LivingHolder, 1 },
        LockTargetCase { "ended_holder", LockTarget::EndedHolder, 0 }),
    [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
