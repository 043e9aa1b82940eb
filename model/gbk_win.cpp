#include "model/gbk_platform.h"

#include <windows.h>

namespace velmora::gbk::platform {
namespace {

constexpr UINT kGbk = 936;

} // namespace

std::optional<std::string> encode(std::u16string_view text)
{
    // No "best fit": a character code page 936 lacks must not turn into a
    // look-alike that would then be sent or saved as if it had been typed.
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int length = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int size
        = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), size, nullptr, &usedDefault);
    if (usedDefault)
        return std::nullopt;
    return out;
}

std::optional<std::u16string> decode(std::string_view bytes)
{
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(
        kGbk, MB_ERR_INVALID_CHARS, bytes.data(), length, reinterpret_cast<wchar_t *>(out.data()), size);
    return out;
}

} // namespace velmora::gbk::platform
