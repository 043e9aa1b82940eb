// Reading commands as manuals print them, the checksums appended to them,
// and writing bytes back as hex text, mixed notation and ASCII reading.

#include "model/checksum.h"
#include "model/command_notation.h"
#include "support/notation_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace velmora;
using velmora::test::NotationCase;
using velmora::test::notationCases;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads text in the "XX XX" layout that formatHexText writes, taking two digits every three
// characters: "0D 0A" gives 0x0D at i = 0 and 0x0A at i = 3. A single trailing character fails the
// i + 1 test and is dropped.
Bytes bytesOfHex(std::string_view hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        bytes.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Second computations of the checksums, written apart from the library's:
// plain arithmetic, and the CRC bit by bit where the library uses a table.
Bytes referenceChecksum(ChecksumKind kind, const Bytes &bytes)
{
    // The sum is kept whole in an int and only reduced at the end: bytes 0x50 0x57 total 167, so
    // Sum8 gives 0xA7 and Neg8 gives (256 - 167) % 256 = 89. The outer % 256 keeps Neg8 at zero
    // when the total is already a multiple of 256.
    const int total = std::accumulate(bytes.begin(), bytes.end(), 0);
    switch (kind) {
    case ChecksumKind::Sum8: return { std::uint8_t(total % 256) };
    case ChecksumKind::Neg8: return { std::uint8_t((256 - total % 256) % 256) };
    case ChecksumKind::Xor8:
        return { std::uint8_t(std::accumulate(bytes.begin(), bytes.end(), 0, std::bit_xor<>())) };
    case ChecksumKind::Or8:
        return { std::uint8_t(std::accumulate(bytes.begin(), bytes.end(), 0, std::bit_or<>())) };
    case ChecksumKind::Crc16Modbus: {
        // The register starts at 0xFFFF, takes each byte into its low bits and is shifted right
        // eight times, folding in 0xA001 whenever a one bit falls out.
        unsigned crc = 0xFFFF;
        for (std::uint8_t b : bytes) {
            crc ^= b;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        // The low byte goes first, so a CRC row's hex ends low byte then high byte.
        return { std::uint8_t(crc & 0xFF), std::uint8_t(crc >> 8) };
    }
    }
    // Reached only for a kind that no case above handles.
    return {};
}

class NotationTable : public ::testing::TestWithParam<NotationCase> { };

TEST_P(NotationTable, ReadsOrRefuses)
{
    const NotationCase &c = GetParam();
    const CommandBuild build = buildCommand(c.input, c.notation, c.checksum);
    // A row with hex text must build and write back exactly that text. A row without hex must be
    // refused at the problem and position it names.
    if (c.hex) {
        // The streamed message is evaluated only when the expectation fails.
        EXPECT_TRUE(build.ok()) << "first fault: " << int(build.errors.front().problem) << " at "
                                << build.errors.front().position;
        EXPECT_EQ(formatHexText(build.bytes), c.hex);
        EXPECT_LE(build.bytes.size(), kMaxCommandBytes);
    } else {
        // ASSERT stops the test before errors.front() is read on a build that succeeded.
        ASSERT_FALSE(build.ok());
        EXPECT_EQ(build.errors.front().problem, c.problem);
        EXPECT_EQ(build.errors.front().position, c.position);
    }
}

// The table's checksum rows hold worked or published values; each must
// agree with the second computation over the range it names.
TEST(NotationTableChecksums, AgreeWithASecondComputation)
{
    std::set<ChecksumKind> covered;
    for (const NotationCase &c : notationCases()) {
        // Rows that are refused, or that carry no checksum, have nothing to compare.
        if (!c.checksum || !c.hex)
            continue;
        SCOPED_TRACE(c.name);
        covered.insert(c.checksum->kind);
        const Bytes whole = bytesOfHex(c.hex);
        const std::size_t width = c.checksum->kind == ChecksumKind::Crc16Modbus ? 2 : 1;
        ASSERT_GE(whole.size(), width);
        // The built bytes are split into the command proper and the checksum appended after it.
        const Bytes input(whole.begin(), whole.end() - std::ptrdiff_t(width));
        const Bytes appended(whole.end() - std::ptrdiff_t(width), whole.end());
        // first is counted from one and last is inclusive, with 0 meaning the end. For example,
        // first = 2 and last = 0 over five input bytes sums input[1] through input[4].
        const std::size_t last = c.checksum->last == 0 ? input.size() : c.checksum->last;
        const Bytes range(
            input.begin() + std::ptrdiff_t(c.checksum->first - 1), input.begin() + std::ptrdiff_t(last));
        EXPECT_EQ(appended, referenceChecksum(c.checksum->kind, range));

        const CommandBuild build = buildCommand(c.input, c.notation, c.checksum);
        // The build must report its checksum starting right after the command, and expose the same
        // tail bytes.
        EXPECT_EQ(build.checksumAt, input.size());
        EXPECT_EQ(Bytes(build.checksumBytes().begin(), build.checksumBytes().end()), appended);
    }
    // Each kind is checked against a worked value.
    EXPECT_EQ(covered.size(), kChecksumKinds.size());
}

// Row names become gtest parameter names, so each must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, NotationTable, ::testing::ValuesIn(notationCases()),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Checksum, AgreesWithASecondComputationOnRandomBytes)
{
    // A fixed seed makes every run draw the same inputs.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 40, so the empty command is included.
        Bytes bytes(std::size_t(random() % 41));
        for (std::uint8_t &b : bytes)
            b = std::uint8_t(random());
        for (ChecksumKind kind : kChecksumKinds)
            ASSERT_EQ(computeChecksum(kind, bytes), referenceChecksum(kind, bytes)) << checksumName(kind);
        // The two's complement makes the whole command add up to zero.
        Bytes withNeg = bytes;
        // Appending the Neg8 byte brings the total to a multiple of 256: 167 + 89 = 256, which
        // Sum8 reduces to 0.
        withNeg.push_back(computeChecksum(ChecksumKind::Neg8, bytes).front());
        EXPECT_EQ(computeChecksum(ChecksumKind::Sum8, withNeg), Bytes { 0 });
    }
}

TEST(Checksum, NamesReadBack)
{
    for (ChecksumKind kind : kChecksumKinds)
        EXPECT_EQ(checksumByName(checksumName(kind)), kind);
    EXPECT_EQ(checksumName(ChecksumKind::Crc16Modbus), "crc16-modbus");
    // Lookup is exact, so other case, a shorter name, empty text and a trailing space all miss.
    for (const char *unknown : { "SUM8", "crc16", "", "sum8 " })
        EXPECT_FALSE(checksumByName(unknown).has_value()) << unknown;
}

// Every fault of an input, in order, each covering what it stands on.
struct FaultsCase {
    const char *name;
    std::u16string input;
    InputNotation notation;
    // Each expected fault gives its problem, then its position and length in UTF-16 units. In
    // "chinese_word", position 1 and length 2 span both Chinese units after the A.
    std::vector<NotationError> expected;
};

class FaultsTest : public ::testing::TestWithParam<FaultsCase> { };

TEST_P(FaultsTest, Located)
{
    const FaultsCase &c = GetParam();
    const CommandBuild build = buildCommand(c.input, c.notation);
    // The counts must match before the faults are compared index by index.
    ASSERT_EQ(build.errors.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(build.errors[i].problem, c.expected[i].problem) << i;
        EXPECT_EQ(build.errors[i].position, c.expected[i].position) << i;
        EXPECT_EQ(build.errors[i].length, c.expected[i].length) << i;
    }
}

using enum NotationProblem;
// In "every_fault_in_order", the Chinese unit is at 0, and "\x4" (1..3) is short because "<" is
// not a hex digit. "<XX>" (4..7) is an unknown name and the final backslash stands alone at 8. The
// 22-letter row reads twenty characters and marks the two past them. "PWR" in hex is one fault of
// length 3, not three.
INSTANTIATE_TEST_SUITE_P(Cases, FaultsTest,
    ::testing::Values(
        // A word of Chinese is one fault; the ASCII around it still reads.
        FaultsCase { "chinese_word", u"A\u5F00\u673AB", InputNotation::Mixed, { { NotAscii, 1, 2 } } },
        FaultsCase { "surrogate_pair_whole", u"\U0001F600", InputNotation::Mixed, { { NotAscii, 0, 2 } } },
        FaultsCase { "every_fault_in_order", u"\u4E2D\\x4<XX>\\", InputNotation::Mixed,
            { { NotAscii, 0, 1 }, { ShortHexEscape, 1, 3 }, { UnknownControlName, 4, 4 },
                { LoneBackslash, 8, 1 } } },
        FaultsCase {
            "escaped_pair_whole", u"\\\U0001F600", InputNotation::Mixed, { { UnknownEscape, 0, 3 } } },
        FaultsCase { "x_at_end", u"\\x", InputNotation::Mixed, { { ShortHexEscape, 0, 2 } } },
        FaultsCase { "control_run", u"\t\t A", InputNotation::Mixed, { { ControlCharacter, 0, 2 } } },
        FaultsCase { "hex_word_run", u"0D PWR 0A", InputNotation::Hex, { { NotHexDigit, 3, 3 } } },
        // The digit count is not worth a word beside other faults.
        FaultsCase { "hex_odd_beside_fault", u"0G", InputNotation::Hex, { { NotHexDigit, 1, 1 } } },
        FaultsCase { "too_long_marks_the_rest", u"ABCDEFGHIJKLMNOPQRSTUV", InputNotation::Mixed,
            { { TooLong, 20, 2 } } }),
    [](const auto &info) { return std::string(info.param.name); });

// Bytes written back: as the box holds them, as the helper fills its input,
// and as the ASCII reading shows them.
struct FormatCase {
    const char *name;
    Bytes bytes;
    const char *hex;
    const char *escaped;
    // Expected writings: hex text, then notation with controls as \x escapes, then notation with
    // controls as <NAME>.
    const char *named;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> { };

TEST_P(FormatTest, Writes)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(formatHexText(c.bytes), c.hex);
    EXPECT_EQ(formatNotation(c.bytes, ControlStyle::Escaped), c.escaped);
    EXPECT_EQ(formatNotation(c.bytes, ControlStyle::Named), c.named);
}

// A literal "<" that would begin a known name is written \x3C, so "<CR>" text never reads back as
// a carriage return. "< >" stays as typed, and a backslash is doubled.
INSTANTIATE_TEST_SUITE_P(Cases, FormatTest,
    ::testing::Values(FormatCase { "empty", {}, "", "", "" },
        FormatCase { "pwr_on_cr", { 0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D }, "50 57 52 20 4F 4E 0D",
            "PWR ON\\x0D", "PWR ON<CR>" },
        FormatCase { "stx_pon_etx", { 0x02, 0x50, 0x4F, 0x4E, 0x03 }, "02 50 4F 4E 03", "\\x02PON\\x03",
            "<STX>PON<ETX>" },
        FormatCase { "backslash", { 0x5C }, "5C", "\\\\", "\\\\" },
        FormatCase { "literal_name_text", { 0x3C, 0x43, 0x52, 0x3E }, "3C 43 52 3E", "\\x3CCR>", "\\x3CCR>" },
        FormatCase { "angle_alone", { 0x3C, 0x20, 0x3E }, "3C 20 3E", "< >", "< >" },
        FormatCase { "high_byte", { 0xA9, 0xFF }, "A9 FF", "\\xA9\\xFF", "\\xA9\\xFF" },
        FormatCase { "del_and_nul", { 0x7F, 0x00 }, "7F 00", "\\x7F\\x00", "<DEL><NUL>" },
        FormatCase { "space_is_itself", { 0x20 }, "20", " ", " " }),
    [](const auto &info) { return std::string(info.param.name); });

// Whatever the formatter writes reads back into the same bytes: every pair
// of bytes, and runs built around "<", ">" and "\".
TEST(FormatNotation, ReadsBackIntoTheSameBytes)
{
    // Returning an AssertionResult lets a failure report both the hex and the text it was written
    // as.
    const auto check = [](const Bytes &bytes) {
        for (ControlStyle style : { ControlStyle::Escaped, ControlStyle::Named }) {
            const std::string text = formatNotation(bytes, style);
            const CommandBuild build
                = buildCommand(std::u16string(text.begin(), text.end()), InputNotation::Mixed);
            if (!build.ok() || build.bytes != bytes)
                return ::testing::AssertionFailure() << formatHexText(bytes) << " written as " << text;
        }
        return ::testing::AssertionSuccess();
    };
    // Every one of the 65536 two-byte commands is checked in both styles.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b)
            ASSERT_TRUE(check({ std::uint8_t(a), std::uint8_t(b) }));
    }
    // These pieces assemble near-escapes and near-names such as "\x1", "<CR" and "<1>", which the
    // formatter must write so that they read back unchanged.
    const Bytes pieces { '<', '>', '\\', 'x', 'C', 'R', '1', 0x0D, ' ' };
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        // Runs are 0 to 8 pieces long.
        Bytes bytes(std::size_t(random() % 9));
        for (std::uint8_t &b : bytes)
            b = pieces[random() % pieces.size()];
        ASSERT_TRUE(check(bytes));
    }
}

TEST(ControlName, NamesControlCharactersOnly)
{
    EXPECT_EQ(controlName(0x00), "NUL");
    EXPECT_EQ(controlName(0x0D), "CR");
    EXPECT_EQ(controlName(0x1B), "ESC");
    EXPECT_EQ(controlName(0x1F), "US");
    EXPECT_EQ(controlName(0x7F), "DEL");
    // Space and bytes above 0x7F have no control name, so the result is empty.
    EXPECT_EQ(controlName(0x20), "");
    EXPECT_EQ(controlName(0x80), "");
}

// A command box's text read as a write sends it.
struct InspectCase {
    const char *name;
    std::string gbk;
    CommandTextVerdict verdict;
    Bytes bytes;
    // The box text as GBK bytes, the expected verdict, the bytes it sends, and whether it holds an
    // odd count of hex digits.
    bool odd;
};

class InspectTest : public ::testing::TestWithParam<InspectCase> { };

TEST_P(InspectTest, ReadsTheBox)
{
    const InspectCase &c = GetParam();
    const CommandTextInspection inspection = inspectCommandText(c.gbk);
    EXPECT_EQ(inspection.verdict, c.verdict);
    EXPECT_EQ(inspection.bytes, c.bytes);
    EXPECT_EQ(inspection.oddDigits(), c.odd);
}

// An odd digit count is padded with a zero nibble ("ABC" gives AB C0). Lower case is illegal, and
// 41 digits are too long. Neither an illegal nor a too-long text yields any bytes.
INSTANTIATE_TEST_SUITE_P(Cases, InspectTest,
    ::testing::Values(InspectCase { "empty", "", CommandTextVerdict::Legal, {}, false },
        InspectCase { "spaced_pairs", "AD 66 01", CommandTextVerdict::Legal, { 0xAD, 0x66, 0x01 }, false },
        InspectCase { "odd_digits_padded", "ABC", CommandTextVerdict::Legal, { 0xAB, 0xC0 }, true },
        InspectCase { "odd_across_full_width_space",
            "AB\xA1\xA1"
            "C",
            CommandTextVerdict::Legal, { 0xAB, 0xC0 }, true },
        InspectCase { "spaces_only", "   ", CommandTextVerdict::Legal, {}, false },
        InspectCase { "lower_case_illegal", "ab12", CommandTextVerdict::Illegal, {}, false },
        InspectCase { "odd_and_illegal", "ABG", CommandTextVerdict::Illegal, {}, false },
        InspectCase { "digits_41", std::string(41, '7'), CommandTextVerdict::TooLong, {}, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
