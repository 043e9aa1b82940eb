#pragma once

// The device library (设备库): the user's entries and the starter set that
// ships inside the program, shown apart; a search over maker, model and
// protocol as each key is typed, narrowed by group, with a notice naming
// the nearest entries when nothing matches; a chosen entry's
// commands with their bytes, ASCII reading and trust, its line settings,
// sources and notes. From here an entry is applied to a group (载入), a
// command is test-sent through the command helper and its result marked
// (有效 / 无效) in the user's library, and entries are imported from and
// exported to library files. The library's rules are the engine's
// (library/); this is their window front end.

#include "app/test_send_panel.h"
#include "library/device_entry.h"
#include "library/library_search.h"
#include "library/library_store.h"

#include <QDialog>
#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextBrowser;
class QTimer;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class LibraryCache;
class LibraryListModel;

class LibraryDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        std::shared_ptr<LibraryCache> library; // the user's library (设备库.json)
        // The group the dialog was opened for: its entries are shown first
        // and 载入 applies one to it. None: the whole library, no 载入.
        std::optional<DeviceGroup> group;
        TestSendPorts ports; // for the command helper's test send
        // Called with the entry chosen for 载入; true when it was applied
        // (the dialog then closes).
        std::function<bool(const DeviceEntry &entry)> apply;
        // Keeps the place the user chose for the library (none: the
        // settings folder's file) and moves the cache there; false when
        // the choice could not be kept. Empty: the place cannot be chosen.
        std::function<bool(const std::optional<std::filesystem::path> &place)> moveLibrary {};
    };

    explicit LibraryDialog(Setup setup, QWidget *parent = nullptr);
    ~LibraryDialog() override;

    // The search text and group filter, as typed and chosen.
    void search(const QString &text);
    // The entry shown, if one is chosen.
    const DeviceEntry *chosenEntry() const;
    // Chooses the entry with this id (the user's before the starter set's).
    bool choose(const QString &id);
    // How many entries the search shows.
    int shownCount() const;

    // Marks the test send of the chosen command as the user judged it; the
    // mark goes into the user's library (a starter entry is copied there
    // with it). False, with the reason shown, when it could not be saved.
    bool markTestSend(
        const CommandSlot &slot, const TestSendOutcome &outcome, MarkResult result, const QString &model);

    // Imports a library file's entries: shows what would change and, once
    // confirmed, adds the new ones and replaces those confirmed.
    void importFile(const QString &file);
    // Writes the selected entries to a file.
    bool exportTo(const QString &file);
    // Uses the library at `place` (a folder a team shares, or a file; none:
    // the settings folder's file) from now on, and shows it.
    void useLibraryPlace(const std::optional<std::filesystem::path> &place);

    // The user's own entries, each after a confirmation: deletes one,
    // renames it (maker, models, id: a new revision) or copies an entry
    // (a starter entry too) as a new one of the user's. A starter entry is
    // never deleted or renamed; an entry another program changed meanwhile
    // is left as it is. Each change can be undone, last first, until the
    // dialog closes.
    bool deleteEntry(const QString &id);
    bool renameEntry(const QString &id);
    bool copyEntry(const QString &id);
    bool undoManaged();
    // The context menu of the list: the above for the chosen entry.
    void addManageItems(QMenu &menu);

private:
    void reload();
    void rebuildList();
    void fitListColumns();
    void applySearch();
    void tellNoHits(bool none);
    void tellNearest();
    QString groupWords() const;
    void showEntry();
    void applyChosen();
    void testSendChosen();
    void chooseImportFile();
    void chooseExportFile();
    void chooseLibraryFolder();
    void say(const QString &text, bool failed = false);
    // After a 有效 mark: offers to store the bytes sent where the entry held
    // others, and the model typed where the entry lacks it, as the next
    // revision; what was stored, for the status line.
    QString keepProven(const DeviceEntry &marked, const CommandSlot &slot, const VerificationMark &mark);
    // Says why a save failed; offers to settle an unfinished save's copy.
    void saveFailed(const QString &what, const LibrarySaveError &error);
    std::vector<const DeviceEntry *> selectedEntries() const;
    void setUpManaging();
    bool isUserEntry(const DeviceEntry &entry) const;
    // The user's entry with the id; says why there is none (a starter
    // entry is read-only).
    const DeviceEntry *ownEntry(const QString &id);
    bool manage(const QString &what, std::optional<DeviceEntry> before, std::optional<DeviceEntry> after);
    const CommandSlot *chosenSlot() const;

    Setup m_setup;
    std::shared_ptr<const LibraryContent> m_user; // never null
    bool m_userReadable = true;
    // The user's entries, then the starter set's: the search's order.
    std::vector<const DeviceEntry *> m_all;
    std::size_t m_userCount = 0;
    std::unique_ptr<LibrarySearch> m_search;

    QLineEdit *m_searchBox = nullptr;
    QComboBox *m_groupFilter = nullptr;
    LibraryListModel *m_model = nullptr;
    QTreeView *m_list = nullptr;
    QTreeWidget *m_commands = nullptr;
    QTextBrowser *m_details = nullptr;
    QLabel *m_noHits = nullptr;
    QTimer *m_nearestLater = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_testSend = nullptr;
    QPushButton *m_export = nullptr;
    // The changes to the user's entries made here, last at the back: each
    // undone by replacing `after` (as written) with `before`.
    struct Managed {
        QString what;
        std::optional<DeviceEntry> before;
        std::optional<DeviceEntry> after;
    };
    std::vector<Managed> m_done;
};

// The question after a test send from the library: did the device do it?
// The model as typed at the site goes with the mark.
struct MarkAnswer {
    MarkResult result = MarkResult::Works;
    QString model;
};
std::optional<MarkAnswer> askMark(const QString &command, const QString &model, QWidget *parent);

// Texts from a library file are shown as they are, never as markup: the box's
// text and informative text as plain text.
void showAsPlainText(QMessageBox &box);
void tellPlainly(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

// Where an unfinished save of the library left its copy of the old content
// (which blocks every save), says what the file and the copy hold and offers
// to restore the copy or drop it; Escape leaves both. True when one was done.
bool offerLibraryCopy(QWidget *parent, const std::filesystem::path &file);

} // namespace velmora
