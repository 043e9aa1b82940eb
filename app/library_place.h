#pragma once

// Where the window keeps the user's device library: the settings folder's
// 设备库.json, or a folder (a checkout a team shares) or file the user chose
// in the library dialog. The choice is the user's, kept in the window's own
// settings file in the per-user configuration folder, never in 配置.qdx.

#include <filesystem>
#include <optional>

namespace velmora {

// The place chosen in `userFolder`'s window settings, if any.
std::optional<std::filesystem::path> chosenLibraryPlace(const std::filesystem::path &userFolder);

// Keeps `place` as the choice; none: back to the settings folder's file.
// False when the settings file cannot be written.
bool keepLibraryPlace(
    const std::filesystem::path &userFolder, const std::optional<std::filesystem::path> &place);

} // namespace velmora
