#include "link/lock_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace velmora;

namespace {

QByteArray binaryPid(std::int32_t pid)
{
    QByteArray bytes(sizeof pid, '\0');
    std::memcpy(bytes.data(), &pid, sizeof pid);
    return bytes;
}

struct PidCase {
    const char *name;
    QByteArray content;
    qint64 pid;
};

class LockFilePidTest : public ::testing::TestWithParam<PidCase> { };

TEST_P(LockFilePidTest, ReadsTheHoldersId)
{
    EXPECT_EQ(lockFilePid(GetParam().content), GetParam().pid);
}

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
    QStringList names;
};

class LockFileNamesTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(LockFileNamesTest, BaseNameAndQtForm)
{
    EXPECT_EQ(lockFileNames(QString::fromUtf8(GetParam().device)), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Devices, LockFileNamesTest,
    ::testing::Values(NameCase { "usb_adapter", "/dev/ttyUSB0", { QStringLiteral("LCK..ttyUSB0") } },
        NameCase {
            "pseudo_terminal", "/dev/pts/5", { QStringLiteral("LCK..5"), QStringLiteral("LCK..pts_5") } },
        NameCase { "outside_dev", "/tmp/port", { QStringLiteral("LCK..port") } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
