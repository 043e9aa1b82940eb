#pragma once

// Where the automatic configuration file "配置.qdx" and the pinned ports
// (ports/COM<n>) live: beside the program where its user may keep them
// there, otherwise in the user's configuration folder, so that an installed
// program still keeps its settings.

#include <QString>

#include <filesystem>

namespace velmora {

// The program's directory when this user can write the automatic file there
// (the folder is writable, or the file in it is); otherwise
// `userDirectory`, also for an empty program directory. Folders are used by
// their names' bytes.
std::filesystem::path settingsDirectory(
    const std::filesystem::path &runDirectory, const std::filesystem::path &userDirectory);

// The user's configuration folder for the tool, whichever of its programs
// asks (~/.config/velmora, ~/Library/Preferences/velmora,
// %LOCALAPPDATA%\velmora), native separators.
QString userConfigDirectory();

} // namespace velmora
