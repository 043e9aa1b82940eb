/*
 * Tests of saving and loading the GBK, CR LF configuration file: values are built in a
 * Configuration, written with saveConfiguration and compared byte for byte with expected texts, or
 * written as raw bytes and read back through loadConfiguration. Several tests check that the
 * one-pass save and load agree with writeProfileValue and readProfileValue applied one entry at a
 * time, in configurationEntries() order. Other tests cover which contents count as a configuration
 * and which paths cannot be read. They also check that a failing or throwing writer leaves the old
 * file and no stray file. The last test checks that keepAside moves a file, or a link, to the
 * first free numbered name.
 */
#include "config/configuration.h"
#include "config/profile.h"
#include "model/slot_table.h"
#include "scratch_folder.h"
#include "support/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;
using namespace std::string_literals;
using velmora::test::gbk;
using velmora::test::readBytes;
using velmora::test::ScratchFolder;
using velmora::test::writeBytes;

namespace {

// Texts below are written with "\n" line ends; files have CR LF.
std::string crlf(const std::string &text)
{
    // Puts '\r' before every '\n', so "a\nb" becomes "a\r\nb"; a text that already held "\r\n"
    // would get "\r\r\n", hence texts here use bare "\n".
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The GBK file for a UTF-8 text written with "\n" line ends.
std::string fileText(const char *utf8)
{
    // Line ends are converted before the GBK encoding.
    return gbk(crlf(utf8));
}

// The value of an entry, named by its section and key.
std::string &entry(Configuration &values, const char *section, const char *key)
{
    // The serial section holds no command slots, so it is resolved here: the port key gives
    // portNumber and any other key in it gives baudRate.
    if (gbk(section) == gbk("串口配置"))
        return gbk(key) == gbk("端口号") ? values.portNumber : values.baudRate;
    // Names are passed GBK-encoded; an unknown pair gives null and throws, so a misspelt name in a
    // test fails loudly instead of touching another slot.
    const CommandSlot *slot = slotByKey(gbk(section), gbk(key));
    if (!slot)
        throw std::invalid_argument(std::string("no entry ") + section + "/" + key);
    // Returned by reference so callers can assign through entry(...).
    return values.commands[*slot];
}

// The values beside configurationEntries(), in save order.
std::vector<std::string> inSaveOrder(const Configuration &values)
{
    // Port, baud rate, then the commands in array order; tests pair this vector index by index
    // with configurationEntries(), so both must share that order.
    std::vector<std::string> ordered { values.portNumber, values.baudRate };
    ordered.insert(ordered.end(), values.commands.begin(), values.commands.end());
    return ordered;
}

// What a load gives the window: empty values for a file it cannot read.
Configuration loaded(const std::filesystem::path &file)
{
    // A failed load yields all-empty values.
    const auto result = loadConfiguration(file);
    return result ? result.value().values : Configuration {};
}

// Port 1, baud rate 9600 and "A5 <wire digits>" for every slot.
Configuration sampleValues()
{
    Configuration values;
    values.portNumber = "1";
    values.baudRate = "9600";
    // For a slot whose wire digits are "01" the value is "A5 01", as in kNewFile.
    for (const CommandSlot &slot : SlotTable::all())
        values.commands[slot] = "A5 " + std::string(slot.wire);
    return values;
}

// The expected save of sampleValues() to a new file: the keys follow the table, not the wire
// digits (VGA1 is 17 while 投影机关 is 12), and the same key such as HDMI1 or 上 appears under more
// than one section.
const char *const kNewFile = R"([串口配置]
端口号=1
波特率=9600

[时序器]
通道1开=A5 01
通道1关=A5 02
通道2开=A5 03
通道2关=A5 04
通道3开=A5 05
通道3关=A5 06
通道4开=A5 07
通道4关=A5 08
通道5开=A5 09
通道5关=A5 0A
通道6开=A5 0B
通道6关=A5 0C
通道7开=A5 0D
通道7关=A5 0E
通道8开=A5 0F
通道8关=A5 10

[投影机]
投影机开=A5 11
投影机关=A5 12
VGA1=A5 17
VGA2=A5 18
HDMI1=A5 19
HDMI2=A5 1A
HOME=A5 1B

[播放器]
播放器开=A5 13
播放器关=A5 14
上=A5 1C
下=A5 1D
左=A5 1E
右=A5 1F
OK=A5 20
返回=A5 21
主页=A5 22
菜单=A5 23
字幕=A5 24
音轨=A5 25
音量+=A5 26
音量-=A5 27
静音=A5 28
快进=A5 29
快退=A5 2A
上一曲=A5 2B
下一曲=A5 2C
播放=A5 2D
暂停=A5 2E
停止=A5 2F

[功放]
功放开=A5 15
功放关=A5 16
movie=A5 30
music=A5 31
game=A5 32
TV=A5 33
computer=A5 34
golf=A5 35
HDMI1=A5 36
HDMI2=A5 37
上=A5 38
下=A5 39
左=A5 3A
右=A5 3B
OK=A5 3C
返回=A5 3D
主页=A5 3E
菜单=A5 3F
音量+=A5 40
音量-=A5 41
静音=A5 42

[扩展]
扩展1=A5 43
扩展2=A5 44
扩展3=A5 45
扩展4=A5 46
扩展5=A5 47
扩展6=A5 48
扩展7=A5 49
扩展8=A5 4A
扩展9=A5 4B
扩展10=A5 4C
扩展11=A5 4D
扩展12=A5 4E
握手指令=A5 62
)";

TEST(SaveConfiguration, NewFileHasSixSectionsInTableOrder)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    ASSERT_TRUE(saveConfiguration(file, sampleValues()));
    EXPECT_EQ(readBytes(file), fileText(kNewFile));
    // Only the target name remains, so no temporary or kept-aside file is left behind.
    EXPECT_EQ(folder.names(), std::set<std::string> { "config.qdx" });
}

TEST(SaveConfiguration, AllEmptyValuesKeepEveryEntry)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    ASSERT_TRUE(saveConfiguration(file, Configuration {}));
    // '.' does not match a line break, so each "key=value" line becomes "key="; header lines hold
    // no '=' and stay.
    const std::string emptied = std::regex_replace(std::string(kNewFile), std::regex("=.*"), "=");
    EXPECT_EQ(readBytes(file), fileText(emptied.c_str()));
    EXPECT_EQ(loaded(file), Configuration {});

    // Emptying the boxes of a filled file empties its values, entries stay.
    ASSERT_TRUE(saveConfiguration(file, sampleValues()));
    // Saving empty values over the filled file must give the same bytes as saving them to a new
    // file.
    ASSERT_TRUE(saveConfiguration(file, Configuration {}));
    EXPECT_EQ(readBytes(file), fileText(emptied.c_str()));
}

// A hand-edited file with a comment, blanks around '=', an unknown key and section, a small-letter
// key and a second header for a section already seen.
const char *const kExistingFile = R"(; velmora settings, edited by hand
[串口配置]
端口号 = 3
备注=installer note

[时序器]
通道1开=old
  通道1关   =   old2
; channel 2 comes later

[其他]
颜色=red

[播放器]
ok=old ok
[功放]
HDMI1=old amp
[时序器]
通道2开=second header, ignored
)";

// Comments, unknown keys and sections and the second 时序器 block keep their text. Known lines are
// rewritten as "key=value" with the table's spelling ("ok" becomes "OK"). Missing keys go after
// the last entry line of the section's first block, before its trailing comment or blank line.
// Missing sections follow at the end in table order, each after a blank line.
const char *const kExistingFileSaved = R"(; velmora settings, edited by hand
[串口配置]
端口号=4
备注=installer note
波特率=115200

[时序器]
通道1开=A5 01
通道1关=
通道2开=
通道2关=
通道3开=
通道3关=
通道4开=
通道4关=
通道5开=
通道5关=
通道6开=
通道6关=
通道7开=
通道7关=
通道8开=
通道8关=
; channel 2 comes later

[其他]
颜色=red

[播放器]
OK=20
播放器开=
播放器关=
上=
下=
左=
右=
返回=
主页=
菜单=
字幕=
音轨=
音量+=
音量-=
静音=
快进=
快退=
上一曲=
下一曲=
播放=
暂停=
停止=
[功放]
HDMI1=36
功放开=
功放关=
movie=
music=
game=
TV=
computer=
golf=
HDMI2=
上=
下=
左=
右=
OK=
返回=
主页=
菜单=
音量+=
音量-=
静音=
[时序器]
通道2开=second header, ignored

[投影机]
投影机开=
投影机关=
VGA1=
VGA2=
HDMI1=19
HDMI2=
HOME=

[扩展]
扩展1=
扩展2=
扩展3=
扩展4=
扩展5=
扩展6=
扩展7=
扩展8=
扩展9=
扩展10=
扩展11=
扩展12=
握手指令=62
)";

TEST(SaveConfiguration, ExistingFileChangesOnlyTheEntries)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    writeBytes(file, fileText(kExistingFile));
    Configuration values;
    values.portNumber = "4";
    values.baudRate = "115200";
    entry(values, "时序器", "通道1开") = "A5 01";
    entry(values, "播放器", "OK") = "20";
    entry(values, "功放", "HDMI1") = "36";
    entry(values, "投影机", "HDMI1") = "19";
    entry(values, "扩展", "握手指令") = "62";
    ASSERT_TRUE(saveConfiguration(file, values));
    EXPECT_EQ(readBytes(file), fileText(kExistingFileSaved));
    // The second 时序器 header is ignored on load, so 通道2开 comes back empty as saved.
    EXPECT_EQ(loaded(file), values);
}

Configuration mixedValues()
{
    Configuration values = sampleValues();
    // An empty value, one with inner and outer blanks and tabs, and a quoted one, to cover the
    // edge forms the save must write as single writes would.
    values.commands[*slotByNumber(4)] = "";
    values.commands[*slotByNumber(39)] = "  A5  28\t";
    values.commands[SlotTable::handshake()] = "\"62\"";
    return values;
}

TEST(SaveConfiguration, SameFileAsSingleWrites)
{
    ScratchFolder folder;
    const auto saved = folder / "saved.qdx";
    const auto written = folder / "written.qdx";
    writeBytes(saved, fileText(kExistingFile));
    writeBytes(written, fileText(kExistingFile));
    // Taken before saving, in configurationEntries() order, so values[i] belongs with entries[i].
    const std::vector<std::string> values = inSaveOrder(mixedValues());

    ASSERT_TRUE(saveConfiguration(saved, mixedValues()));
    const auto entries = configurationEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_TRUE(writeProfileValue(written, entries[i].section, entries[i].key, values[i]));
    // The one-pass save must equal one writeProfileValue per entry, applied in order to an
    // identical starting file.
    EXPECT_EQ(readBytes(saved), readBytes(written));
}

// The one-pass edit against the same writes applied one at a time, on
// starting files of every kind (in memory: the file layer is the same for
// both and each file write waits for the disk).
struct StartCase {
    const char *name;
    std::string content;
};

class SaveEqualsSingleWritesTest : public ::testing::TestWithParam<StartCase> { };

TEST_P(SaveEqualsSingleWritesTest, SameBytes)
{
    const std::vector<std::string> values = inSaveOrder(mixedValues());
    const auto entries = configurationEntries();
    std::vector<ProfileWrite> writes;
    std::string oneByOne = GetParam().content;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        writes.push_back({ entries[i].section, entries[i].key, values[i] });
        // Only the newest write is applied at each step; the span points into writes and is used
        // before the next push_back can move the vector's storage.
        oneByOne = applyProfileWrites(oneByOne, std::span(&writes.back(), 1));
    }
    EXPECT_EQ(applyProfileWrites(GetParam().content, writes), oneByOne);
}

// Starting contents with each line-end kind, no final line end, a byte order mark, keys before any
// header, malformed headers and raw bytes; the "s" literal keeps the embedded NUL that a plain
// char pointer would cut off.
INSTANTIATE_TEST_SUITE_P(Cases, SaveEqualsSingleWritesTest,
    ::testing::Values(StartCase { "empty", "" }, StartCase { "saved_before", fileText(kNewFile) },
        StartCase { "hand_edited", fileText(kExistingFile) },
        StartCase { "lf_line_ends", gbk("[功放]\nok=1\n\n[扩展]\n扩展10=2\n") },
        StartCase { "cr_line_ends", gbk("[功放]\rok=1\r") },
        StartCase { "no_final_line_end", gbk("[投影机]\r\nVGA1=1") },
        StartCase { "byte_order_mark", "\xEF\xBB\xBF" + gbk("[扩展]\r\n") },
        StartCase { "keys_before_sections", gbk("端口号=9\r\n; x\r\n") },
        StartCase { "broken_headers", gbk("[功放\r\nOK=1\r\n[]\r\n[扩展] x\r\n") },
        StartCase { "binary", "\0\xFF\r\r\n=\x81[\n"s }),
    [](const auto &info) { return std::string(info.param.name); });

struct LoadCase {
    const char *name;
    std::string content;
    const char *section;
    const char *key;
    std::string expected;
};

class LoadConfigurationTest : public ::testing::TestWithParam<LoadCase> { };

TEST_P(LoadConfigurationTest, FindsValue)
{
    const LoadCase &c = GetParam();
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    writeBytes(file, c.content);
    Configuration found = loaded(file);
    // entry() also throws here if the case names an unknown key.
    EXPECT_EQ(entry(found, c.section, c.key), c.expected);
    // The one-pass load agrees with one read per entry.
    const std::vector<std::string> values = inSaveOrder(found);
    const auto entries = configurationEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(values[i], readProfileValue(file, entries[i].section, entries[i].key)) << i;
}

// Cases: outer blanks and tabs trimmed while inner ones stay; the same key in two sections kept
// apart; "ok" finding OK; 扩展1 not matched by 扩展10; values taken unchecked; a 12000-character value
// cut to 10239; a second header of a section ignored; non-text bytes before the first header
// skipped.
INSTANTIATE_TEST_SUITE_P(Cases, LoadConfigurationTest,
    ::testing::Values(LoadCase { "blanks_dropped_inner_kept", fileText("[时序器]\n通道1开=  A5  01 \t\n"),
                          "时序器", "通道1开", "A5  01" },
        LoadCase {
            "projector_hdmi1", fileText("[投影机]\nHDMI1=19\n[功放]\nHDMI1=36\n"), "投影机", "HDMI1", "19" },
        LoadCase {
            "amplifier_hdmi1", fileText("[投影机]\nHDMI1=19\n[功放]\nHDMI1=36\n"), "功放", "HDMI1", "36" },
        LoadCase { "small_letters_ok", fileText("[播放器]\nok=20\n"), "播放器", "OK", "20" },
        LoadCase { "extension_1_not_10", fileText("[扩展]\n扩展10=4C\n"), "扩展", "扩展1", "" },
        LoadCase { "extension_10", fileText("[扩展]\n扩展1=43\n扩展10=4C\n"), "扩展", "扩展10", "4C" },
        LoadCase { "empty_entry", fileText("[串口配置]\n端口号=\n波特率=9600\n"), "串口配置", "端口号", "" },
        LoadCase { "not_validated", fileText("[串口配置]\n端口号=COM3\n"), "串口配置", "端口号", "COM3" },
        LoadCase { "long_value_cut", fileText("[扩展]\n握手指令=") + std::string(12000, '7') + "\r\n", "扩展",
            "握手指令", std::string(10239, '7') },
        LoadCase {
            "first_header_counts", fileText("[功放]\nOK=1\n[功放]\nOK=2\n静音=3\n"), "功放", "静音", "" },
        LoadCase { "other_kind_of_file", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\r\n"s + gbk("[功放]\r\nOK=3C\r\n"),
            "功放", "OK", "3C" }),
    [](const auto &info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char *name;
    // A function because the scratch folder exists only inside the test; the captureless lambdas
    // below convert to this pointer type.
    std::filesystem::path (*path)(const ScratchFolder &folder);
    FileError::Kind kind;
};

class UnreadableConfigurationTest : public ::testing::TestWithParam<UnreadableCase> { };

TEST_P(UnreadableConfigurationTest, SaysWhy)
{
    ScratchFolder folder;
    const auto result = loadConfiguration(GetParam().path(folder));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.reason().kind, GetParam().kind);
}

// The folder itself reports NotAFile; an empty path reports Missing, like an absent file.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableConfigurationTest,
    ::testing::Values(UnreadableCase { "missing", [](const ScratchFolder &f) { return f / "missing.qdx"; },
                          FileError::Kind::Missing },
        UnreadableCase {
            "a_folder", [](const ScratchFolder &f) { return f.path(); }, FileError::Kind::NotAFile },
        UnreadableCase { "no_path", [](const ScratchFolder &) { return std::filesystem::path(); },
            FileError::Kind::Missing }),
    [](const auto &info) { return std::string(info.param.name); });

// Only a file holding one of the six sections counts as a configuration:
// anything else would be written to the controller as an empty table.
struct RecognisedCase {
    const char *name;
    std::string content;
    bool recognised;
};

class RecognisedConfigurationTest : public ::testing::TestWithParam<RecognisedCase> { };

TEST_P(RecognisedConfigurationTest, KnowsAConfiguration)
{
    // parseConfiguration works on bytes directly, no file involved.
    EXPECT_EQ(parseConfiguration(GetParam().content).recognised, GetParam().recognised);
}

// Only the presence of a known section header decides: a header with no entries counts, while
// unknown sections, colon-separated lines and raw bytes do not.
INSTANTIATE_TEST_SUITE_P(Contents, RecognisedConfigurationTest,
    ::testing::Values(RecognisedCase { "empty", "", false },
        RecognisedCase { "passwd_like", "root:x:0:0:root:/root:/bin/bash\nbin:x:1:1::/bin:\n", false },
        RecognisedCase { "other_sections", gbk("[其他]\r\n颜色=red\r\n"), false },
        RecognisedCase { "binary", "\0\xFF\r\r\n=\x81[\n"s, false },
        RecognisedCase { "serial_section_only", gbk("[串口配置]\r\n"), true },
        RecognisedCase { "section_in_other_case", gbk("[扩展]\r\n"), true },
        RecognisedCase { "all_empty_entries",
            fileText(std::regex_replace(std::string(kNewFile), std::regex("=.*"), "=").c_str()), true }),
    [](const auto &info) { return std::string(info.param.name); });

std::string trimmed(const std::string &text)
{
    // Strips only spaces and tabs at both ends; an all-blank text gives empty, e.g. "  A5  28\t"
    // gives "A5  28".
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whatever the boxes hold (apart from line breaks, which a single-line box
// cannot), a save followed by a load gives it back without outer blanks.
TEST(SaveConfiguration, EverySavedValueLoadsBack)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    writeBytes(file, fileText(kExistingFile));
    // Characters that mean something in the file format, a NUL (kept by the "s" literal), GBK lead
    // and trail bytes and GBK text, but no line breaks.
    const std::string alphabet = " \t=[];#\"'AF09az\0\x81\x40\x5D\xA1\xFE\xFF"s + gbk("通道扩展");
    // A fixed seed makes a failing round repeat on every run.
    std::mt19937 random(20240601);
    for (int round = 0; round < 50; ++round) {
        Configuration values;
        const auto randomText = [&] {
            std::string value;
            // Lengths from 0 to 11, so empty values occur as well.
            const std::size_t length = random() % 12;
            for (std::size_t i = 0; i < length; ++i)
                value += alphabet[random() % alphabet.size()];
            return value;
        };
        values.portNumber = randomText();
        values.baudRate = randomText();
        for (std::string &value : values.commands)
            value = randomText();
        // Each round saves over the previous round's file, which began as the hand-edited one.
        ASSERT_TRUE(saveConfiguration(file, values));
        const std::vector<std::string> saved = inSaveOrder(values);
        const std::vector<std::string> back = inSaveOrder(loaded(file));
        for (std::size_t i = 0; i < saved.size(); ++i)
            ASSERT_EQ(back[i], trimmed(saved[i])) << "round " << round << ", entry " << i;
    }
}

TEST(SaveConfiguration, ValueWithLineBreakLeavesItsEntry)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    ASSERT_TRUE(saveConfiguration(file, sampleValues()));
    Configuration values = sampleValues();
    values.portNumber = "2";
    entry(values, "功放", "OK") = "3C\r\n[功放]\r\nOK=00";
    // The value holds CR LF and a text that looks like a header and an entry.
    ASSERT_TRUE(saveConfiguration(file, values));
    Configuration back = loaded(file);
    EXPECT_EQ(back.portNumber, "2");
    // Neither "3C" nor "00" loads back: 功放/OK keeps its previous value while the port change in
    // the same save is kept.
    EXPECT_EQ(entry(back, "功放", "OK"), "A5 3C");
}

// A writer that stores the first `limit` bytes and then fails, as a full
// disk or a pulled drive would.
ContentWriter failingAfter(std::size_t limit)
{
    // Returns false even after writing every byte, and a limit above the content size simply
    // writes all of it.
    return [limit](std::FILE *file, std::string_view bytes) {
        const std::string_view part = bytes.substr(0, std::min(limit, bytes.size()));
        std::fwrite(part.data(), 1, part.size(), file);
        return false;
    };
}

// How many bytes reach the temporary file before the failure, given the
// size of the whole content.
struct InterruptCase {
    const char *name;
    std::size_t (*bytesWritten)(std::size_t size);
};

class InterruptedSaveTest : public ::testing::TestWithParam<InterruptCase> { };

TEST_P(InterruptedSaveTest, OldFileStaysByteIdentical)
{
    ScratchFolder folder;
    const Configuration values = sampleValues();
    const std::string old = fileText(kExistingFile);
    const auto file = folder / "config.qdx";
    // The size of the content that a successful save writes.
    writeBytes(file, old);
    ASSERT_TRUE(saveConfiguration(file, values));
    const std::size_t size = readBytes(file).size();
    writeBytes(file, old);

    const std::size_t limit = GetParam().bytesWritten(size);
    // The save reports failure, the old bytes stay and no temporary file is left in the folder.
    EXPECT_FALSE(saveConfiguration(file, values, failingAfter(limit)));
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(folder.names(), std::set<std::string> { "config.qdx" });

    // Without an old file, an interrupted save leaves no file at all.
    EXPECT_FALSE(saveConfiguration(folder / "fresh.qdx", values, failingAfter(limit)));
    EXPECT_EQ(folder.names(), std::set<std::string> { "config.qdx" });
}

// Cut after 0 bytes, 1 byte, half, all but one and all of them.
INSTANTIATE_TEST_SUITE_P(Points, InterruptedSaveTest,
    ::testing::Values(InterruptCase { "nothing", [](std::size_t) { return std::size_t { 0 }; } },
        InterruptCase { "one_byte", [](std::size_t) { return std::size_t { 1 }; } },
        InterruptCase { "half", [](std::size_t size) { return size / 2; } },
        InterruptCase { "all_but_one", [](std::size_t size) { return size - 1; } },
        // The failure is reported after the last byte.
        InterruptCase { "everything", [](std::size_t size) { return size; } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SaveConfiguration, WriterThatThrowsLeavesOldFile)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    const std::string old = fileText(kExistingFile);
    writeBytes(file, old);
    const ContentWriter throwing
        = [](std::FILE *, std::string_view) -> bool { throw std::runtime_error("device gone"); };
    // The exception does not leave saveConfiguration: the call returns false, and the old file and
    // folder stay as they were.
    EXPECT_FALSE(saveConfiguration(file, sampleValues(), throwing));
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(folder.names(), std::set<std::string> { "config.qdx" });
}

} // namespace

// A file moved out of the way of a save keeps its bytes under the first free
// name beside it; a link is moved as the link, its target left alone.
TEST(KeepAside, MovesTheFileToAFreeName)
{
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    // config.qdx.1 is taken, so the first free name is config.qdx.2, and the taken file keeps its
    // bytes.
    writeBytes(folder / "config.qdx.1", "taken");
    writeBytes(file, "root:x:0:0\n");
    const auto kept = keepAside(file);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value(), folder / "config.qdx.2");
    EXPECT_EQ(readBytes(kept.value()), "root:x:0:0\n");
    EXPECT_EQ(readBytes(folder / "config.qdx.1"), "taken");
    EXPECT_FALSE(std::filesystem::exists(file));

    // Nothing to move gives a Missing error, not success.
    const auto missing = keepAside(folder / "missing.qdx");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.reason().kind, FileError::Kind::Missing);

    const auto target = folder / "target.txt";
    writeBytes(target, "text");
    std::error_code error;
    // The name is free again after the move above; where links cannot be created the rest is
    // skipped.
    std::filesystem::create_symlink(target, file, error);
    if (error)
        GTEST_SKIP() << "no symbolic links here";
    const auto link = keepAside(file);
    ASSERT_TRUE(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link.value()));
    // Moving the link leaves its target's bytes unchanged.
    EXPECT_EQ(readBytes(target), "text");
}
