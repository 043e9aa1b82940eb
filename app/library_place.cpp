/*
 * Keeps the user's chosen library place under one key of 窗口设置.ini in the per-user folder, which
 * both functions read or write.
 */
#include "app/library_place.h"

#include "config/file_locations.h"

#include <QSettings>

namespace velmora {

namespace {

QString settingsFile(const std::filesystem::path &userFolder)
{
    return textOfPath(userFolder / fsPath(QStringLiteral("窗口设置.ini")));
}

const QString kPlaceKey = QStringLiteral("library/place");

} // namespace

std::optional<std::filesystem::path> chosenLibraryPlace(const std::filesystem::path &userFolder)
{
    const QSettings settings(settingsFile(userFolder), QSettings::IniFormat);
    const QString place = settings.value(kPlaceKey).toString();
    // A missing key reads as an empty string, so it also means no choice.
    if (place.isEmpty())
        return std::nullopt;
    return fsPath(place);
}

bool keepLibraryPlace(
    const std::filesystem::path &userFolder, const std::optional<std::filesystem::path> &place)
{
    std::error_code ignored;
    // The folder must exist for the write; a failure here surfaces through the status check below.
    std::filesystem::create_directories(userFolder, ignored);
    QSettings settings(settingsFile(userFolder), QSettings::IniFormat);
    if (place)
        settings.setValue(kPlaceKey, textOfPath(*place));
    else
        settings.remove(kPlaceKey);
    // Syncing writes the file now, so the status reflects this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace velmora
