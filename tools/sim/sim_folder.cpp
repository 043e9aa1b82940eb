/*
 * Works out where the simulator's ports/ folder goes and tells whether a path is the user's
 * settings folder, using the same configuration helpers the served program uses.
 */
#include "tools/sim/sim_folder.h"

#include "config/file_locations.h"
#include "config/settings_folder.h"

#include <system_error>

namespace velmora::sim {

namespace fs = std::filesystem;

fs::path userSettingsFolder()
{
    return fsPath(userConfigDirectory());
}

fs::path portsFolderOf(const fs::path &programDir)
{
    std::error_code ec;
    // A path that is not a folder, or that cannot be checked, is returned unchanged instead of
    // being resolved.
    if (!fs::is_directory(programDir, ec))
        return programDir;
    return settingsDirectory(programDir, userSettingsFolder());
}

bool isUserSettingsFolder(const fs::path &folder)
{
    std::error_code ec;
    const fs::path user = fs::absolute(userSettingsFolder(), ec).lexically_normal();
    const fs::path given = fs::absolute(folder, ec).lexically_normal();
    // "~/.config/velmora/" names the folder as well as "~/.config/velmora".
    const auto bare = [](const fs::path &p) { return p.has_filename() ? p : p.parent_path(); };
    return bare(user) == bare(given);
}

} // namespace velmora::sim
