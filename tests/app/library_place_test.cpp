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
#include "support/modal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// Copies a starter entry and gives it its own id and maker, so it cannot be mistaken for the
// starter it came from. The lookup is dereferenced unchecked, so the starter id must exist.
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
    // The user's config folder, the run folder and the team library are kept apart under one
    // temporary folder, so each one's contents can be checked on its own.
    const std::filesystem::path user = fsPath(dir.filePath(QStringLiteral("user")));
    const std::filesystem::path settings = fsPath(dir.filePath(QStringLiteral("settings")));
    const std::filesystem::path team = fsPath(dir.filePath(QStringLiteral("team")));
    // The team library gets one entry beyond the starter set. No place has been kept yet, so
    // chosenLibraryPlace is empty.
    ASSERT_TRUE(updateUserLibrary(team, putEntry(teamEntry())));
    EXPECT_FALSE(chosenLibraryPlace(user));

    auto cache = std::make_shared<LibraryCache>(userLibraryFile(settings));
    LibraryDialog::Setup setup;
    setup.library = cache;
    // The place is kept in the user's settings before the cache moves, and the cache is left alone
    // if keeping fails. An empty place means the settings folder's library file.
    setup.moveLibrary = [&](const std::optional<std::filesystem::path> &place) {
        if (!keepLibraryPlace(user, place))
            return false;
        cache->moveTo(place.value_or(userLibraryFile(settings)));
        return true;
    };
    LibraryDialog dialog(setup);
    // The baseline is the number of entries shown before the switch, so the team library should
    // add exactly its one entry.
    const int starter = dialog.shownCount();
    dialog.useLibraryPlace(team);
    EXPECT_EQ(dialog.shownCount(), starter + 1);
    EXPECT_TRUE(dialog.choose(QStringLiteral("team-projector")));
    EXPECT_EQ(chosenLibraryPlace(user), team);
    EXPECT_FALSE(std::filesystem::exists(settings / "配置.qdx"));

    // The next window reads the folder from the user's window settings.
    MainWindowOptions options;
    // runDirectory is given with native separators, as the window would get it at startup.
    options.runDirectory = QDir::toNativeSeparators(textOfPath(settings));
    options.userConfigDirectory = textOfPath(user);
    {
        // Scoped so that this window is gone before the dialog switches back and a second window
        // starts.
        MainWindow window(options);
        EXPECT_EQ(window.libraryMenus().libraryFile(), team);
    }

    // Back to the settings folder's file.
    dialog.useLibraryPlace(std::nullopt);
    EXPECT_EQ(dialog.shownCount(), starter);
    EXPECT_FALSE(chosenLibraryPlace(user));
    MainWindow window(options);
    // The next window again finds the library file under the settings folder by its default name.
    EXPECT_EQ(window.libraryMenus().libraryFile().filename(), std::filesystem::path(u8"设备库.json"));
}

// A colleague saved a revision while the user's save dialog was open: the
// question shows both command by command, and both can be kept.
TEST(LibraryPlace, ASaveMeetingAColleaguesRevisionShowsBothAndKeepsBoth)
{
    QTemporaryDir dir;
    MainWindowOptions options;
    options.runDirectory = QDir::toNativeSeparators(dir.path());
    options.userConfigDirectory = dir.filePath(QStringLiteral("user"));
    MainWindow window(options);
    const std::filesystem::path library = fsPath(dir.filePath(QStringLiteral("team")));
    DeviceEntry mine = teamEntry();
    // Revision 2 is stored, so the colleague's later write below is revision 3.
    mine.revision = 2;
    ASSERT_TRUE(updateUserLibrary(library, putEntry(mine)));
    // Keeping the place and moving the window's cache makes the save target the team library.
    ASSERT_TRUE(keepLibraryPlace(fsPath(options.userConfigDirectory), library));
    window.libraryMenus().library().moveTo(library);
    const CommandSlot &powerOn = *slotByLabel(DeviceGroup::Projector, QStringLiteral("电源开"));
    // The typed bytes differ from those stored, so the save produces a revision that conflicts
    // with the colleague's.
    window.commandBox(powerOn)->setText(QStringLiteral("21 89 01 50 57 31 0A"));
    DeviceEntry theirs = mine;
    theirs.revision = 3;
    // The colleague's revision changes only the first command, giving the question a base, their
    // bytes and the user's bytes to show for one command.
    theirs.commands[0].hex = QStringLiteral("AA");
    QString details;
    test::onNextModal([&](QWidget *modal) {
        // Writing inside the handler puts the colleague's revision on disk while the save dialog
        // is still open.
        test::part<QComboBox>(modal, "保存为")->setCurrentIndex(1); // the user's entry comes first
        ASSERT_TRUE(updateUserLibrary(library, putEntry(theirs)));
        // The question's handler is registered before 保存 is clicked, so it is ready when the
        // question opens.
        test::onNextModalAfter(modal, [&](QWidget *question) {
            auto *box = qobject_cast<QMessageBox *>(question);
            ASSERT_NE(box, nullptr);
            details = box->detailedText();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QStringLiteral("两者都保留"))
                    button->click();
            }
        });
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("保存"))
                button->click();
        }
    });
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    // The details list each differing command with the base, the other side and the user's bytes,
    // in that order.
    EXPECT_TRUE(details.contains(
        QStringLiteral("电源开：基础 50 57 52 20 4F 4E 0D ｜ 对方 AA ｜ 你的 21 89 01 50 57 31 0A")))
        << details.toStdString();
    const auto saved = loadUserLibrary(library);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved.value().entries.size(), 2U);
    // Keeping both leaves the colleague's revision under the id and stores the user's version
    // under the id with "-2" added.
    EXPECT_EQ(*saved.value().find(mine.id), theirs);
    const DeviceEntry *kept = saved.value().find(mine.id + QStringLiteral("-2"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->command(powerOn)->hex, QStringLiteral("21 89 01 50 57 31 0A"));
}

} // namespace
