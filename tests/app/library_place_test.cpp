// The library's place in the window: a folder a team shares, chosen in the
// library dialog, kept for the user in the window's own settings (not in
// 配置.qdx) and used again when the window next starts.

#include "app/library_cache.h"
#include "app/library_dialog.h"
#include "app/library_menus.h"
#include "app/library_place.h"
#include "app/main_window.h"
#include "config/file_locations.h"
#include "library/library_store.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

DeviceEntry teamEntry()
{
    DeviceEntry entry = *starterLibrary().find(QStringLiteral("epson-escvp21"));
    entry.id = QStringLiteral("team-projector");
    entry.maker = QStringLiteral("团队");
    return entry;
}

TEST(LibraryPlace, AFolderChosenInTheDialogIsListedKeptAndUsedByTheNextWindow)
{
    QTemporaryDir dir;
    const std::filesystem::path user = fsPath(dir.filePath(QStringLiteral("user")));
    const std::filesystem::path settings = fsPath(dir.filePath(QStringLiteral("settings")));
    const std::filesystem::path team = fsPath(dir.filePath(QStringLiteral("team")));
    ASSERT_TRUE(updateUserLibrary(team, putEntry(teamEntry())));
    EXPECT_FALSE(chosenLibraryPlace(user));

    auto cache = std::make_shared<LibraryCache>(userLibraryFile(settings));
    LibraryDialog::Setup setup;
    setup.library = cache;
    setup.moveLibrary = [&](const std::optional<std::filesystem::path> &place) {
        if (!keepLibraryPlace(user, place))
            return false;
        cache->moveTo(place.value_or(userLibraryFile(settings)));
        return true;
    };
    LibraryDialog dialog(setup);
    const int starter = dialog.shownCount();
    dialog.useLibraryPlace(team);
    EXPECT_EQ(dialog.shownCount(), starter + 1);
    EXPECT_TRUE(dialog.choose(QStringLiteral("team-projector")));
    EXPECT_EQ(chosenLibraryPlace(user), team);
    EXPECT_FALSE(std::filesystem::exists(settings / "配置.qdx"));

    // The next window reads the folder from the user's window settings.
    MainWindowOptions options;
    options.runDirectory = QDir::toNativeSeparators(textOfPath(settings));
    options.userConfigDirectory = textOfPath(user);
    {
        MainWindow window(options);
        EXPECT_EQ(window.libraryMenus().libraryFile(), team);
    }

    // Back to the settings folder's file.
    dialog.useLibraryPlace(std::nullopt);
    EXPECT_EQ(dialog.shownCount(), starter);
    EXPECT_FALSE(chosenLibraryPlace(user));
    MainWindow window(options);
    EXPECT_EQ(window.libraryMenus().libraryFile().filename(), std::filesystem::path(u8"设备库.json"));
}

} // namespace
