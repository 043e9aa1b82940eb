/*
 * Turns typed command text into bytes and bytes back into text. A Reader walks the UTF-16 input
 * once, in mixed or hex notation. It records the input index of every byte and merges runs of the
 * same per-character fault. buildCommand then may append a checksum over a 1-based range, and
 * marks a command longer than kMaxCommandBytes from the first byte that does not fit.
 * formatNotation uses the same nameEnd test as the reader, so its text reads back into the same
 * bytes.
 */
#include "model/command_notation.h"

#include <array>

namespace velmora {

namespace {

// Names as manuals print the control characters, in byte order; SP and DEL
// are read too.
constexpr std::array<std::string_view, 32> kControlNames { "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK",
    "BEL", "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN",
    "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US" };

constexpr char16_t kFullWidthSpace = u'\u3000';

bool isAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// 0..15 for a hex digit of either case, -1 otherwise.
int anyCaseHexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

std::optional<std::uint8_t> controlByName(std::u16string_view name)
{
    // Only the input is upper-cased, as the known names are stored in upper case, so "cr", "Cr"
    // and "CR" all match.
    const auto equals = [name](std::string_view known) {
        if (known.size() != name.size())
            return false;
        for (std::size_t i = 0; i < known.size(); ++i) {
            if (upper(name[i]) != char16_t(known[i]))
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < kControlNames.size(); ++i) {
        if (equals(kControlNames[i]))
            return std::uint8_t(i);
    }
    // SP and DEL lie outside the 32-entry table and are checked on their own.
    if (equals("SP"))
        return std::uint8_t(0x20);
    if (equals("DEL"))
        return std::uint8_t(0x7F);
    return std::nullopt;
}

// The end of "<NAME>" starting at `open` (one past ">"), or 0 when the "<"
// opens no name and stands for itself. Shared by reading and writing, so
// that what is written as a literal "<" is read as one.
template <typename Text> std::size_t nameEnd(const Text &text, std::size_t open)
{
    // "<CR>" with open at 0 stops at i = 3 on ">" and returns 4. "<>", "<C" at the end and "<C R>"
    // all return 0.
    std::size_t i = open + 1;
    while (i < text.size() && isAsciiAlnum(char16_t(text[i])))
        ++i;
    if (i == open + 1 || i >= text.size() || text[i] != '>')
        return 0;
    return i + 1;
}

class Reader {
public:
    explicit Reader(std::u16string_view input)
        : m_input(input)
    {
    }

    void readMixed();
    void readHex();

    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> sources; // where in the input each byte begins
    std::vector<NotationError> errors;

private:
    void put(std::uint8_t byte, std::size_t source)
    {
        bytes.push_back(byte);
        sources.push_back(source);
    }

    // A run of the same fault character by character is one error.
    void fault(NotationProblem problem, std::size_t position, std::size_t length)
    {
        if (!errors.empty()) {
            NotationError &last = errors.back();
            const bool runs = problem == NotationProblem::NotAscii
                || problem == NotationProblem::ControlCharacter || problem == NotationProblem::NotHexDigit;
            // Only per-character faults merge, and only when the new one starts where the last
            // ended. In hex, "G G" gives two faults, because the skipped space breaks the run.
            if (runs && last.problem == problem && last.position + last.length == position) {
                last.length += length;
                return;
            }
        }
        errors.push_back({ problem, position, length });
    }

    std::size_t escape(std::size_t i);

    std::u16string_view m_input;
};

// Reads the escape at i; returns the index after it.
std::size_t Reader::escape(std::size_t i)
{
    const std::size_t n = m_input.size();
    if (i + 1 >= n) {
        fault(NotationProblem::LoneBackslash, i, 1);
        return n;
    }
    switch (m_input[i + 1]) {
    case u'r': put(0x0D, i); return i + 2;
    case u'n': put(0x0A, i); return i + 2;
    case u't': put(0x09, i); return i + 2;
    case u'\\': put(0x5C, i); return i + 2;
    case u'x': {
        // Each digit is read only if it exists, so a short input yields -1 instead of reading past
        // the end.
        const int high = i + 2 < n ? anyCaseHexValue(m_input[i + 2]) : -1;
        const int low = high >= 0 && i + 3 < n ? anyCaseHexValue(m_input[i + 3]) : -1;
        // The fault covers only what was taken: "\xG1" marks two units and resumes at G, which is
        // then read as text. "\x4" at the end marks three.
        if (low < 0) {
            fault(NotationProblem::ShortHexEscape, i, high >= 0 ? 3 : 2);
            return i + (high >= 0 ? 3 : 2);
        }
        put(std::uint8_t(high * 16 + low), i);
        return i + 4;
    }
    default: {
        // The escaped character is covered whole, a surrogate pair too.
        const char16_t next = m_input[i + 1];
        // A high surrogate followed by a low one is one character, so reading resumes after the
        // whole pair.
        const bool pair = next >= 0xD800 && next <= 0xDBFF && i + 2 < n && m_input[i + 2] >= 0xDC00
            && m_input[i + 2] <= 0xDFFF;
        fault(NotationProblem::UnknownEscape, i, pair ? 3 : 2);
        return i + (pair ? 3 : 2);
    }
    }
}

void Reader::readMixed()
{
    std::size_t i = 0;
    while (i < m_input.size()) {
        const char16_t c = m_input[i];
        if (c == u'\\') {
            i = escape(i);
        } else if (c == u'<' && nameEnd(m_input, i) != 0) {
            const std::size_t end = nameEnd(m_input, i);
            // For "<CR>" with i = 0 and end = 4, the name is the two units from index 1.
            if (const auto byte = controlByName(m_input.substr(i + 1, end - i - 2)))
                put(*byte, i);
            else
                fault(NotationProblem::UnknownControlName, i, end - i);
            // An unknown name is skipped whole, so its letters are not read again as text.
            i = end;
        } else if (c >= 0x20 && c <= 0x7E) {
            put(std::uint8_t(c), i);
            ++i;
        } else {
            // Below 0x80 only control characters and DEL reach here, since printable ASCII was
            // handled above.
            fault(c < 0x80 ? NotationProblem::ControlCharacter : NotationProblem::NotAscii, i, 1);
            ++i;
        }
    }
}

void Reader::readHex()
{
    // high is a pending first digit, or -1 when there is none. highAt keeps its index as the
    // source of the byte it starts.
    int high = -1;
    std::size_t highAt = 0;
    for (std::size_t i = 0; i < m_input.size(); ++i) {
        const char16_t c = m_input[i];
        // Spaces leave high as it is, so "4 1" reads as 0x41, the same as "41".
        if (c == u' ' || c == kFullWidthSpace)
            continue;
        const int value = anyCaseHexValue(c);
        if (value < 0) {
            // A bad character does not clear high either: "4G1" gives a NotHexDigit fault and
            // still pairs 4 with 1.
            fault(NotationProblem::NotHexDigit, i, 1);
        } else if (high < 0) {
            high = value;
            highAt = i;
        } else {
            put(std::uint8_t(high * 16 + value), highAt);
            high = -1;
        }
    }
    // With other faults the digits are not worth counting.
    if (high >= 0 && errors.empty())
        fault(NotationProblem::OddDigitCount, highAt, 1);
}

} // namespace

CommandBuild buildCommand(
    std::u16string_view input, InputNotation notation, const std::optional<ChecksumRequest> &checksum)
{
    Reader reader(input);
    if (notation == InputNotation::Mixed)
        reader.readMixed();
    else
        reader.readHex();

    CommandBuild build;
    build.bytes = std::move(reader.bytes);
    // Set before any checksum is appended, so that inputBytes and checksumBytes split at this
    // index.
    build.checksumAt = build.bytes.size();
    build.errors = std::move(reader.errors);
    const bool readable = build.errors.empty();

    // A faulty input gets neither a checksum nor a range check.
    if (checksum && readable) {
        const std::size_t count = build.bytes.size();
        build.checksumFirst = checksum->first;
        // With first 2 and last 0 over five bytes, bytes 2..5 (indices 1..4) are summed.
        build.checksumLast = checksum->last == 0 ? count : checksum->last;
        // An empty input with a checksum fails here, because last becomes 0 and first is 1.
        if (build.checksumFirst < 1 || build.checksumFirst > build.checksumLast
            || build.checksumLast > count) {
            build.errors.push_back({ NotationProblem::ChecksumRange, input.size(), 0 });
        } else {
            const auto range
                = std::span<const std::uint8_t>(build.bytes)
                      .subspan(build.checksumFirst - 1, build.checksumLast - build.checksumFirst + 1);
            const std::vector<std::uint8_t> sum = computeChecksum(checksum->kind, range);
            build.bytes.insert(build.bytes.end(), sum.begin(), sum.end());
        }
    }

    // Checked after the checksum, so its bytes count too, and checked even when earlier faults
    // exist.
    if (build.bytes.size() > kMaxCommandBytes) {
        // Marked from the first byte that does not fit to the end.
        const std::size_t at
            = kMaxCommandBytes < reader.sources.size() ? reader.sources[kMaxCommandBytes] : input.size();
        build.errors.push_back({ NotationProblem::TooLong, at, input.size() - at });
    }
    return build;
}

std::string formatHexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        // The separator goes before every byte but the first, so there is no trailing space.
        if (!text.empty())
            text.push_back(' ');
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

std::string formatNotation(std::span<const std::uint8_t> bytes, ControlStyle style)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b == '\\') {
            text += "\\\\";
        } else if (b == '<' && nameEnd(bytes, i) != 0) {
            text += "\\x3C";
        } else if (b >= 0x20 && b <= 0x7E) {
            text.push_back(char(b));
        } else if (style == ControlStyle::Named && !controlName(b).empty()) {
            text.push_back('<');
            text += controlName(b);
            text.push_back('>');
        } else {
            text += "\\x";
            text.push_back(kDigits[b >> 4]);
            text.push_back(kDigits[b & 0xF]);
        }
    }
    return text;
}

std::string_view controlName(std::uint8_t byte)
{
    if (byte < kControlNames.size())
        return kControlNames[byte];
    if (byte == 0x7F)
        return "DEL";
    return {};
}

CommandTextInspection inspectCommandText(std::string_view gbkText)
{
    const std::string stripped = stripSpaces(gbkText);
    CommandTextInspection inspection;
    // The verdict and the digit count both come from the text without its spaces. bytes is filled
    // only for a Legal verdict and stays empty otherwise.
    inspection.verdict = checkCommandText(stripped);
    inspection.digits = stripped.size();
    if (inspection.verdict == CommandTextVerdict::Legal)
        inspection.bytes = hexTextToBytes(stripped);
    return inspection;
}

} // namespace velmora
