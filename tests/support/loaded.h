#pragma once

#include "config/configuration.h"

#include <filesystem>

namespace velmora::test {

// What a load gives the window: the values, or empty ones where the file
// cannot be read.
inline Configuration loadedValues(const std::filesystem::path &file)
{
    const auto loaded = loadConfiguration(file);
    return loaded ? loaded.value().values : Configuration {};
}

} // namespace velmora::test
