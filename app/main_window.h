#pragma once

// The one window of the tool. It is built from the control catalogue (one
// row per control, see control_catalogue.h) and owns the components that
// live and die with it: the serial link 端口1 and the quiet timer 时钟1
// (inside its controller session) and the file dialog 通用对话框1 (inside
// FileCommands). It is a front end of the controller engine (protocol/):
// its handlers read the controls, hand the values to the session's
// operations, and show what the session reports. The port start and status
// line live in this class; the file commands are their own object, given
// the window.

#include "app/window_controls.h"
#include "config/configuration.h"
#include "link/port_resolver.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ControllerSession;
class FileCommands;
class SessionRecords;
class LoadedBytes;
class LibraryMenus;
class PortMenu;
class WindowFrontEnd;
struct CommandSlot;

struct MainWindowOptions {
    QString runDirectory; // empty: the program's own directory
    // Which device port n is; empty: the one the port list gives.
    PortResolver portResolver;
    QString userConfigDirectory {}; // empty: the platform's per-user configuration folder
    // How the operations wait between frames; empty: with events, in real
    // time. Tests pass one that does not wait.
    std::function<void(int ms)> pause {};
    // The present ports with their numbers (the port menu); empty: the
    // platform's numbering in the settings folder when no resolver is
    // given, else none.
    PortLister portList {};
    // Folders searched for other programs' lock files; unset: the system's.
    std::optional<QStringList> lockFolders {};
    // What the session log keeps at most; 0: LineLog::kKeptBytes. Tests
    // pass less.
    qint64 sessionLogBytes = 0;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowOptions &options = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    const WindowControls &controls() const { return m_ui; }

    QString statusText() const;
    // The status bar's permanent field.
    QString portFieldText() const;
    PortMenu &portMenu() const { return *m_portMenu; }
    LibraryMenus &libraryMenus() const { return *m_library; }
    ControllerSession &session() const { return *m_session; }
    FileCommands &fileCommands() const { return *m_files; }
    SessionRecords &records() const { return *m_records; }

    QLineEdit *commandBox(const CommandSlot &slot) const;
    QByteArray commandText(const CommandSlot &slot) const;
    void setCommandText(const CommandSlot &slot, const QByteArray &gbkText);

    // The saved controls: the two port boxes and the 79 command boxes.
    Configuration configuration() const;
    void showConfiguration(const Configuration &values);

    // The handlers of the buttons.
    void startSerialLink();
    void applyAlwaysOnTop();
    void writeLearnedData();
    void eraseData();
    void setDataInterval();
    void setBaudRates();
    void clearFeedback();

    void disableDeviceButtons();
    void enableDeviceButtons();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildControls();
    void wireHandlers();
    void onMainWindowCreated();
    void onMainWindowDestroying();
    void setStatusText(const QString &text);
    void setPortField(const QString &text);
    // The closed display, with the reason in the field.
    void showClosed(const QString &reason);
    // The line went away: the closed display, at once.
    void onLineLost(const QString &device);
    // The refused write's box, on its page, with the focus.
    void showRejectedBox(const CommandSlot &slot);
    void fitOuterSize();
    QSize layoutClientSize() const;

    WindowControls m_ui;
    // What the saved boxes were loaded with, for the saves.
    std::unique_ptr<LoadedBytes> m_loaded;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<WindowFrontEnd> m_frontEnd;
    // Goes before the front end it reports to.
    std::unique_ptr<ControllerSession> m_session;
    // Goes before the session whose log it keeps.
    std::unique_ptr<SessionRecords> m_records;
    // What the start button's last click left: the open display (device
    // buttons usable) or the closed one.
    bool m_portStarted = false;
    PortMenu *m_portMenu = nullptr;
    LibraryMenus *m_library = nullptr;
    bool m_closing = false;
    bool m_outerSizeFitted = false;
};

} // namespace velmora
