#include "model/gbk_platform.h"

#include <iconv.h>

#include <bit>

namespace velmora::gbk::platform {
namespace {

// "CP936" rather than "GBK": it names the same table on glibc, and on
// libiconv (macOS) only CP936 holds 0x80 as the euro sign, as Windows does.
constexpr const char *kGbk = "CP936";
constexpr const char *kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One converter per direction and thread, opened on first use.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_descriptor(iconv_open(to, from)) { }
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

} // namespace

std::optional<std::string> encode(std::u16string_view text)
{
    thread_local Converter converter(kGbk, kUtf16);
    std::string out(text.size() * 2 + 2, '\0');
    std::size_t size = out.size();
    if (!converter.convert(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(char16_t),
                           out.data(), size))
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<std::u16string> decode(std::string_view bytes)
{
    thread_local Converter converter(kUtf16, kGbk);
    std::u16string out(bytes.size() + 1, u'\0');
    std::size_t size = out.size() * sizeof(char16_t);
    if (!converter.convert(bytes.data(), bytes.size(), reinterpret_cast<char *>(out.data()), size))
        return std::nullopt;
    out.resize(size / sizeof(char16_t));
    return out;
}

} // namespace velmora::gbk::platform
