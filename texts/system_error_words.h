#pragma once

// Words for the system errors that only one kind of system has (disk
// quota, a stale network file), one file per system.

#include <system_error>

namespace velmora {

// The Chinese words for the error; null when this system has none for it.
const char *platformErrorWords(const std::error_code &error);

} // namespace velmora
