#include "texts/system_error_words.h"

namespace velmora {

// The table of portable conditions covers what Windows reports here.
const char *platformErrorWords(const std::error_code &)
{
    return nullptr;
}

} // namespace velmora
