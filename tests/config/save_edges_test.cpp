// Saves at the edges of the file system: names at the length limit, files
// reached through symbolic links and files with a second name.

#include "config/configuration.h"
#include "config/file_replace.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;
using velmora::test::loadedValues;
using velmora::test::readBytes;
using velmora::test::repeated;
using velmora::test::ScratchFolder;
using velmora::test::writeBytes;

namespace fs = std::filesystem;

namespace {

Configuration someValues()
{
    Configuration values;
    values.portNumber = "4";
    values.baudRate = "115200";
    values.commands[*slotByNumber(1)] = "A5 01";
    return values;
}

const std::string kOtherLines = "[other]\r\nkept=yes\r\n";

fs::path utf8Path(const std::string &text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Name(const fs::path &path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

bool isValidUtf8(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6               ? 2
            : (lead >> 4) == 0xE               ? 3
            : (lead >> 3) == 0x1E              ? 4
                                               : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t j = 1; j < length; ++j) {
            if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// File names as long as most file systems allow (255 bytes), and a little
// shorter; UTF-8 here, as the names of a Linux or macOS desktop are.
struct LongNameCase {
    const char *name;
    std::string fileName;
};

class LongNameSaveTest : public ::testing::TestWithParam<LongNameCase> { };

TEST_P(LongNameSaveTest, SavesAndLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    const fs::path file = folder.path() / utf8Path(GetParam().fileName);
    try {
        writeBytes(file, kOtherLines);
    } catch (const std::exception &) {
    }
    if (!fs::exists(file))
        GTEST_SKIP() << "this file system does not take a name of " << GetParam().fileName.size() << " bytes";

    ASSERT_TRUE(saveConfiguration(file, someValues()));
    EXPECT_EQ(loadedValues(file), someValues());
    EXPECT_NE(readBytes(file).find(kOtherLines), std::string::npos);
    EXPECT_EQ(folder.names().size(), 1u);

    // The temporary name is short (in the units the system counts names
    // in: bytes, or UTF-16 units on Windows) and never holds half a
    // character.
    const fs::path temporary = temporaryPathFor(file);
    EXPECT_LE(temporary.filename().native().size(), 63u);
    EXPECT_TRUE(isValidUtf8(utf8Name(temporary))) << utf8Name(temporary);
}

INSTANTIATE_TEST_SUITE_P(Names, LongNameSaveTest,
    ::testing::Values(LongNameCase { "ascii_255", std::string(251, 'a') + ".qdx" },
        LongNameCase { "ascii_239", std::string(235, 'b') + ".qdx" },
        // 配置 and friends: three bytes a character.
        LongNameCase { "chinese_255",
            repeated("\xE9\x85\x8D\xE7\xBD\xAE", 41)
                + "\xE9\x85\x8D"
                  "ab.qdx" },
        LongNameCase { "chinese_cut_inside_a_character", "a" + repeated("\xE9\x85\x8D", 11) + ".qdx" },
        LongNameCase { "ascii_short", "c.qdx" }),
    [](const auto &info) { return std::string(info.param.name); });

// Symbolic links are written through: the file at the end of the chain
// gets the content, every link stays as it was, and the temporary file is
// made and renamed in the folder of that file. Paths are relative to the
// scratch folder; link texts are taken as they are (relative ones count
// from the link's own folder).
struct LinkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links; // link, its text
    std::string existing; // a file that exists before the save, or ""
    std::string written; // the file that receives the save, or "" when the save must fail
};

class LinkSaveTest : public ::testing::TestWithParam<LinkCase> { };

TEST_P(LinkSaveTest, WritesThroughAndKeepsTheLinks)
{
    const LinkCase &c = GetParam();
    ScratchFolder folder;
    fs::create_directory(folder / "a");
    fs::create_directory(folder / "b");
    if (!c.existing.empty())
        writeBytes(folder / c.existing, kOtherLines);
    try {
        for (const auto &[link, text] : c.links)
            fs::create_symlink(fs::path(text), folder / link);
    } catch (const fs::filesystem_error &) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    std::set<std::string> before[3] = { folder.names(), {}, {} };
    for (const auto &entry : fs::directory_iterator(folder / "a"))
        before[1].insert(entry.path().filename().string());
    for (const auto &entry : fs::directory_iterator(folder / "b"))
        before[2].insert(entry.path().filename().string());

    const fs::path start = folder / c.links.front().first;
    EXPECT_EQ(saveConfiguration(start, someValues()).ok(), !c.written.empty());

    for (const auto &[link, text] : c.links) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / link))) << link;
        EXPECT_EQ(fs::read_symlink(folder / link), fs::path(text)) << link;
    }
    if (!c.written.empty()) {
        const fs::path written = folder / c.written;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
        EXPECT_EQ(loadedValues(written), someValues());
        if (!c.existing.empty()) {
            EXPECT_NE(readBytes(written).find(kOtherLines), std::string::npos);
        }
        // Only the written file is new, in its own folder.
        const fs::path relative = fs::path(c.written);
        const std::string parent = relative.parent_path().string();
        (parent.empty()         ? before[0]
                : parent == "a" ? before[1]
                                : before[2])
            .insert(relative.filename().string());
    } else if (!c.existing.empty()) {
        EXPECT_EQ(readBytes(folder / c.existing), kOtherLines);
    }
    std::set<std::string> after[3] = { folder.names(), {}, {} };
    for (const auto &entry : fs::directory_iterator(folder / "a"))
        after[1].insert(entry.path().filename().string());
    for (const auto &entry : fs::directory_iterator(folder / "b"))
        after[2].insert(entry.path().filename().string());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]) << "folder " << i;
}

INSTANTIATE_TEST_SUITE_P(Links, LinkSaveTest,
    ::testing::Values(
        LinkCase { "relative_link", { { "config.qdx", "a/real.qdx" } }, "a/real.qdx", "a/real.qdx" },
        LinkCase { "chain_with_a_relative_hop",
            { { "config.qdx", "a/hop.qdx" }, { "a/hop.qdx", "../b/real.qdx" } }, "b/real.qdx", "b/real.qdx" },
        LinkCase { "dangling_link_creates_its_target", { { "config.qdx", "a/new.qdx" } }, "", "a/new.qdx" },
        LinkCase { "dangling_chain_creates_its_end",
            { { "config.qdx", "a/hop.qdx" }, { "a/hop.qdx", "../b/new.qdx" } }, "", "b/new.qdx" },
        LinkCase { "link_into_a_missing_folder", { { "config.qdx", "missing/new.qdx" } }, "", "" },
        LinkCase { "loop", { { "config.qdx", "a/hop.qdx" }, { "a/hop.qdx", "../config.qdx" } }, "", "" }),
    [](const auto &info) { return std::string(info.param.name); });

// An absolute link, as a user makes it with the full path of the target.
TEST(LinkSave, AbsoluteLinkToAnotherFolder)
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    const fs::path target = elsewhere / "real.qdx";
    writeBytes(target, kOtherLines);
    const fs::path link = folder / "config.qdx";
    try {
        fs::create_symlink(target, link);
    } catch (const fs::filesystem_error &) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    ASSERT_TRUE(saveConfiguration(link, someValues()));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(loadedValues(target), someValues());
    EXPECT_EQ(folder.names(), std::set<std::string> { "config.qdx" });
    EXPECT_EQ(elsewhere.names(), std::set<std::string> { "real.qdx" });
}

// A file with a second name (a hard link): a save through either name
// reaches both, and the file is not swapped for a new one.
struct HardLinkCase {
    const char *name;
    std::string saved; // the name the save goes to
    std::string second; // the file's other name
    std::string before; // the file's content before the save
};

class HardLinkSaveTest : public ::testing::TestWithParam<HardLinkCase> { };

TEST_P(HardLinkSaveTest, BothNamesShowTheSave)
{
    const HardLinkCase &c = GetParam();
    ScratchFolder folder;
    fs::create_directory(folder / "a");
    const fs::path saved = folder.path() / utf8Path(c.saved);
    const fs::path second = folder.path() / utf8Path(c.second);
    writeBytes(saved, c.before);
    std::error_code error;
    fs::create_hard_link(saved, second, error);
    if (error)
        GTEST_SKIP() << "hard links cannot be made here: " << error.message();
    // What the same save makes of the same file without a second name.
    const fs::path single = folder / "single.qdx";
    writeBytes(single, c.before);
    ASSERT_TRUE(saveConfiguration(single, someValues()));
    const std::string expected = readBytes(single);
    fs::remove(single);
    const std::set<std::string> names = folder.names();

    ASSERT_TRUE(saveConfiguration(saved, someValues()));
    EXPECT_EQ(readBytes(saved), expected);
    EXPECT_EQ(readBytes(second), expected);
    EXPECT_EQ(folder.names(), names) << "a temporary file left behind";

    // A second save, through the other name, reaches the first as well.
    Configuration changed = someValues();
    changed.portNumber = "9";
    ASSERT_TRUE(saveConfiguration(second, changed));
    EXPECT_EQ(loadedValues(saved), changed);
    EXPECT_EQ(readBytes(saved), readBytes(second));
}

INSTANTIATE_TEST_SUITE_P(Names, HardLinkSaveTest,
    ::testing::Values(
        HardLinkCase { "second_name_beside_it", "\xE9\x85\x8D\xE7\xBD\xAE.qdx", "copy.qdx", kOtherLines },
        HardLinkCase { "second_name_in_another_folder", "\xE9\x85\x8D\xE7\xBD\xAE.qdx",
            "a/\xE9\x85\x8D\xE7\xBD\xAE.qdx", kOtherLines },
        // Long old values: the file gets shorter and must be cut.
        HardLinkCase { "file_gets_shorter", "config.qdx", "a/config.qdx",
            "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n\xB6\xCB\xBF\xDA\xBA\xC5=" + std::string(3000, '7')
                + "\r\n" + kOtherLines },
        HardLinkCase { "new_file_without_entries", "config.qdx", "copy.qdx", "" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
