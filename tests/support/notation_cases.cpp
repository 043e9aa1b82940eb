/*
 * Builds the shared table of command-notation cases once and hands it out as a read-only span.
 * Small helpers fill the NotationCase rows: ok() for accepted input with its expected hex,
 * refused() for a problem and its UTF-16 position, sum() for a checksum request, repeated() for
 * long inputs.
 */
#include "support/notation_cases.h"

#include <vector>

namespace velmora::test {

namespace {

using enum InputNotation;
using enum NotationProblem;

// Fields follow NotationCase's order; problem and position keep their defaults here.
NotationCase ok(const char *name, std::u16string input, InputNotation notation, const char *hex,
    std::optional<ChecksumRequest> checksum = std::nullopt)
{
    return { name, std::move(input), notation, checksum, hex };
}

NotationCase refused(const char *name, std::u16string input, InputNotation notation, NotationProblem problem,
    std::size_t position, std::optional<ChecksumRequest> checksum = std::nullopt)
{
    // hex stays nullptr, which marks the row as refused.
    return { name, std::move(input), notation, checksum, nullptr, problem, position };
}

// A count of zero or less gives empty text.
std::u16string repeated(std::u16string_view piece, int count)
{
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Byte positions count from 1 and include both ends; judging by the rows, a last of 0 means
// through the final byte, as nec_sum8 sums all six bytes.
ChecksumRequest sum(ChecksumKind kind, std::size_t first = 1, std::size_t last = 0)
{
    return { kind, first, last };
}

// Positions of refused rows are UTF-16 indexes of the first fault: bytes_21_escaped has 21
// four-unit escapes, so the 21st starts at 20 × 4 = 80. A checksum that would overflow, or a range
// that cannot fit, is marked at the input's end, as 40 for twenty 01 bytes and 5 for 01 02. A
// fault in the notation itself is reported before any checksum range, as checksum_over_a_fault
// shows.
std::vector<NotationCase> makeCases()
{
    using K = ChecksumKind;
    // Checksum rows worked by hand: nec_sum8 adds 20+81+01+60+01+00 = 0x103 and keeps 03; neg8 is
    // 0x100 − 03 = FD; xor8_framed gives 02^50^4F^4E^03 = 50; or8 over bytes 2 to 6 gives
    // 01|00|02|00|40 = 43; nineteen 01 bytes sum to 13. CRC-16/Modbus is appended low byte first,
    // so the check value 4B37 becomes 37 4B.
    return {
        // Manuals' ASCII commands.
        ok("pwr_on_escaped_cr", u"PWR ON\\r", Mixed, "50 57 52 20 4F 4E 0D"),
        ok("pwr_on_named_cr", u"PWR ON<CR>", Mixed, "50 57 52 20 4F 4E 0D"),
        ok("pwon_cr", u"PWON<CR>", Mixed, "50 57 4F 4E 0D"),
        ok("stx_pon_etx", u"<STX>PON<ETX>", Mixed, "02 50 4F 4E 03"),
        ok("names_in_any_case", u"<stx>PON<Etx>", Mixed, "02 50 4F 4E 03"),
        ok("cr_pow_on_cr", u"\\r*pow=on#\\r", Mixed, "0D 2A 70 6F 77 3D 6F 6E 23 0D"),
        ok("named_cr_pow_on_cr", u"<CR>*pow=on#<CR>", Mixed, "0D 2A 70 6F 77 3D 6F 6E 23 0D"),
        ok("escape_a9_one_byte", u"\\xA9", Mixed, "A9"),
        ok("escapes_lower_case_digits", u"\\xa9\\x0d", Mixed, "A9 0D"),
        ok("escape_then_hex_letter", u"\\x0DA", Mixed, "0D 41"),
        ok("tab_lf_backslash", u"\\t\\n\\\\", Mixed, "09 0A 5C"),
        ok("sp_del_nul_esc_names", u"<SP><DEL><NUL><ESC>", Mixed, "20 7F 00 1B"),
        ok("dc_names_with_digits", u"<DC1><dc3>", Mixed, "11 13"),
        ok("angle_without_name_is_itself", u"a<b c<>d<", Mixed, "61 3C 62 20 63 3C 3E 64 3C"),
        ok("angle_before_escape", u"<\\x3CCR>", Mixed, "3C 3C 43 52 3E"),
        ok("empty", u"", Mixed, ""),
        ok("twenty_bytes", u"ABCDEFGHIJKLMNOPQRST", Mixed,
            "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54"),
        // What cannot become bytes, marked where it stands.
        refused("chinese_character", u"PWR\u4E2DON", Mixed, NotAscii, 3),
        refused("copyright_sign_never_utf8", u"\u00A9", Mixed, NotAscii, 0),
        refused("character_beyond_bmp", u"A\U0001F600", Mixed, NotAscii, 1),
        refused("bare_x4", u"\\x4", Mixed, ShortHexEscape, 0),
        refused("x_without_digits", u"AB\\xZZ", Mixed, ShortHexEscape, 2),
        refused("lone_backslash", u"PWR\\", Mixed, LoneBackslash, 3),
        refused("unknown_escape", u"ON\\q", Mixed, UnknownEscape, 2),
        refused("unknown_name", u"PWR<CE>", Mixed, UnknownControlName, 3),
        refused("digit_name", u"<1>", Mixed, UnknownControlName, 0),
        refused("raw_tab", u"A\tB", Mixed, ControlCharacter, 1),
        refused("bytes_21", u"ABCDEFGHIJKLMNOPQRSTU", Mixed, TooLong, 20),
        refused("bytes_21_escaped", repeated(u"\\x00", 21), Mixed, TooLong, 80),
        // Hex digits as a command box takes them.
        ok("hex_spaced_lower_case", u"50 57 0d", Hex, "50 57 0D"),
        ok("hex_full_width_spaces", u"AD\u3000\u300066", Hex, "AD 66"),
        ok("hex_40_digits", repeated(u"7F", 20), Hex,
            "7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F"),
        ok("hex_empty_spaces", u"   ", Hex, ""),
        refused("hex_odd_digits", u"AB C", Hex, OddDigitCount, 3),
        refused("hex_not_a_digit", u"AB G1", Hex, NotHexDigit, 3),
        refused("hex_tab", u"AB\t12", Hex, NotHexDigit, 2),
        refused("hex_mixed_notation", u"PWR ON<CR>", Hex, NotHexDigit, 0),
        refused("hex_42_digits", repeated(u"7F", 21), Hex, TooLong, 40),
        // Checksums: published vectors and hand-worked ones.
        ok("nec_sum8", u"20 81 01 60 01 00", Hex, "20 81 01 60 01 00 03", sum(K::Sum8)),
        ok("nec_neg8", u"20 81 01 60 01 00", Hex, "20 81 01 60 01 00 FD", sum(K::Neg8)),
        ok("sum8_of_nothing_over_zero", u"00 00", Hex, "00 00 00", sum(K::Sum8)),
        ok("neg8_of_zero_sum", u"80 80", Hex, "80 80 00", sum(K::Neg8)),
        ok("xor8_framed", u"<STX>PON<ETX>", Mixed, "02 50 4F 4E 03 50", sum(K::Xor8)),
        ok("or8_bytes_2_to_6", u"A9 01 00 02 00 40 9A", Hex, "A9 01 00 02 00 40 9A 43", sum(K::Or8, 2, 6)),
        ok("crc16_modbus_read_registers", u"01 03 00 00 00 0A", Hex, "01 03 00 00 00 0A C5 CD",
            sum(K::Crc16Modbus)),
        ok("crc16_modbus_check_string", u"123456789", Mixed, "31 32 33 34 35 36 37 38 39 37 4B",
            sum(K::Crc16Modbus)),
        ok("sum8_from_byte_2", u"<STX>12", Mixed, "02 31 32 63", sum(K::Sum8, 2)),
        ok("sum8_one_byte_range", u"01 02 03", Hex, "01 02 03 02", sum(K::Sum8, 2, 2)),
        ok("checksum_fills_to_20", repeated(u"01", 19), Hex,
            "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 13", sum(K::Sum8)),
        refused("checksum_makes_21", repeated(u"01", 20), Hex, TooLong, 40, sum(K::Sum8)),
        refused("crc_makes_21", repeated(u"01", 19), Hex, TooLong, 38, sum(K::Crc16Modbus)),
        refused("checksum_past_last_byte", u"01 02", Hex, ChecksumRange, 5, sum(K::Sum8, 1, 3)),
        refused("checksum_range_backwards", u"01 02 03", Hex, ChecksumRange, 8, sum(K::Xor8, 3, 2)),
        refused("checksum_of_nothing", u"", Mixed, ChecksumRange, 0, sum(K::Sum8)),
        refused("checksum_over_a_fault", u"\\x4", Mixed, ShortHexEscape, 0, sum(K::Sum8)),
    };
}

} // namespace

// Built on first call by a function-local static, whose initialisation C++ makes thread-safe; the
// span stays valid for the rest of the program.
std::span<const NotationCase> notationCases()
{
    static const std::vector<NotationCase> cases = makeCases();
    return cases;
}

} // namespace velmora::test
