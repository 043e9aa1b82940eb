#include "config/settings_folder.h"

#include "config/file_locations.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velmora {

namespace {

// Asks the file system itself: permission bits alone say too little (on
// Windows they ignore the folder's access list, so "Program Files" would
// look writable and every save there would fail without a word).
bool canCreateFileIn(const QString &folder)
{
    QTemporaryFile probe(folder + QDir::separator() + QStringLiteral(".velmora-probe-XXXXXX"));
    return probe.open();
}

bool canWrite(const QString &file)
{
    QFile existing(file);
    return existing.exists() && existing.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

QString settingsDirectory(const QString &runDirectory, const QString &userDirectory)
{
    // A copy of the program in a folder of its user's keeps everything
    // beside it, as always; only a folder the user cannot write into (an
    // installed program) sends the settings to the user's own folder.
    if (canCreateFileIn(runDirectory) || canWrite(automaticConfigPath(runDirectory)))
        return runDirectory;
    return userDirectory;
}

QString userConfigDirectory()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

} // namespace velmora
