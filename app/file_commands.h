#pragma once

// Which configuration file the window works on and when it is read or
// written: the automatic file beside the program, loaded at start and
// written at close, and the files the user opens or saves through the one
// file dialog. The window caption names the current file.

#include "config/configuration.h"
#include "config/file_locations.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

class QFileDialog;
class QWidget;

namespace velmora {

// The folder 打开文件 and 另存文件 open in: that of the file last chosen in
// either of them or opened at start (`lastChosen`, a full path), before any
// firstDialogFolder(). Empty: Qt's own choice.
QString dialogStartFolder(const QString &lastChosen);

class FileCommands {
public:
    using ReadControls = std::function<Configuration()>;
    using WriteControls = std::function<void(const Configuration &)>;

    // `window` gets the caption and parents the dialog; the two functions
    // read and fill the saved controls. The automatic file lives in
    // `settingsFolder`, which is used by its name's bytes.
    FileCommands(QWidget *window, std::filesystem::path settingsFolder, ReadControls readControls,
        WriteControls writeControls);
    ~FileCommands();

    FileCommands(const FileCommands &) = delete;
    FileCommands &operator=(const FileCommands &) = delete;

    // The current file, and its path as the caption shows it.
    const std::filesystem::path &configFile() const { return m_configFile; }
    QString configPath() const { return displayPath(m_configFile); }
    const QString &programTitle() const { return m_programTitle; }
    void setProgramTitle(const QString &title) { m_programTitle = title; }

    // Loads the automatic file, after settling a copy that an unfinished
    // save left beside it (settleLeftoverCopy). One that holds something
    // else is not loaded: it is moved aside (keepAside) so that the close
    // cannot write over it, the window starts as on a first start, and the
    // returned text says so for the status-bar field (empty otherwise). The
    // message box that explains it waits for showStartNotice.
    QString loadAtStartup();
    // Shows the message about the automatic file that loadAtStartup left, if
    // any, once the window is on screen.
    void showStartNotice();
    void saveAtClose();
    void openConfigurationFile();
    void saveConfigurationAs();
    void updateCaption();

    // Opens the file the program was started with (a double-clicked file)
    // as 打开文件 opens a chosen one. `arguments` is what is left of the
    // command line after Qt's own options: at most one path. A path that
    // cannot be read, or is no configuration, or more than one, leaves
    // everything as it was and says why in a message box; false then.
    bool openStartFile(const QStringList &arguments);

    // Writes the controls into the current file.
    Result<void, FileError> saveConfiguration();
    void loadConfiguration();

    // The dialog 通用对话框1, made on first use and kept with its state.
    QFileDialog *dialog();

private:
    bool runDialog(bool save, QString &chosen);
    // Makes `path` the current file and loads it, unless it holds something
    // else than a configuration, or an unfinished save's copy beside it was
    // left undecided: then a message says so and nothing changes. False
    // then.
    bool openFile(const QString &path);
    void showMessage(const QString &text);

    QWidget *m_window;
    std::filesystem::path m_settingsFolder;
    ReadControls m_readControls;
    WriteControls m_writeControls;
    std::filesystem::path m_configFile;
    QString m_programTitle;
    QPointer<QFileDialog> m_dialog;
    QString m_lastChosen; // the file name the dialog shows pre-filled
    QString m_startNotice; // for showStartNotice
};

} // namespace velmora
