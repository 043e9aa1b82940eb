// The Chinese words both front ends show for command notation: where a
// fault stands (counted in characters a person sees) and why.

#include "model/command_notation_text.h"
#include "model/slot_table.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Each row parses input in the given notation with the optional checksum (empty asks for none).
// expected is the whole text describeNotationError must give for the first error. name becomes the
// instance name, so it must be unique and a valid identifier.
struct MessageCase {
    const char *name;
    QString input;
    InputNotation notation;
    std::optional<ChecksumRequest> checksum;
    QString expected; // the first fault's message
};

class FirstFaultMessage : public ::testing::TestWithParam<MessageCase> { };

TEST_P(FirstFaultMessage, Reads)
{
    const MessageCase &c = GetParam();
    // The original QString and the whole build go to describeNotationError with the error, since
    // the messages quote the input and, in the length and checksum cases, state byte counts.
    const CommandBuild build = buildCommand(utf16View(c.input), c.notation, c.checksum);
    // ok() must be false before errors.front() is read; ASSERT stops the test here rather than
    // reading a first error that may not exist.
    ASSERT_FALSE(build.ok());
    EXPECT_EQ(describeNotationError(build.errors.front(), c.input, build), c.expected);
}

// Most cases share this text, so they pin only the position prefix and the quoted characters.
const QString kNotAscii = notationProblemText(NotationProblem::NotAscii);

// Positions count characters a person sees, from 1. In "PWR 开机 ON" the space is character 4, so
// the run is 5–6. In "A😀😀" each emoji is two UTF-16 units but one character, giving 2–3.
// long_fault_cut names all 20 characters but quotes only 12 and an ellipsis. 21 'A' make 21 bytes
// against the 20-byte limit, reported from character 21. Twenty "01" bytes plus the Sum8 byte also
// make 21. Bytes 1 to 3 do not fit in two bytes.
INSTANTIATE_TEST_SUITE_P(Cases, FirstFaultMessage,
    ::testing::Values(MessageCase { "chinese", QStringLiteral("PWR中ON"), InputNotation::Mixed, {},
                          QStringLiteral("第 4 个字符“中”：") + kNotAscii },
        MessageCase { "pair_whole", QStringLiteral("😀A"), InputNotation::Mixed, {},
            QStringLiteral("第 1 个字符“😀”：") + kNotAscii },
        MessageCase { "control_by_name", QStringLiteral("A\tB"), InputNotation::Mixed, {},
            QStringLiteral("第 2 个字符“<HT>”：") + notationProblemText(NotationProblem::ControlCharacter) },
        // A fault of several characters names the run it covers; one that
        // begins after a character beyond the basic plane counts it once.
        MessageCase { "run_of_two", QStringLiteral("开机"), InputNotation::Mixed, {},
            QStringLiteral("第 1–2 个字符“开机”：") + kNotAscii },
        MessageCase { "run_inside", QStringLiteral("PWR 开机 ON"), InputNotation::Mixed, {},
            QStringLiteral("第 5–6 个字符“开机”：") + kNotAscii },
        MessageCase { "run_of_pairs", QStringLiteral("A😀😀"), InputNotation::Mixed, {},
            QStringLiteral("第 2–3 个字符“😀😀”：") + kNotAscii },
        MessageCase { "escape_run", QStringLiteral("AB\\q"), InputNotation::Mixed, {},
            QStringLiteral("第 3–4 个字符“\\q”：") + notationProblemText(NotationProblem::UnknownEscape) },
        MessageCase { "unknown_name_run", QStringLiteral("<CRR>"), InputNotation::Mixed, {},
            QStringLiteral("第 1–5 个字符“<CRR>”：")
                + notationProblemText(NotationProblem::UnknownControlName) },
        MessageCase { "one_bad_digit", QStringLiteral("12 G4"), InputNotation::Hex, {},
            QStringLiteral("第 4 个字符“G”：") + notationProblemText(NotationProblem::NotHexDigit) },
        MessageCase { "long_fault_cut", QString(20, QChar(0x4E2D)), InputNotation::Mixed, {},
            QStringLiteral("第 1–20 个字符“") + QString(12, QChar(0x4E2D)) + QStringLiteral("…”：")
                + kNotAscii },
        MessageCase { "too_long_from_the_input", QString(21, QLatin1Char('A')), InputNotation::Mixed, {},
            QStringLiteral("从第 21 个字符起：共 21 字节，超过 20 字节的上限") },
        MessageCase { "too_long_by_the_checksum", QStringLiteral("01").repeated(20), InputNotation::Hex,
            ChecksumRequest { ChecksumKind::Sum8 },
            QStringLiteral("共 21 字节，超过 20 字节的上限（含校验字节）") },
        MessageCase { "range_past_the_end", QStringLiteral("01 02"), InputNotation::Hex,
            ChecksumRequest { ChecksumKind::Sum8, 1, 3 },
            QStringLiteral("校验范围第 1 到第 3 字节不在已有的第 1 到第 2 字节之内") },
        MessageCase { "nothing_to_check", QString(), InputNotation::Mixed,
            ChecksumRequest { ChecksumKind::Xor8 }, QStringLiteral("没有可以计算校验的字节") }),
    [](const auto &info) { return std::string(info.param.name); });

// A character beyond the basic plane is one character, not two.
TEST(CharacterNumber, CountsPairsOnce)
{
    // characterNumber takes a UTF-16 offset: offsets 0, 2 and 4 start the first emoji, the second
    // emoji and B, so they read as characters 1, 2 and 3.
    const QString text = QStringLiteral("😀😀B");
    EXPECT_EQ(characterNumber(text, 0), 1);
    EXPECT_EQ(characterNumber(text, 2), 2);
    EXPECT_EQ(characterNumber(text, 4), 3);
}

TEST(CommandTextWarning, OnlyForWhatAWriteRefusesOrPads)
{
    // "AD 66" and "" give no warning. "AB C" passes with its space, unlike checkCommandText("AD
    // 66"), and its 3 digits get the padding warning for C0. Lower case and 42 digits (past 40)
    // start with the Illegal and TooLong verdict words.
    EXPECT_TRUE(commandTextWarning(inspectCommandText("AD 66")).isEmpty());
    EXPECT_TRUE(commandTextWarning(inspectCommandText("")).isEmpty());
    EXPECT_EQ(commandTextWarning(inspectCommandText("AB C")),
        QStringLiteral("十六进制数字有 3 个（奇数）：最后一位会补 0，作为 C0 发送"));
    EXPECT_TRUE(commandTextWarning(inspectCommandText("ab")).startsWith(QStringLiteral("非法")));
    EXPECT_TRUE(
        commandTextWarning(inspectCommandText(std::string(42, 'A'))).startsWith(QStringLiteral("数据超长")));
}

struct SlotCaptionCase {
    int number;
    const char *caption;
};

class SlotCaptionTest : public ::testing::TestWithParam<SlotCaptionCase> { };

// The group is named unless the label already begins with it; a label
// found in several groups (HDMI1, 电源开) is told apart by it.
TEST_P(SlotCaptionTest, AsTheWindowLabelsIt)
{
    // The slot pointer is dereferenced unchecked, so every number listed must name a slot in the
    // table.
    EXPECT_EQ(slotCaption(*slotByNumber(GetParam().number)).toStdString(), GetParam().caption);
}

// Slot 1 puts the group before label and sub-label. 69's label already starts with its group, so
// it stands alone; 98's does not, so it is prefixed. Instance names come from the numbers, which
// must stay unique.
INSTANTIATE_TEST_SUITE_P(Slots, SlotCaptionTest,
    ::testing::Values(SlotCaptionCase { 1, "时序器 通道1开" }, SlotCaptionCase { 16, "时序器 通道8关" },
        SlotCaptionCase { 17, "投影机 电源开" }, SlotCaptionCase { 19, "播放器 电源开" },
        SlotCaptionCase { 25, "投影机 HDMI1" }, SlotCaptionCase { 54, "功放 HDMI1" },
        SlotCaptionCase { 69, "扩展3" }, SlotCaptionCase { kHandshakeSlotNumber, "扩展 K7效果器握手指令" }),
    [](const auto &info) { return "slot_" + std::to_string(info.param.number); });

} // namespace
