// velmora-cli's hex and show, run in this process: hex against the table of
// commands the window's helper is tested with, show on a saved file.

#include "cli/cli_run.h"
#include "config/configuration.h"
#include "model/command_notation_text.h"
#include "model/slot_table.h"
#include "support/notation_cases.h"
#include "support/recording_console.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace velmora;
using velmora::test::NotationCase;
using velmora::test::RecordingConsole;

namespace {

int run(const QStringList &arguments, RecordingConsole &console)
{
    cli::CliContext context;
    context.console = &console;
    // No command here opens a port.
    context.resolver = [](int) { return QString(); };
    return cli::runCli(arguments, context);
}

// A row of the table as a command line: the text one argument, as quoted in
// a shell.
QStringList hexLine(const NotationCase &c)
{
    QStringList line { QStringLiteral("hex"), QString::fromStdU16String(c.input) };
    if (c.notation == InputNotation::Hex)
        line << QStringLiteral("--input") << QStringLiteral("hex");
    if (c.checksum) {
        line << QStringLiteral("--checksum") << fromAscii(checksumName(c.checksum->kind));
        if (c.checksum->first != 1)
            line << QStringLiteral("--from") << QString::number(c.checksum->first);
        if (c.checksum->last != 0)
            line << QStringLiteral("--to=%1").arg(c.checksum->last);
    }
    return line;
}

class HexTable : public ::testing::TestWithParam<NotationCase> { };

// What the helper offers, hex prints; what it refuses, hex refuses with the
// same words, naming every fault.
TEST_P(HexTable, PrintsWhatTheHelperOffers)
{
    const NotationCase &c = GetParam();
    RecordingConsole console;
    const int status = run(hexLine(c), console);
    if (c.hex) {
        EXPECT_EQ(status, cli::kSuccess) << console.errText.toStdString();
        EXPECT_EQ(console.outText, QString::fromLatin1(c.hex) + QLatin1Char('\n'));
        EXPECT_EQ(console.errText, QString());
        return;
    }
    EXPECT_EQ(status, cli::kBadInput);
    EXPECT_EQ(console.outText, QString());
    const QString input = QString::fromStdU16String(c.input);
    const CommandBuild build = buildCommand(c.input, c.notation, c.checksum);
    QString expected;
    for (const NotationError &error : build.errors)
        expected += QStringLiteral("velmora-cli: ") + describeNotationError(error, input, build)
            + QLatin1Char('\n');
    EXPECT_EQ(console.errText.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Rows, HexTable, ::testing::ValuesIn(velmora::test::notationCases()),
    [](const auto &info) { return std::string(info.param.name); });

// A text with thousands of faults: the first few where they stand, then
// how many there are, not a line for each.
struct ManyFaultsCase {
    const char *name;
    QString piece; // one fault, repeated
    InputNotation notation;
};

class ManyFaultsTest : public ::testing::TestWithParam<ManyFaultsCase> { };

TEST_P(ManyFaultsTest, FirstFewAndTheCount)
{
    constexpr int kFaults = 64000;
    const ManyFaultsCase &c = GetParam();
    const QString input = c.piece.repeated(kFaults);
    const CommandBuild build = buildCommand(utf16View(input), c.notation, std::nullopt);
    ASSERT_EQ(build.errors.size(), std::size_t(kFaults)) << "a fault per piece";
    QStringList arguments { QStringLiteral("hex"), input };
    if (c.notation == InputNotation::Hex)
        arguments << QStringLiteral("--input") << QStringLiteral("hex");
    RecordingConsole console;
    EXPECT_EQ(run(arguments, console), cli::kBadInput);
    EXPECT_EQ(console.outText, QString());
    QString expected;
    for (std::size_t i = 0; i < 10; ++i)
        expected += QStringLiteral("velmora-cli: ") + describeNotationError(build.errors[i], input, build)
            + QLatin1Char('\n');
    expected += QStringLiteral("velmora-cli: 共 64000 处错误，以上是前 10 处\n");
    EXPECT_EQ(console.errText.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Texts, ManyFaultsTest,
    ::testing::Values(ManyFaultsCase { "hex_letters", QStringLiteral("G "), InputNotation::Hex },
        ManyFaultsCase { "unknown_escapes", QStringLiteral("\\q"), InputNotation::Mixed }),
    [](const auto &info) { return std::string(info.param.name); });

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString save(const Configuration &values)
    {
        const QString file = dir.filePath(QStringLiteral("影院.mbqdx"));
        EXPECT_TRUE(saveConfiguration(std::filesystem::path(file.toStdU16String()), values));
        return file;
    }

    QTemporaryDir dir;
    RecordingConsole console;
};

// Every non-empty slot in table order, columns aligned for the eye (wide
// characters take two), the slots a write refuses or pads marked and said
// why.
TEST_F(ShowTest, ListsTheSlotsWithTheirReading)
{
    Configuration values;
    values.portNumber = "3";
    values.commands[*slotByNumber(1)] = "01 02";
    values.commands[*slotByNumber(17)] = "50 57 52 20 4F 4E 0D";
    values.commands[*slotByNumber(54)] = std::string(42, '1');
    values.commands[*slotByNumber(69)] = "AB C";
    values.commands[SlotTable::handshake()] = "zz";
    const QString file = save(values);

    EXPECT_EQ(run({ QStringLiteral("show"), file }, console), cli::kSuccess) << console.errText.toStdString();
    EXPECT_EQ(console.errText, QString());
    EXPECT_EQ(console.outText.toStdString(),
        "  时序器  通道1开           01 02                 <SOH><STX>\n"
        "  投影机  电源开            50 57 52 20 4F 4E 0D  PWR ON<CR>\n"
        "! 功放    HDMI1             111111111111111111111111111111111111111111  "
        "数据超长：超过 20 字节，写入数据时会被拒绝\n"
        "! 扩展    扩展3             AB C0                 \\xAB\\xC0  "
        "十六进制数字有 3 个（奇数）：最后一位会补 0，作为 C0 发送\n"
        "! 扩展    K7效果器握手指令  zz  "
        "非法：含有不是十六进制数字（0-9、大写 A-F）的字符，写入数据时会被拒绝\n");
}

TEST_F(ShowTest, AFileWithoutCommands)
{
    const QString file = save(Configuration {});
    EXPECT_EQ(run({ QStringLiteral("show"), file }, console), cli::kSuccess);
    EXPECT_EQ(console.outText, QString());
    EXPECT_TRUE(console.errText.contains(QStringLiteral("中没有任何指令"))) << console.errText.toStdString();
}

TEST_F(ShowTest, WhatIsNoConfigurationIsRefused)
{
    EXPECT_EQ(run({ QStringLiteral("show"), dir.filePath(QStringLiteral("nowhere.mbqdx")) }, console),
        cli::kBadInput);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("找不到配置文件"))) << console.errText.toStdString();
}

} // namespace

namespace {

// Pasted hex read in mixed notation is most likely a mistake: said on
// stderr, with the way to read it as hex; the bytes and the exit status stay
// what the notation gives.
struct HexLookingCase {
    const char *name;
    const char *text;
    bool hexInput;
    bool warned;
};

class HexLookingTest : public ::testing::TestWithParam<HexLookingCase> { };

TEST_P(HexLookingTest, WarnedOnlyWhereItLooksLikeHex)
{
    const HexLookingCase &c = GetParam();
    QStringList arguments { QStringLiteral("hex"), QString::fromUtf8(c.text) };
    if (c.hexInput)
        arguments << QStringLiteral("--input") << QStringLiteral("hex");
    RecordingConsole console;
    EXPECT_EQ(run(arguments, console), cli::kSuccess);
    EXPECT_EQ(console.errText.contains(QStringLiteral("--input hex")), c.warned)
        << console.errText.toStdString();
    EXPECT_FALSE(console.outText.isEmpty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, HexLookingTest,
    ::testing::Values(
        HexLookingCase { "pasted_hex", "AA 55 01 01 BB", false, true },
        HexLookingCase { "lower_case_pairs", "aa 0d", false, true },
        HexLookingCase { "read_as_hex", "AA 55 01 01 BB", true, false },
        HexLookingCase { "words", "PWR ON<CR>", false, false },
        HexLookingCase { "one_pair_alone", "AB", false, false },
        HexLookingCase { "a_word_among_pairs", "AA 55 ON", false, false }),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
