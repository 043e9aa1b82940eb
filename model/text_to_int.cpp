/*
 * Folds GBK text to one byte per character, then textNumber scans blanks, sign and digits on that
 * copy; textToInt turns no number into 0.
 */
#include "model/text_to_int.h"

#include <limits>
#include <string>

namespace velmora {

namespace {

// Folds the full-width GBK forms into ASCII so that "３" reads as "3"; every
// other two-byte character becomes one byte that is neither blank nor digit.
std::string foldFullWidth(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            continue;
        }
        // A lead byte with no trail byte still yields one non-digit.
        if (i + 1 == text.size()) {
            out.push_back('\x80');
            break;
        }
        const auto trail = static_cast<unsigned char>(text[++i]);
        // Trail 0xB3 gives 0x33, the digit 3.
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
            out.push_back(static_cast<char>(trail - 0x80));
        else if (lead == 0xA1 && trail == 0xA1)
            out.push_back(' ');
        else
            out.push_back('\x80');
    }
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::int32_t textToInt(std::string_view gbkText)
{
    return textNumber(gbkText).value_or(0);
}

std::optional<std::int32_t> textNumber(std::string_view gbkText)
{
    const std::string text = foldFullWidth(gbkText);
    std::size_t i = 0;
    // Full-width spaces are skipped too, since folding has turned them into ' '.
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // One more for a minus, so "-2147483648" reads exactly.
    const std::int64_t limit = negative ? kMax + 1 : kMax;
    std::int64_t value = 0;
    const std::size_t digits = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each step keeps value at most limit*10+9, far inside 64 bits, however many
        // digits follow.
        if (value > limit)
            value = limit;
    }
    // A sign or blanks with no digit after them, e.g. "-x", give nothing.
    if (i == digits)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace velmora
