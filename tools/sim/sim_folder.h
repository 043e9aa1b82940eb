#pragma once

// Where the simulator puts ports/COM<n> when it is not told: where the
// program it serves looks for its pinned ports. That program decides it
// (config/settings_folder.h): beside a copy in a folder of its user's, such
// as a build tree, and in the user's settings folder for an installed one.

#include <filesystem>

namespace velmora::sim {

// The folder whose ports/ the program in `programDir` reads. A folder that
// is not there (no program built yet) is taken as it is.
std::filesystem::path portsFolderOf(const std::filesystem::path &programDir);

// The user's settings folder, which the installed programs share
// (~/.config/velmora).
std::filesystem::path userSettingsFolder();

// True when `folder` names the user's settings folder: the one folder the
// simulator makes when it is missing, as the program would.
bool isUserSettingsFolder(const std::filesystem::path &folder);

} // namespace velmora::sim
