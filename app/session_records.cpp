#include "app/session_records.h"

#include "app/feedback_box.h"
#include "app/operation_front_end.h"
#include "config/file_locations.h"
#include "config/line_log.h"
#include "config/operation_record.h"
#include "protocol/controller_session.h"
#include "texts/failure_texts.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>

#include <filesystem>

namespace velmora {

SessionRecords::SessionRecords(ControllerSession &session, FeedbackBox *feedback,
    std::filesystem::path settingsFolder, std::function<bool()> closing,
    std::function<void(const QString &)> say, QWidget *window, qint64 logBound)
    : m_session(session)
    , m_feedback(feedback)
    , m_settingsFolder(std::move(settingsFolder))
    , m_closing(std::move(closing))
    , m_say(std::move(say))
    , m_window(window)
    , m_log(std::make_shared<LineLog>(QDir::tempPath(), logBound))
{
    m_session.setRecordFile(textOfPath(m_settingsFolder / fsPath(recordFileName())));
    connect(&m_session, &ControllerSession::recordNotWritten, this,
        [this](const QString &file, const FileError &error) {
            // After the operation's own messages; the operation is not
            // affected, only its line is missing from the record.
            if (!m_closing())
                showMessageBox(QStringLiteral("操作记录未能写入：%1\r\n%2").arg(file, fileErrorText(error)),
                    QStringLiteral("信息："), false);
        });
    // The journal says it once; the lines that could not be written are
    // missing from the saved log, and nothing else is held up. Said after
    // what the window is doing says: the port's start writes the log's first
    // line, and then says the port it opened.
    connect(&m_session, &ControllerSession::logNotWritten, this,
        [this](const QString &folder, const FileError &error) {
            QMetaObject::invokeMethod(
                this,
                [this, text = sessionLogNotWrittenText(folder, error)] {
                    if (!m_closing())
                        m_say(text);
                },
                Qt::QueuedConnection);
        });
    m_session.setLineLog(m_log);
    // The box keeps its own menu; the entry comes after it.
    m_feedback->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_feedback, &QWidget::customContextMenuRequested, this, &SessionRecords::showContextMenu);
}

SessionRecords::~SessionRecords()
{
    // The session lets go of the log, which then takes its folder along.
    m_session.setLineLog(nullptr);
    m_log.reset();
}

void SessionRecords::prepare(const QString &configurationFile)
{
    // The user's folder may not exist before the first close has saved there.
    std::error_code ignored;
    std::filesystem::create_directories(m_settingsFolder, ignored);
    m_session.setConfigurationSource(configurationFile);
}

void SessionRecords::showContextMenu(const QPoint &position)
{
    QMenu *menu = m_feedback->createStandardContextMenu(position);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction *save = menu->addAction(QStringLiteral("保存记录…"));
    save->setObjectName(QStringLiteral("保存记录"));
    // Once the menu has gone: the dialog is no child of its loop.
    connect(save, &QAction::triggered, this, &SessionRecords::saveSessionLog, Qt::QueuedConnection);
    menu->popup(m_feedback->mapToGlobal(position));
}

void SessionRecords::saveSessionLog()
{
    QFileDialog dialog(m_window, QStringLiteral("保存记录"));
    dialog.setObjectName(QStringLiteral("保存记录对话框"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("记录文件 (*.log *.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.selectFile(QStringLiteral("会话记录.log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    if (const auto saved = saveSessionLogTo(chosen); !saved)
        showMessageBox(QStringLiteral("记录保存失败：%1\r\n%2").arg(chosen, fileErrorText(saved.reason())),
            QStringLiteral("信息："), false);
}

Result<void, FileError> SessionRecords::saveSessionLogTo(const QString &file) const
{
    // Nothing on the line yet: a log without a line is still a log.
    const auto kept = m_log->text();
    if (!kept)
        return failure(kept.reason());
    return replaceFileContent(fsPath(file), kept.value());
}

} // namespace velmora
