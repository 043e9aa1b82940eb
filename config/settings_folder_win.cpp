#include "config/settings_folder.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <system_error>

namespace velmora {

std::vector<std::filesystem::path> systemInstallRoots()
{
    std::vector<std::filesystem::path> roots;
    for (const char *name : { "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432" }) {
        const QString folder = qEnvironmentVariable(name);
        if (!folder.isEmpty())
            roots.emplace_back(folder.toStdWString());
    }
    // The setup's default folder, writable by its user.
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        roots.push_back(std::filesystem::path(local.toStdWString()) / L"Programs");
    return roots;
}

bool isSetupFolder(const std::filesystem::path &folder)
{
    // The setup leaves its uninstaller in the folder it installed into,
    // also one the user chose (/D=).
    std::error_code error;
    return std::filesystem::is_regular_file(folder / L"uninstall.exe", error);
}

} // namespace velmora
