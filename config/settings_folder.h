#pragma once

// Where the automatic configuration file "配置.qdx" and the pinned ports
// (ports/COM<n>) live: beside the program where its user may keep them
// there, otherwise in the user's configuration folder, so that an installed
// program still keeps its settings.

#include <QString>

namespace velmora {

// The program's directory when this user can write the automatic file there
// (the folder is writable, or the file in it is); otherwise
// `userDirectory`. Both without a trailing separator.
QString settingsDirectory(const QString &runDirectory, const QString &userDirectory);

// The user's configuration folder for this program (Qt's per-application
// config location, e.g. ~/.config/velmora), native separators.
QString userConfigDirectory();

} // namespace velmora
