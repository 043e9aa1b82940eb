// A file with a second name is saved in place: on a full disk it keeps its
// old content, and a save that stops midway leaves a copy of the old content
// beside it that can be restored or dropped.

#include "config/configuration.h"
#include "config/file_replace.h"
#include "scratch_folder.h"
#include "support/bounded_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace velmora;
using velmora::test::boundedChild;
using velmora::test::readBytes;
using velmora::test::ScratchFolder;
using velmora::test::TinyFileSystem;
using velmora::test::writeBytes;

namespace fs = std::filesystem;

namespace {

// [串口配置] 端口号=3, and an [扩展] section with 握手指令 that no save
// of the window's values touches.
const std::string kOld = "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n\xB6\xCB\xBF\xDA\xBA\xC5=3\r\n"
                         "[\xC0\xA9\xD5\xB9]\r\n\xCE\xD5\xCA\xD6\xD6\xB8\xC1\xEE=A5 5A 01\r\n";

// Values long enough that the file needs several more pages.
Configuration longValues()
{
    Configuration values;
    values.portNumber = "4";
    values.baudRate = "9600";
    for (std::string &text : values.commands)
        text = std::string(120, '1');
    return values;
}

std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct FullDiskCase {
    const char *name;
    int freePages; // left free: none for the copy, or one (the copy's)
};

class HardLinkFullDiskTest : public ::testing::TestWithParam<FullDiskCase> { };

TEST_P(HardLinkFullDiskTest, FailsBeforeAnyByteChanges)
{
    TinyFileSystem disk(128);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    const fs::path file = disk.path() / "config.qdx";
    const fs::path second = disk.path() / "copy.qdx";
    writeBytes(file, kOld);
    fs::create_hard_link(file, second);
    disk.fill(GetParam().freePages);
    const std::set<std::string> names = namesIn(disk.path());

    const auto saved = saveConfiguration(file, longValues());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.reason().kind, FileError::Kind::WriteFailed);
    EXPECT_EQ(saved.reason().system, std::errc::no_space_on_device);
    EXPECT_EQ(readBytes(file), kOld);
    EXPECT_EQ(readBytes(second), kOld);
    EXPECT_EQ(namesIn(disk.path()), names) << "a copy or a temporary file left behind";
    EXPECT_FALSE(leftoverCopyOf(file));
}

INSTANTIATE_TEST_SUITE_P(Disks, HardLinkFullDiskTest,
    ::testing::Values(
        FullDiskCase { "no_room_for_the_copy", 0 }, FullDiskCase { "room_for_the_copy_only", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// A save that stops midway: the writer fails (the old content is put back
// at once), or the process dies (the copy stays and is found at the next
// start, then restored or dropped).
enum class Stop { WriterFails, KilledThenRestored, KilledThenDropped };

struct StopCase {
    const char *name;
    Stop stop;
};

class InPlaceStopTest : public ::testing::TestWithParam<StopCase> { };

TEST_P(InPlaceStopTest, OldContentIsKeptOrRecoverable)
{
    const Stop stop = GetParam().stop;
    ScratchFolder folder;
    const fs::path file = folder / "config.qdx";
    const fs::path second = folder / "copy.qdx";
    writeBytes(file, kOld);
    fs::create_hard_link(file, second);
    // Writes half, then fails or ends the process there.
    const auto half = [stop](std::FILE *out, std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size() / 2, out);
        if (stop != Stop::WriterFails) {
            std::fflush(out);
            ::_exit(7);
        }
        return false;
    };

    if (stop == Stop::WriterFails) {
        ASSERT_FALSE(saveConfiguration(file, longValues(), half));
        EXPECT_EQ(readBytes(file), kOld);
        EXPECT_FALSE(leftoverCopyOf(file));
        EXPECT_EQ(folder.names(), (std::set<std::string> { "config.qdx", "copy.qdx" }));
        return;
    }
    ASSERT_EQ(boundedChild([&] { return saveConfiguration(file, longValues(), half) ? 0 : 1; }), 7);
    const std::string torn = readBytes(file);
    ASSERT_NE(torn, kOld);

    const auto copy = leftoverCopyOf(second.parent_path() / "config.qdx");
    ASSERT_TRUE(copy) << "the copy of the old content was not found";
    EXPECT_EQ(*copy, keptCopyPathFor(file));
    EXPECT_EQ(readBytes(*copy), kOld);
    // Not overwritten by the next save, which would leave nothing to restore.
    const auto refused = saveConfiguration(file, longValues());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.reason().kind, FileError::Kind::CopyLeftBehind);
    EXPECT_EQ(readBytes(*copy), kOld);

    if (stop == Stop::KilledThenRestored) {
        ASSERT_TRUE(restoreLeftoverCopy(file));
        EXPECT_EQ(readBytes(file), kOld);
        EXPECT_EQ(readBytes(second), kOld) << "the second name did not get the old content back";
    } else {
        ASSERT_TRUE(dropLeftoverCopy(file));
        EXPECT_EQ(readBytes(file), torn);
    }
    EXPECT_FALSE(leftoverCopyOf(file));
    EXPECT_EQ(folder.names(), (std::set<std::string> { "config.qdx", "copy.qdx" }));
    ASSERT_TRUE(saveConfiguration(file, longValues())) << "saving again once the copy is dealt with";
    EXPECT_EQ(readBytes(file), readBytes(second));
}

INSTANTIATE_TEST_SUITE_P(Stops, InPlaceStopTest,
    ::testing::Values(StopCase { "writer_fails", Stop::WriterFails },
        StopCase { "killed_then_restored", Stop::KilledThenRestored },
        StopCase { "killed_then_dropped", Stop::KilledThenDropped }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
