#pragma once

// Command bytes as device manuals print them, and back. A person writes a
// command in one of two notations:
//
//  - mixed: printable ASCII stands for itself; \r \n \t \\ and \xHH are
//    escapes; a control character may be named in angle brackets as manuals
//    print it (<CR>, <STX>, <ESC>, ..., any case). Any other letters and
//    digits in angle brackets are refused, as a mistyped name is far likelier
//    than such text in a command (\x3C writes a "<"); a "<" that opens no
//    such word stands for itself;
//  - hex: hex digits two per byte, spaces (ASCII or full-width) anywhere, as
//    a command box takes them, lower-case digits allowed.
//
// buildCommand reads either into bytes, may append a checksum, and reports
// everything that keeps the result from becoming a command, located in the
// input. The input is the text as typed (UTF-16), not GBK: a character that
// GBK cannot hold must be refused where it stands, not turned into "?".

#include "model/checksum.h"
#include "model/command_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What one command box can hold: 20 bytes.
inline constexpr std::size_t kMaxCommandBytes = kMaxCommandDigits / 2;

enum class InputNotation { Mixed, Hex };

enum class NotationProblem {
    NotAscii, // mixed: a character outside ASCII
    ControlCharacter, // mixed: a control character typed as itself (tab, ...)
    LoneBackslash, // mixed: "\" at the very end
    UnknownEscape, // mixed: "\" before anything but r n t \ x
    ShortHexEscape, // mixed: "\x" not followed by two hex digits
    UnknownControlName, // mixed: <NAME> with a name no control character has
    NotHexDigit, // hex: neither a hex digit nor a space
    OddDigitCount, // hex: the last digit has no partner
    TooLong, // more than kMaxCommandBytes bytes, a checksum included
    ChecksumRange, // the checksum's byte range is empty or passes the last byte
};

struct NotationError {
    NotationProblem problem;
    std::size_t position; // UTF-16 index into the input where the fault starts
    std::size_t length; // UTF-16 units it covers; 0 when it lies past the input
};

// A checksum over bytes first..last, numbered from 1 as manuals count them,
// both included.
struct ChecksumRequest {
    ChecksumKind kind = ChecksumKind::Sum8;
    std::size_t first = 1;
    std::size_t last = 0; // 0: the last byte, however many there are
};

struct CommandBuild {
    std::vector<std::uint8_t> bytes; // the input's bytes, then the checksum's
    std::size_t checksumAt = 0; // index of the first checksum byte; bytes.size() without one
    std::size_t checksumFirst = 0; // the range actually asked for (1-based); 0 without a checksum
    std::size_t checksumLast = 0;
    // In input order; a range or length fault after the input's own. A
    // checksum is computed only over an input without faults.
    std::vector<NotationError> errors;

    bool ok() const { return errors.empty(); }
    std::span<const std::uint8_t> inputBytes() const { return { bytes.data(), checksumAt }; }
    std::span<const std::uint8_t> checksumBytes() const
    {
        return std::span<const std::uint8_t>(bytes).subspan(checksumAt);
    }
};

CommandBuild buildCommand(std::u16string_view input, InputNotation notation,
    const std::optional<ChecksumRequest> &checksum = std::nullopt);

// The hex text as a command box holds it: two upper-case digits per byte,
// one space between bytes ("50 57 0D").
std::string formatHexText(std::span<const std::uint8_t> bytes);

// The bytes in mixed notation (ASCII). Escaped writes every byte outside
// printable ASCII as \xHH; Named writes the control characters by their
// names (<CR>) and is the ASCII reading of a command. Either reads back into
// the same bytes: a backslash is written \\, and a "<" that would open a name
// is written \x3C.
enum class ControlStyle { Escaped, Named };
std::string formatNotation(std::span<const std::uint8_t> bytes, ControlStyle style);

// The name of a control character (0x00-0x1F, 0x7F) as manuals print it
// ("CR"), or empty for any other byte.
std::string_view controlName(std::uint8_t byte);

// What a command box's text (GBK) sends, by the rules a write applies.
struct CommandTextInspection {
    CommandTextVerdict verdict = CommandTextVerdict::Legal;
    std::size_t digits = 0; // length of the text without its spaces
    std::vector<std::uint8_t> bytes; // the bytes a write sends; empty unless Legal

    // A legal text whose last digit is sent with a 0 beside it (ABC as AB C0).
    bool oddDigits() const { return verdict == CommandTextVerdict::Legal && digits % 2 != 0; }
};
CommandTextInspection inspectCommandText(std::string_view gbkText);

} // namespace velmora
