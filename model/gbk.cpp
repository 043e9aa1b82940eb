#include "model/gbk.h"

#include "model/gbk_platform.h"

#include <cstddef>
#include <optional>

namespace velmora::gbk {
namespace {

// Runs are handed to the converter in pieces of bounded size, so that no
// length overflows what a system call takes.
constexpr std::size_t kMaxRun = 1 << 16;

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isLead(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}
bool isTrail(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// Length in UTF-16 units of the character at text[i]; 0 for a lone surrogate.
std::size_t characterLength(std::u16string_view text, std::size_t i)
{
    const char16_t unit = text[i];
    if (isHighSurrogate(unit))
        return i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 0;
    return isLowSurrogate(unit) ? 0 : 1;
}

// Whether converted text is GBK characters only (0x80 or two-byte codes).
// Code page 936 writes U+F8F5 as a lone 0xFF, which reads back as nothing:
// such a character is one GBK cannot hold.
bool isWholeCharacters(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x80) {
            ++i;
            continue;
        }
        if (!isLead(byte) || i + 1 >= bytes.size() || !isTrail(static_cast<unsigned char>(bytes[i + 1])))
            return false;
        i += 2;
    }
    return true;
}

std::optional<std::string> encodeWhole(std::u16string_view text)
{
    auto bytes = platform::encode(text);
    if (bytes && !isWholeCharacters(*bytes))
        return std::nullopt;
    return bytes;
}

void encodeRun(std::u16string_view run, std::string &out)
{
    if (const auto whole = encodeWhole(run)) {
        out += *whole;
        return;
    }
    // One character at a time, so that only the one GBK lacks turns to "?".
    for (std::size_t i = 0; i < run.size();) {
        const std::size_t length = characterLength(run, i);
        const auto one = encodeWhole(run.substr(i, length));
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

// Walks `in`, handing runs of whole characters to `run` and every other unit
// to `single`; `measure` gives the length of the character at a position, 0
// for a unit that is not for the converter.
template <typename In, typename Out, typename Measure, typename Single, typename Run>
void convertInRuns(In in, Out &out, Measure measure, Single single, Run run)
{
    std::size_t runStart = 0;
    std::size_t i = 0;
    const auto flush = [&] {
        if (i > runStart)
            run(in.substr(runStart, i - runStart), out);
    };
    while (i < in.size()) {
        const std::size_t length = measure(in, i);
        if (length == 0) {
            flush();
            single(in[i], out);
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
}

} // namespace

std::string encode(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    convertInRuns(
        text, out,
        [](std::u16string_view in, std::size_t i) { return in[i] < 0x80 ? 0 : characterLength(in, i); },
        [](char16_t unit, std::string &to) { to += unit < 0x80 ? static_cast<char>(unit) : '?'; }, encodeRun);
    return out;
}

std::u16string decode(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    convertInRuns(
        bytes, out,
        [](std::string_view in, std::size_t i) -> std::size_t {
            const auto byte = static_cast<unsigned char>(in[i]);
            if (byte == 0x80)
                return 1;
            return isLead(byte) && i + 1 < in.size() && isTrail(static_cast<unsigned char>(in[i + 1])) ? 2
                                                                                                       : 0;
        },
        [](char byte, std::u16string &to) {
            const auto value = static_cast<unsigned char>(byte);
            to += value < 0x80 ? static_cast<char16_t>(value) : u'\uFFFD';
        },
        decodeRun);
    return out;
}

} // namespace velmora::gbk
