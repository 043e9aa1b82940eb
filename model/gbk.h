#pragma once

// GBK (code page 936) to and from UTF-16, through the operating system's own
// converter: iconv where there is one, code page 936 on Windows. Every
// command text, label and file entry of the tool crosses here, so what the
// converter does at the edges is fixed here and is the same on every system.

#include <string>
#include <string_view>

namespace velmora::gbk {

// A character (or surrogate pair) that GBK cannot hold, and a lone surrogate,
// become "?", as a code-page-936 edit box would make them.
std::string encode(std::u16string_view text);

// ASCII bytes stand for themselves and 0x80 for the euro sign. Every
// two-byte code (lead 81-FE, trail 40-7E or 80-FE) decodes as code page 936
// decodes it on Windows, the user-defined areas to private-use characters,
// and encodes back to the same two bytes. A byte that starts no GBK
// character (0xFF, or a lead byte without a valid second byte, also at the
// end) becomes U+FFFD and the next byte is read afresh.
std::u16string decode(std::string_view bytes);

} // namespace velmora::gbk
