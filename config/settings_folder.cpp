#include "config/settings_folder.h"

#include "config/file_locations.h"
#include "config/operation_record.h"
#include "config/platform_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <string>
#include <system_error>

namespace velmora {

namespace {

// Asks the file system itself: permission bits alone say too little (on
// Windows they ignore the folder's access list, so "Program Files" would
// look writable and every save there would fail without a word).
bool canCreateFileIn(const std::filesystem::path &folder)
{
    const std::filesystem::path probe
        = folder / (".velmora-probe-" + std::to_string(QCoreApplication::applicationPid()));
    std::error_code error;
    std::FILE *file = createTemporaryFile(probe, error);
    if (!file)
        return false;
    discardTemporaryFile(file, probe);
    return true;
}

bool canWrite(const std::filesystem::path &file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    std::FILE *stream = openForOverwrite(file);
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

// Moves one of the settings from an installed program's folder into the
// user's, unless the user's folder has it already. Only where it can leave
// the program's folder: a copy that another user could not remove there
// would hand one user's settings to every other.
void adopt(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, error))
        || std::filesystem::exists(std::filesystem::symlink_status(to, error)))
        return;
    std::filesystem::create_directories(to.parent_path(), error);
    error.clear();
    std::filesystem::rename(from, to, error);
    if (!error)
        return;
    // Another volume: a file is copied, and the original removed only once
    // the copy is whole; a folder that cannot be renamed stays where it is.
    error.clear();
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(from, error)))
        return;
    const std::uintmax_t size = std::filesystem::file_size(from, error);
    if (error || !std::filesystem::copy_file(from, to, error) || error
        || std::filesystem::file_size(to, error) != size || error) {
        std::filesystem::remove(to, error);
        return;
    }
    if (!std::filesystem::remove(from, error) || error)
        std::filesystem::remove(to, error);
}

} // namespace

void adoptEarlierSettings(
    const std::filesystem::path &programDirectory, const std::filesystem::path &userDirectory)
{
    for (const std::filesystem::path &name : { automaticConfigFile({}), fsPath(recordFileName()),
             deviceLibraryFile({}), std::filesystem::path("ports") })
        adopt(programDirectory / name, userDirectory / name);
}

std::filesystem::path settingsDirectory(
    const std::filesystem::path &runDirectory, const std::filesystem::path &userDirectory)
{
    // A copy of the program in a folder of its user's keeps everything
    // beside it, as always. An installed program keeps nothing in its
    // folder, even for root, who may write there; nor does a folder the
    // user cannot write into. An empty folder is none: it must never turn
    // into the root.
    if (runDirectory.empty())
        return userDirectory;
    if (isInstallFolder(runDirectory, systemInstallRoots()) || isSetupFolder(runDirectory)) {
        adoptEarlierSettings(runDirectory, userDirectory);
        return userDirectory;
    }
    if (canCreateFileIn(runDirectory) || canWrite(automaticConfigFile(runDirectory)))
        return runDirectory;
    return userDirectory;
}

bool isInstallFolder(
    const std::filesystem::path &folder, const std::vector<std::filesystem::path> &installRoots)
{
    const std::filesystem::path normal = folder.lexically_normal();
    for (const std::filesystem::path &root : installRoots) {
        if (root.empty())
            continue;
        const std::filesystem::path below = normal.lexically_relative(root.lexically_normal());
        if (!below.empty() && *below.begin() != "..")
            return true;
    }
    // "…/usr/bin/" ends in an empty name.
    const std::filesystem::path named = normal.has_filename() ? normal : normal.parent_path();
    return named.filename() == "bin" && named.parent_path().filename() == "usr";
}

QString userConfigDirectory()
{
    // Named here rather than by the running program's name, so that the
    // window and velmora-cli share one folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::toNativeSeparators(base + QStringLiteral("/velmora"));
}

} // namespace velmora
