#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// The number in a box's GBK text, as the port-number and baud-rate boxes are
// read: full-width forms (row A3 and the full-width space A1 A1) count as
// their ASCII characters; leading white space is skipped, then an optional
// sign and the decimal digits up to the first non-digit. No digits gives 0.
// Values beyond 32 bits saturate.
std::int32_t textToInt(std::string_view gbkText);

// The same number, or nothing when the text holds no digits where the number
// would be (empty, "COM3", "abc"): such a box reads as 0.
std::optional<std::int32_t> textNumber(std::string_view gbkText);

} // namespace velmora
