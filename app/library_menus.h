#pragma once

// The device library in the window: each group's frames and command boxes
// offer 从设备库载入… and 存入设备库… in their context menus (and, after a
// load, 撤销载入, which gives the whole group back as it was). A load fills
// the group's boxes from an entry, listing and confirming first the boxes
// that held another command, sets the group's device port to the entry's
// rate where it is one of the four, and says plainly which line setting a
// device port cannot run. A save makes a new entry, or a new revision of
// one, from the group's boxes. The layout and the stored files stay as
// they are: nothing here adds a control to the window.

#include "app/test_send_panel.h"
#include "app/window_controls.h"
#include "library/device_entry.h"

#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace velmora {

class LibraryCache;

class LibraryMenus : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QWidget *window = nullptr; // the main window: the boxes and frames are its children
        const WindowControls *controls = nullptr;
        std::filesystem::path settingsFolder; // where the user's library lives by default
        // The per-user folder of the window's own settings, where the place
        // the user chose for the library is kept; empty: none is kept.
        std::filesystem::path userFolder {};
        TestSendPorts ports; // for the library's test sends
        std::function<void(const QString &text)> say; // the status-bar field
    };

    explicit LibraryMenus(Setup setup, QObject *parent = nullptr);
    ~LibraryMenus() override;

    // The menu items of a group, as its frames and boxes show them.
    void addGroupItems(QMenu &menu, DeviceGroup group);

    // Opens the library for the group (从设备库载入…).
    void openLibrary(DeviceGroup group);
    // Fills the group from the entry, asking first where boxes held another
    // command; true when applied.
    bool applyEntry(const DeviceEntry &entry);
    // Gives the group back as it was before its last load.
    void undoLoad(DeviceGroup group);
    bool canUndo(DeviceGroup group) const;
    // Asks for maker, models and notes and saves the group as an entry or a
    // new revision (存入设备库…).
    void saveGroup(DeviceGroup group);

    std::filesystem::path libraryFile() const;
    LibraryCache &library() const { return *m_library; }

private:
    struct Snapshot;

    SlotTexts currentTexts() const;
    QComboBox *ratesOf(DeviceGroup group) const;
    void setBoxText(const CommandSlot &slot, const QString &text);

    Setup m_setup;
    std::shared_ptr<LibraryCache> m_library;
    std::array<std::unique_ptr<Snapshot>, 5> m_undo;
};

} // namespace velmora
