#pragma once

// Where the automatic configuration file "配置.qdx" and the pinned ports
// (ports/COM<n>) live: beside a copy of the program that its user unpacked
// into a folder of their own, otherwise (an installed program, or a folder
// the user may not write) in the user's configuration folder.

#include <QString>

#include <filesystem>
#include <vector>

namespace velmora {

// The program's directory when it is not an installed one and this user
// can write the automatic file there (the folder is writable, or the file in
// it is); otherwise `userDirectory`, also for an empty program directory.
// Folders are used by their names' bytes.
// For an installed program, what an earlier version (or root) kept beside
// it is moved into `userDirectory` first (adoptEarlierSettings), so that an
// upgrade finds its settings.
std::filesystem::path settingsDirectory(
    const std::filesystem::path &runDirectory, const std::filesystem::path &userDirectory);

// Moves "配置.qdx", "记录.csv", "设备库.json" and ports/ from the program's folder into the
// user's, each where the user's folder has none yet and this user can
// remove it from the program's folder; anything else stays as it is. Each
// is in one of the two places afterwards, whole.
void adoptEarlierSettings(
    const std::filesystem::path &programDirectory, const std::filesystem::path &userDirectory);

// True for the folder of an installed program: one of `installRoots` or
// below one, or a folder laid out as a package installs (…/usr/bin, as an
// unpacked or chrooted system tree has it). Whoever runs it, root too,
// nothing is written there at run time: a package's removal would leave it
// behind. Compared by names alone; the folder is the program's real one.
bool isInstallFolder(
    const std::filesystem::path &folder, const std::vector<std::filesystem::path> &installRoots);

// The places programs are installed on this system: /usr, /opt, … on
// Linux and macOS; the Program Files folders and the setup's default
// (%LOCALAPPDATA%\Programs) on Windows.
std::vector<std::filesystem::path> systemInstallRoots();

// A folder the setup installed into wherever the user chose it (Windows:
// its uninstaller is there); false where there is no setup.
bool isSetupFolder(const std::filesystem::path &folder);

// The user's configuration folder for the tool, whichever of its programs
// asks (~/.config/velmora, ~/Library/Preferences/velmora,
// %LOCALAPPDATA%\velmora), native separators.
QString userConfigDirectory();

} // namespace velmora
