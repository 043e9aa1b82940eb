#include "model/gbk.h"

#include "model/gbk_platform.h"

#include <cstddef>

namespace velmora::gbk {
namespace {

// Runs are handed to the converter in pieces of bounded size, so that no
// length overflows what a system call takes.
constexpr std::size_t kMaxRun = 1 << 16;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool isLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool isTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// Length in UTF-16 units of the character at text[i]; 0 for a lone surrogate.
std::size_t characterLength(std::u16string_view text, std::size_t i)
{
    const char16_t unit = text[i];
    if (isHighSurrogate(unit))
        return i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 0;
    return isLowSurrogate(unit) ? 0 : 1;
}

void encodeRun(std::u16string_view run, std::string &out)
{
    if (const auto whole = platform::encode(run)) {
        out += *whole;
        return;
    }
    // One character at a time, so that only the one GBK lacks turns to "?".
    for (std::size_t i = 0; i < run.size();) {
        const std::size_t length = characterLength(run, i);
        const auto one = platform::encode(run.substr(i, length));
        out += one ? *one : std::string("?");
        i += length;
    }
}

void decodeRun(std::string_view run, std::u16string &out)
{
    if (const auto whole = platform::decode(run)) {
        out += *whole;
        return;
    }
    for (std::size_t i = 0; i < run.size();) {
        const std::size_t length = static_cast<unsigned char>(run[i]) == 0x80 ? 1 : 2;
        const auto one = platform::decode(run.substr(i, length));
        out += one && one->size() == 1 ? *one : std::u16string(1, u'\uFFFD');
        i += length;
    }
}

} // namespace

std::string encode(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t runStart = 0;
    std::size_t i = 0;
    const auto flush = [&] {
        if (i > runStart)
            encodeRun(text.substr(runStart, i - runStart), out);
    };
    while (i < text.size()) {
        const char16_t unit = text[i];
        const std::size_t length = characterLength(text, i);
        if (unit < 0x80 || length == 0) {
            flush();
            out += unit < 0x80 ? static_cast<char>(unit) : '?';
            runStart = ++i;
            continue;
        }
        if (i + length - runStart > kMaxRun) {
            flush();
            runStart = i;
        }
        i += length;
    }
    flush();
    return out;
}

std::u16string decode(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t runStart = 0;
    std::size_t i = 0;
    const auto flush = [&] {
        if (i > runStart)
            decodeRun(bytes.substr(runStart, i - runStart), out);
    };
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        if (byte == 0x80)
            length = 1;
        else if (isLead(byte) && i + 1 < bytes.size() && isTrail(static_cast<unsigned char>(bytes[i + 1])))
            length = 2;
        if (length == 0) {
            flush();
            out += byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
            runStart = ++i;
            continue;
        }
        if (i + length - runStart > kMaxRun) {
            flush();
            runStart = i;
        }
        i += length;
    }
    flush();
    return out;
}

} // namespace velmora::gbk
