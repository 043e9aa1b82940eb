#pragma once

// The one thing each system supplies to gbk.cpp: its code-page-936 converter,
// used whole or not at all.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::gbk::platform {

// Converts characters that are all outside ASCII and no lone surrogates;
// nothing when the converter cannot hold one of them.
std::optional<std::string> encode(std::u16string_view text);

// Converts whole GBK characters (0x80 or two-byte codes); nothing when the
// converter rejects one of them.
std::optional<std::u16string> decode(std::string_view bytes);

} // namespace velmora::gbk::platform
