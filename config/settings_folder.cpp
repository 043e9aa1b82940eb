#include "config/settings_folder.h"

#include "config/file_locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

QString settingsDirectory(const QString &runDirectory, const QString &userDirectory)
{
    // A copy of the program in a folder of its user's keeps everything
    // beside it, as always; only a folder the user cannot write into (an
    // installed program) sends the settings to the user's own folder.
    if (QFileInfo(runDirectory).isWritable())
        return runDirectory;
    const QFileInfo file(automaticConfigPath(runDirectory));
    if (file.exists() && file.isWritable())
        return runDirectory;
    return userDirectory;
}

QString userConfigDirectory()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

} // namespace velmora
