#pragma once

// What the window keeps of its session besides the feedback box: the
// record line of every operation (记录.csv in the settings folder, shared
// with velmora-cli), and the line log of the whole session, every frame and
// reply with its time, which the feedback box's context menu saves
// (保存记录…) however much the box itself has kept. The log lives in a
// temporary folder while the window is open, and keeps the newest
// LineLog::kKeptBytes of the session (config/kept_log.h). A log that cannot
// be written there is said once in the status bar's field; the operations
// go on.

#include "config/file_replace.h"
#include "model/result.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace velmora {

class ControllerSession;
class FeedbackBox;
class LineLog;

class SessionRecords : public QObject {
    Q_OBJECT
public:
    // `closing`: whether the window is closing (no box is shown then);
    // `say`: adds a text to the status bar's field; `logBound`: what the log
    // keeps at most.
    SessionRecords(ControllerSession &session, FeedbackBox *feedback, std::filesystem::path settingsFolder,
        std::function<bool()> closing, std::function<void(const QString &)> say, QWidget *window,
        qint64 logBound);
    ~SessionRecords() override;

    // Before an operation: the record's folder exists, and a write names
    // the file its table came from.
    void prepare(const QString &configurationFile);

    // 保存记录…: asks for a file and saves the session's log there.
    void saveSessionLog();
    // The session's log so far into `file`, replacing it.
    Result<void, FileError> saveSessionLogTo(const QString &file) const;

private:
    void showContextMenu(const QPoint &position);

    ControllerSession &m_session;
    FeedbackBox *m_feedback;
    std::filesystem::path m_settingsFolder;
    std::function<bool()> m_closing;
    std::function<void(const QString &)> m_say;
    QWidget *m_window;
    std::shared_ptr<LineLog> m_log;
};

} // namespace velmora
