#include "model/gbk_platform.h"

#include "model/gbk_private_use.h"

#include <iconv.h>

#include <algorithm>
#include <bit>

namespace velmora::gbk::platform {
namespace {

// "CP936" rather than "GBK": it names the same table on glibc, and on
// libiconv (macOS) only CP936 holds 0x80 as the euro sign, as Windows does.
constexpr const char *kGbk = "CP936";
constexpr const char *kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One converter per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char *to, const char *from)
        : m_descriptor(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_descriptor);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's failure value
    bool valid() const { return m_descriptor != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in` into `out` (sized large enough by the caller);
    // false on anything the converter rejects.
    bool convert(const char *in, std::size_t inSize, char *out, std::size_t &outSize)
    {
        if (!valid())
            return false;
        iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = const_cast<char *>(in);
        char *outPtr = out;
        std::size_t outLeft = outSize;
        const std::size_t result = iconv(m_descriptor, &inPtr, &inSize, &outPtr, &outLeft);
        // A non-zero count means irreversible replacements, which GBK must
        // not make silently.
        if (result != 0 || inSize != 0)
            return false;
        outSize -= outLeft;
        return true;
    }

private:
    iconv_t m_descriptor;
};

// Trail bytes run 40-7E and 80-FE: the position of one among them.
constexpr int trailIndex(unsigned char trail)
{
    return trail - 0x40 - (trail > 0x7F ? 1 : 0);
}

constexpr int runLength(const PrivateUseRun &run)
{
    return trailIndex(run.lastTrail) - trailIndex(run.firstTrail) + 1;
}

// The private-use character code page 936 gives a code glibc does not know;
// 0 for every other code.
char16_t privateUseCharacter(unsigned char lead, unsigned char trail)
{
    // The runs are in code order.
    for (const PrivateUseRun &run : kPrivateUseRuns) {
        if (run.lead > lead)
            break;
        if (run.lead == lead && trail >= run.firstTrail && trail <= run.lastTrail && trail != 0x7F)
            return char16_t(run.first + trailIndex(trail) - trailIndex(run.firstTrail));
    }
    return 0;
}

constexpr char16_t lowestPrivateUse()
{
    char16_t lowest = 0xFFFF;
    for (const PrivateUseRun &run : kPrivateUseRuns)
        lowest = std::min(lowest, run.first);
    return lowest;
}
constexpr char16_t kLowestPrivateUse = lowestPrivateUse();

// The code of such a character, written into `code`; false for every other
// character.
bool privateUseCode(char16_t unit, char code[2])
{
    if (unit < kLowestPrivateUse)
        return false;
    for (const PrivateUseRun &run : kPrivateUseRuns) {
        if (unit < run.first || unit >= run.first + runLength(run))
            continue;
        const int index = trailIndex(run.firstTrail) + (unit - run.first);
        code[0] = static_cast<char>(run.lead);
        code[1] = static_cast<char>(index + (index < 0x3F ? 0x40 : 0x41));
        return true;
    }
    return false;
}

bool iconvEncode(std::u16string_view text, std::string &out)
{
    if (text.empty())
        return true;
    thread_local Converter converter(kGbk, kUtf16);
    const std::size_t start = out.size();
    out.resize(start + text.size() * 2 + 2);
    std::size_t size = out.size() - start;
    if (!converter.convert(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(char16_t),
            out.data() + start, size))
        return false;
    out.resize(start + size);
    return true;
}

bool iconvDecode(std::string_view bytes, std::u16string &out)
{
    if (bytes.empty())
        return true;
    thread_local Converter converter(kUtf16, kGbk);
    const std::size_t start = out.size();
    out.resize(start + bytes.size() + 1);
    std::size_t size = (out.size() - start) * sizeof(char16_t);
    if (!converter.convert(bytes.data(), bytes.size(), reinterpret_cast<char *>(out.data() + start), size))
        return false;
    out.resize(start + size / sizeof(char16_t));
    return true;
}

} // namespace

// glibc's converter leaves out the codes code page 936 maps to private-use
// characters; they are converted here, the rest by iconv.

std::optional<std::string> encode(std::u16string_view text)
{
    std::string out;
    std::size_t pending = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char code[2];
        if (!privateUseCode(text[i], code))
            continue;
        if (!iconvEncode(text.substr(pending, i - pending), out))
            return std::nullopt;
        out.append(code, 2);
        pending = i + 1;
    }
    if (!iconvEncode(text.substr(pending), out))
        return std::nullopt;
    return out;
}

std::optional<std::u16string> decode(std::string_view bytes)
{
    std::u16string out;
    std::size_t pending = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0x80 || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        const char16_t unit = privateUseCharacter(lead, static_cast<unsigned char>(bytes[i + 1]));
        if (unit != 0) {
            if (!iconvDecode(bytes.substr(pending, i - pending), out))
                return std::nullopt;
            out += unit;
            pending = i + 2;
        }
        i += 2;
    }
    if (!iconvDecode(bytes.substr(pending), out))
        return std::nullopt;
    return out;
}

} // namespace velmora::gbk::platform
