/*
 * Tests the device library's JSON file: parseLibrary turns text into LibraryContent or a
 * LibraryError, writeLibrary writes canonical text, readLibraryFile adds the file and size checks,
 * and libraryErrorText puts an error into words naming the place and the reason. kValid is the
 * canonical form, so parsing it and writing it back must give the same bytes; replaced() derives
 * each variant from it, which is why the line and column numbers expected in messages are counted
 * within kValid's layout. Unknown keys are kept and listed, while keys that repeat, even if they
 * match only after decoding, are refused.
 */
#include "library/library_file.h"
#include "texts/library_texts.h"

#include "config/scratch_folder.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <filesystem>

namespace velmora {
namespace {

// One valid entry; the refusal cases below each break one thing in it.
const char *const kValid = R"({
  "format": "velmora-device-library",
  "version": 1,
  "entries": [
    {
      "id": "epson-escvp21",
      "revision": 2,
      "date": "2026-12-01",
      "author": "张工",
      "group": "投影机",
      "maker": "Epson",
      "models": ["EH-TW7100", "EH-TW9400"],
      "protocol": "ESC/VP21",
      "line": {"baud": 9600, "dataBits": 8, "parity": "none", "stopBits": 1},
      "commands": {
        "电源开": {"hex": "50 57 52 20 4F 4E 0D", "notation": "PWR ON<CR>", "source": "ESC/VP21 command list"},
        "电源关": {"hex": "50 57 52 20 4F 46 46 0D", "notation": "PWR OFF<CR>"},
        "HDMI1": {"hex": "53 4F 55 52 43 45 20 33 30 0D"}
      },
      "sources": [
        {"title": "ESC/VP21 command list", "address": "https://example.com/escvp21"}
      ],
      "notes": [
        "The projector answers 3A when ready."
      ],
      "log": [
        {"date": "2026-12-02", "command": "电源开", "result": "有效", "model": "EH-TW7100", "port": "/dev/ttyUSB0", "reply": "3A"}
      ]
    }
  ]
}
)";

// Replaces only the first occurrence of from in kValid. A from that is not found fails the running
// test, so a variant that no longer matches kValid cannot pass quietly as the unchanged text.
QByteArray replaced(const char *from, const char *to)
{
    QByteArray text(kValid);
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return text.replace(at, qsizetype(qstrlen(from)), to);
}

// Parsing maps the group name to DeviceGroup and each command name to its slot, here power on to
// 17 and HDMI1 to 25. Because the write-back must equal kValid byte for byte, kValid's
// indentation, key order and layout are exactly what writeLibrary emits.
TEST(LibraryFile, TheCanonicalTextReadsAndWritesBackByteForByte)
{
    const auto content = parseLibrary(kValid);
    ASSERT_TRUE(content.ok()) << libraryErrorText(content.reason()).toStdString();
    ASSERT_EQ(content.value().entries.size(), 1U);
    const DeviceEntry &entry = content.value().entries[0];
    EXPECT_EQ(entry.group, DeviceGroup::Projector);
    EXPECT_EQ(entry.models, QStringList({ QStringLiteral("EH-TW7100"), QStringLiteral("EH-TW9400") }));
    ASSERT_EQ(entry.commands.size(), 3U);
    EXPECT_EQ(entry.commands[0].slot->number, 17);
    EXPECT_EQ(entry.commands[2].slot->number, 25);
    EXPECT_EQ(entry.log.at(0).result, MarkResult::Works);
    EXPECT_EQ(writeLibrary(content.value()), QByteArray(kValid));
}

// The file lists HDMI1 first and shuffles each command's keys, yet the output is kValid again:
// commands are written in slot order and their keys in one fixed order.
TEST(LibraryFile, CommandsAreWrittenInSlotOrderOnePerLineWhateverTheFileSOrder)
{
    // HDMI1 before the power commands, and the keys of a command shuffled.
    const QByteArray shuffled = replaced(
        R"("电源开": {"hex": "50 57 52 20 4F 4E 0D", "notation": "PWR ON<CR>", "source": "ESC/VP21 command list"},
        "电源关": {"hex": "50 57 52 20 4F 46 46 0D", "notation": "PWR OFF<CR>"},
        "HDMI1": {"hex": "53 4F 55 52 43 45 20 33 30 0D"})",
        R"("HDMI1": {"hex": "53 4F 55 52 43 45 20 33 30 0D"},
        "电源关": {"notation": "PWR OFF<CR>", "hex": "50 57 52 20 4F 46 46 0D"},
        "电源开": {"source": "ESC/VP21 command list", "hex": "50 57 52 20 4F 4E 0D", "notation": "PWR ON<CR>"})");
    const auto content = parseLibrary(shuffled);
    ASSERT_TRUE(content.ok()) << libraryErrorText(content.reason()).toStdString();
    EXPECT_EQ(writeLibrary(content.value()), QByteArray(kValid));
}

// Unknown keys are added at the top level, in the entry, in its line, in a command and in a log
// mark. They must survive parse, write and parse, and the second write must equal the first, so
// writing is stable. Each listed key carries its entry's id, which is empty at the top level
// (hence "/origin"), and a dotted path with array indices such as log[0].operator.
TEST(LibraryFile, UnknownKeysEverywhereSurviveARoundTripAndAreListed)
{
    QByteArray text
        = replaced(R"("version": 1,)", R"("version": 1, "origin": {"b": [1, 2.5, null], "a": true},)");
    text.replace(R"("protocol": "ESC/VP21",)", R"("protocol": "ESC/VP21", "x-rating": 5,)");
    text.replace(R"("stopBits": 1})", R"("stopBits": 1, "flow": "none"})");
    text.replace(R"("notation": "PWR OFF<CR>"})", R"("notation": "PWR OFF<CR>", "delayMs": 500})");
    text.replace(R"("reply": "3A"})", R"("reply": "3A", "operator": "李"})");
    const auto first = parseLibrary(text);
    ASSERT_TRUE(first.ok()) << libraryErrorText(first.reason()).toStdString();
    const QByteArray written = writeLibrary(first.value());
    const auto second = parseLibrary(written);
    ASSERT_TRUE(second.ok()) << written.toStdString();
    EXPECT_EQ(second.value().entries, first.value().entries);
    EXPECT_EQ(second.value().unknown, first.value().unknown);
    EXPECT_EQ(writeLibrary(second.value()), written);

    QStringList listed;
    for (const UnknownKey &key : unknownKeys(second.value()))
        listed << key.entryId + QLatin1Char('/') + key.path;
    EXPECT_EQ(listed,
        QStringList({ QStringLiteral("/origin"), QStringLiteral("epson-escvp21/x-rating"),
            QStringLiteral("epson-escvp21/line.flow"),
            QStringLiteral("epson-escvp21/commands.电源关.delayMs"),
            QStringLiteral("epson-escvp21/log[0].operator") }));
}

// The entry is built in code rather than parsed, with quotes, a backslash, a tab, a newline, a
// control character, a lone high surrogate, a character outside the basic plane, an empty note, a
// CR LF note and a note that starts with U+FEFF. All of them are expected back unchanged after
// writing and parsing.
TEST(LibraryFile, TextsWithEscapesAndOddCharactersComeBackUnchanged)
{
    LibraryContent content;
    DeviceEntry entry;
    entry.id = QStringLiteral("odd \"id\"");
    entry.group = DeviceGroup::Sequencer;
    entry.maker = QStringLiteral("a\\b\tc\nd\x01e");
    entry.maker += QChar(0xD800); // half a pair: UTF-8 cannot carry it
    entry.protocol = QStringLiteral("𝄞 音乐");
    entry.line = { 115200, 7, Parity::Odd, 3, {} };
    entry.commands.push_back({ &SlotTable::all()[15], QStringLiteral("0a"), {}, {}, {}, {} });
    // Set to upper case before writing because lower-case hex is refused when read (see
    // hexLowerCase).
    entry.commands.back().hex = QStringLiteral("0A");
    entry.notes << QString() << QStringLiteral("\r\n") << QStringLiteral("\uFEFFbom");
    content.entries.push_back(entry);
    const QByteArray written = writeLibrary(content);
    const auto back = parseLibrary(written);
    ASSERT_TRUE(back.ok()) << libraryErrorText(back.reason()).toStdString() << written.toStdString();
    EXPECT_EQ(back.value().entries, content.entries);
}

// A U+FEFF at the start of a string or of a key is part of its text and stays there, unlike the
// mark in front of a whole file that readLibraryFile accepts below.
TEST(LibraryFile, ATextThatBeginsWithAByteOrderMarkKeepsIt)
{
    // A key and a value that begin with U+FEFF, as raw bytes.
    const QByteArray text = replaced(R"("protocol": "ESC/VP21",)",
        "\"protocol\": \"\xEF\xBB\xBF"
        "ESC/VP21\", \"\xEF\xBB\xBF"
        "key\": \"\xEF\xBB\xBF"
        "value\",");
    const auto content = parseLibrary(text);
    ASSERT_TRUE(content.ok()) << libraryErrorText(content.reason()).toStdString();
    const DeviceEntry &entry = content.value().entries.at(0);
    EXPECT_EQ(entry.protocol, QStringLiteral("\uFEFFESC/VP21"));
    // An unknown key is kept in the entry's unknown map under its decoded name, here with its
    // leading U+FEFF.
    EXPECT_EQ(entry.unknown.value(QStringLiteral("\uFEFFkey")).toString(), QStringLiteral("\uFEFFvalue"));
    const auto back = parseLibrary(writeLibrary(content.value()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().entries, content.value().entries);
}

// Empty content must also write text that parses and writes back identically. Three copies of one
// entry with the ids suffixed 0, 1 and 2 must return in the same order.
TEST(LibraryFile, ManyEntriesAndNoneBothRoundTrip)
{
    const auto one = parseLibrary(kValid);
    ASSERT_TRUE(one.ok());
    LibraryContent content;
    EXPECT_EQ(writeLibrary(parseLibrary(writeLibrary(content)).value()), writeLibrary(content));
    for (int i = 0; i < 3; ++i) {
        DeviceEntry entry = one.value().entries[0];
        entry.id += QString::number(i);
        content.entries.push_back(entry);
    }
    const auto back = parseLibrary(writeLibrary(content));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().entries, content.entries);
}

// The line's object with `count` more keys k0, k1, … and then `last`.
QByteArray manyKeys(int count, const char *last)
{
    // For example, manyKeys(2, "x") gives "stopBits": 1, "k0": 0, "k1": 1, "x": 0} which replaces
    // the end of kValid's line object.
    QByteArray text = R"("stopBits": 1)";
    for (int i = 0; i < count; ++i)
        text += ", \"k" + QByteArray::number(i) + "\": " + QByteArray::number(i);
    return text + ", \"" + last + "\": 0}";
}

TEST(LibraryFile, KeysThatDifferOnlyOnceDecodedAreNotTakenForOne)
{
    // Halves of a pair on their own, each beside its character; a backslash
    // written out; many keys in one object.
    for (const QByteArray &line :
        { QByteArray(R"("stopBits": 1, "\ud834": 1, "\udd1e": 2, "𝄞": 3, "a\ud834": 4})"),
            QByteArray(R"("stopBits": 1, "\u0041": 1, "a": 2, "\\u0041": 3})"), manyKeys(40, "k40") }) {
        const auto result = parseLibrary(replaced(R"("stopBits": 1})", line.constData()));
        EXPECT_TRUE(result.ok()) << line.toStdString() << ": "
                                 << (result.ok() ? "" : libraryErrorText(result.reason()).toStdString());
    }
}

// kind is the LibraryError kind expected; said must occur in the message libraryErrorText builds.
struct Refusal {
    const char *name;
    QByteArray text;
    LibraryError::Kind kind;
    const char *said; // a piece of the message: the place or the reason
};

void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class LibraryRefusal : public testing::TestWithParam<Refusal> { };

TEST_P(LibraryRefusal, IsRefusedWithThePlaceAndTheReason)
{
    // Each case is checked for both the error kind and a piece of the message, such as a line and
    // column, a path like commands.HDMI1.hex or the offending value.
    const auto result = parseLibrary(GetParam().text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.reason().kind, GetParam().kind);
    const QString message = libraryErrorText(result.reason());
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().said))) << message.toStdString();
}

using Kind = LibraryError::Kind;
INSTANTIATE_TEST_SUITE_P(Cases, LibraryRefusal,
    testing::Values(Refusal { "brokenJson", replaced(R"("maker": "Epson",)", R"("maker": "Epson")"),
                        Kind::BrokenJson, "第 12 行第 8 列" },
        Refusal { "truncated", QByteArray(kValid).left(200), Kind::BrokenJson, "第 " },
        Refusal { "notUtf8", replaced("Epson", "Eps\xC0\xAFn"), Kind::NotUtf8, "第 11 行第 20 列" },
        Refusal { "notALibrary", R"({"entries": []})", Kind::NotALibrary, "format" },
        Refusal { "array", "[]", Kind::NotALibrary, "format" },
        Refusal { "newerVersion", replaced(R"("version": 1)", R"("version": 2)"), Kind::NewerVersion, "2" },
        Refusal {
            "versionAsText", replaced(R"("version": 1)", R"("version": "1")"), Kind::WrongType, "version" },
        Refusal {
            "noEntries", R"({"format": "velmora-device-library", "version": 1})", Kind::Missing, "entries" },
        Refusal { "entryNotObject", R"({"format": "velmora-device-library", "version": 1, "entries": [1]})",
            Kind::WrongType, "第 1 个条目" },
        Refusal { "noId", replaced(R"("id": "epson-escvp21",)", ""), Kind::Missing, "第 1 个条目 的 id" },
        Refusal { "revisionAsText", replaced(R"("revision": 2)", R"("revision": "2")"), Kind::WrongType,
            "条目 epson-escvp21 的 revision：应当是整数" },
        Refusal {
            "revisionZero", replaced(R"("revision": 2)", R"("revision": 0)"), Kind::BadValue, "revision" },
        Refusal { "modelsAsText", replaced(R"(["EH-TW7100", "EH-TW9400"])", R"("EH-TW7100")"),
            Kind::WrongType, "models" },
        Refusal { "modelNumber", replaced(R"("EH-TW9400")", "9400"), Kind::WrongType, "models[1]" },
        Refusal { "unknownGroup", replaced(R"("投影机")", R"("电视机")"), Kind::UnknownGroup, "“电视机”" },
        Refusal { "unknownSlot", replaced(R"("HDMI1":)", R"("HDMI3":)"), Kind::UnknownSlot,
            "commands.HDMI3：“HDMI3”不是这个设备组的按键" },
        Refusal { "slotOfAnotherGroup", replaced(R"("HDMI1":)", R"("静音":)"), Kind::UnknownSlot, "静音" },
        Refusal { "hexLowerCase", replaced("4F 4E 0D", "4f 4e 0d"), Kind::NotHex, "commands.电源开.hex" },
        Refusal { "hexNotHex", replaced("4F 4E 0D", "PWR"), Kind::NotHex, "电源开" },
        Refusal { "hexTooLong",
            replaced("53 4F 55 52 43 45 20 33 30 0D",
                "53 4F 55 52 43 45 20 33 30 0D 53 4F 55 52 43 45 20 33 30 0D 0D"),
            Kind::HexTooLong, "共 21 字节" },
        Refusal { "hexEmpty", replaced(R"({"hex": "53 4F 55 52 43 45 20 33 30 0D"})", R"({"hex": "  "})"),
            Kind::EmptyHex, "HDMI1" },
        Refusal { "hexMissing", replaced(R"({"hex": "53 4F 55 52 43 45 20 33 30 0D"})", "{}"), Kind::Missing,
            "commands.HDMI1.hex" },
        Refusal { "commandAsText", replaced(R"({"hex": "53 4F 55 52 43 45 20 33 30 0D"})", R"("53")"),
            Kind::WrongType, "commands.HDMI1" },
        Refusal {
            "parity", replaced(R"("parity": "none")", R"("parity": "N")"), Kind::BadValue, "line.parity" },
        Refusal {
            "stopBits", replaced(R"("stopBits": 1)", R"("stopBits": 3)"), Kind::BadValue, "line.stopBits" },
        Refusal {
            "dataBits", replaced(R"("dataBits": 8)", R"("dataBits": 9)"), Kind::BadValue, "line.dataBits" },
        Refusal {
            "baudFraction", replaced(R"("baud": 9600)", R"("baud": 9600.5)"), Kind::WrongType, "line.baud" },
        Refusal { "markResult", replaced(R"("result": "有效")", R"("result": "ok")"), Kind::BadValue,
            "log[0].result" },
        Refusal { "markDate", replaced(R"("date": "2026-12-02")", R"("date": "yesterday")"), Kind::BadValue,
            "log[0].date" },
        Refusal { "markSlot", replaced(R"("command": "电源开")", R"("command": "上")"), Kind::UnknownSlot,
            "log[0].command" },
        Refusal {
            "replyNotHex", replaced(R"("reply": "3A")", R"("reply": ":")"), Kind::NotHex, "log[0].reply" },
        Refusal { "sourceNotObject",
            replaced(
                R"({"title": "ESC/VP21 command list", "address": "https://example.com/escvp21"})", R"("x")"),
            Kind::WrongType, "sources[0]" },
        Refusal { "duplicateId",
            replaced("\n    }\n  ]", "\n    },\n    {\"id\": \"epson-escvp21\", \"group\": \"功放\"}\n  ]"),
            Kind::DuplicateId, "第 2 个条目 的 id：第 30 行第 5 列开始的条目" },
        // The JSON reader keeps the last of two equal keys without a word:
        // a hand-edited id or command would silently vanish.
        Refusal { "idTwiceInOneEntry",
            replaced(R"("id": "epson-escvp21",)", R"("id": "epson-escvp21", "id": "other",)"),
            Kind::DuplicateKey, "第 6 行第 30 列：键“id”" },
        Refusal { "commandTwice", replaced(R"("HDMI1": {)", R"("电源开": {"hex": "00"}, "HDMI1": {)"),
            Kind::DuplicateKey, "第 18 行第 9 列：键“电源开”" },
        Refusal { "keyTwiceWrittenOtherwise",
            replaced(R"("id": "epson-escvp21",)", R"("id": "epson-escvp21", "id": "x",)"), Kind::DuplicateKey,
            "“id”" },
        Refusal { "unknownKeyTwice", replaced(R"("baud": 9600)", R"("baud": 9600, "baud": 19200)"),
            Kind::DuplicateKey, "第 14 行" },
        // Keys are compared as the reader decodes them: an escape, a pair
        // of escaped surrogates and many keys in one object included.
        Refusal { "keyTwiceOnceEscaped",
            replaced(R"("id": "epson-escvp21",)", R"("id": "epson-escvp21", "\u0069d": "x",)"),
            Kind::DuplicateKey, "第 6 行第 30 列：键“id”" },
        Refusal { "keyTwiceAsPairAndCharacter",
            replaced(R"("stopBits": 1})", R"("stopBits": 1, "𝄞": 1, "\ud834\udd1e": 2})"), Kind::DuplicateKey,
            "第 14 行" },
        Refusal { "keyTwiceAmongMany", replaced(R"("stopBits": 1})", manyKeys(40, R"(\u006b7)")),
            Kind::DuplicateKey, "键“k7”" },
        Refusal { "rawTabInText", replaced("The projector answers", "The projector\tanswers"),
            Kind::ControlCharacter, "第 24 行第 23 列" },
        Refusal { "rawLineBreakInKey", replaced(R"("maker":)", "\"ma\nker\":"), Kind::ControlCharacter,
            "第 11 行第 10 列" }),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST(LibraryFile, AFileOverTheLimitIsRefusedFromItsSize)
{
    // A scratch folder for the file, which the test library's ScratchFolder provides.
    test::ScratchFolder folder;
    const auto file = folder / "big.json";
    test::writeBytes(file, kValid);
    // 50 MB that occupy no disk: a parse of them would take seconds.
    std::filesystem::resize_file(file, 50ULL * 1024 * 1024);
    const auto result = readLibraryFile(file);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.reason().kind, LibraryError::Kind::TooLarge);
    EXPECT_EQ(result.reason().number, 50LL * 1024 * 1024);
}

TEST(LibraryFile, FilesReadFromDiskAndMissingOnesAreTold)
{
    test::ScratchFolder folder;
    // A file that starts with a UTF-8 byte order mark is read, and the mark does not disturb the
    // entry's id.
    test::writeBytes(folder / "one.json", std::string("\xEF\xBB\xBF") + kValid);
    const auto read = readLibraryFile(folder / "one.json");
    ASSERT_TRUE(read.ok()) << libraryErrorText(read.reason()).toStdString();
    EXPECT_EQ(read.value().entries.at(0).id, QStringLiteral("epson-escvp21"));
    // A missing path is Unreadable with the file error Missing, and a folder read as a library
    // gives NotAFile.
    const auto missing = readLibraryFile(folder / "none.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.reason().kind, LibraryError::Kind::Unreadable);
    EXPECT_EQ(missing.reason().file.kind, FileError::Kind::Missing);
    const auto folderItself = readLibraryFile(folder.path());
    ASSERT_FALSE(folderItself.ok());
    EXPECT_EQ(folderItself.reason().file.kind, FileError::Kind::NotAFile);
}

} // namespace
} // namespace velmora
