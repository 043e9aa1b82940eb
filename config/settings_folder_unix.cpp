#include "config/settings_folder.h"

namespace velmora {

std::vector<std::filesystem::path> systemInstallRoots()
{
    // Where packages and system-wide installs put programs; /usr/local is
    // below /usr.
    return { "/usr", "/opt", "/bin", "/sbin", "/snap" };
}

bool isSetupFolder(const std::filesystem::path &)
{
    return false; // there is no setup program here
}

} // namespace velmora
