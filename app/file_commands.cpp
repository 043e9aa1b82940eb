#include "app/file_commands.h"

#include "app/file_dialog.h"
#include "app/leftover_copy.h"
#include "texts/failure_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

// Qt takes the patterns from the parentheses of the description; the stored
// form joins description and pattern with a bar.
QString qtNameFilter(const QString &stored)
{
    QString description = stored.section(QLatin1Char('|'), 0, 0);
    const QString pattern = stored.section(QLatin1Char('|'), 1, 1);
    if (pattern.isEmpty() || description.contains(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// The file dialog 通用对话框1. Saving, it refuses a name in a folder that
// does not exist, as it refuses a missing file when opening; Qt's own
// dialog would accept it and leave the write to fail. (The system's dialog
// refuses it itself, and is already gone when it reports the choice.)
class ConfigurationFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const bool qtsOwn
            = testOption(DontUseNativeDialog) || QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
        const QStringList chosen = selectedFiles();
        if (qtsOwn && acceptMode() == AcceptSave && !chosen.isEmpty()) {
            const QFileInfo file(chosen.constFirst());
            if (!file.dir().exists()) {
                // Qt's own words, so that its catalogue makes them Chinese.
                QMessageBox::warning(this, windowTitle(),
                    QCoreApplication::translate("QFileDialog",
                        "%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                        .arg(QDir::toNativeSeparators(file.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

FileCommands::FileCommands(QWidget *window, std::filesystem::path settingsFolder, ReadControls readControls,
    WriteControls writeControls)
    : m_window(window)
    , m_settingsFolder(std::move(settingsFolder))
    , m_readControls(std::move(readControls))
    , m_writeControls(std::move(writeControls))
{
}

FileCommands::~FileCommands()
{
    delete m_dialog;
}

Result<void, FileError> FileCommands::saveConfiguration()
{
    return velmora::saveConfiguration(m_configFile, m_readControls());
}

void FileCommands::loadConfiguration()
{
    // A file that is missing or cannot be read empties the boxes.
    const auto loaded = velmora::loadConfiguration(m_configFile);
    m_writeControls(loaded ? loaded.value().values : Configuration {});
}

void FileCommands::updateCaption()
{
    m_window->setWindowTitle(m_programTitle + configPath());
}

QString FileCommands::loadAtStartup()
{
    if (m_window->windowTitle() != m_programTitle)
        return {};
    m_configFile = automaticConfigFile(m_settingsFolder);
    // Asked before anything loads. Left undecided, the file loads as it
    // is, and the copy keeps every save off it until the user decides.
    const LeftoverOutcome leftover = settleLeftoverCopy(m_window, m_configFile);
    // A first start, with no automatic file at all, begins with the port
    // and rate the instructions page promises; any configuration there,
    // empty values and all, is loaded as it is, and so is an empty file.
    const auto loaded = velmora::loadConfiguration(m_configFile);
    QString notice;
    if (loaded && loaded.value().otherContent()) {
        // Someone else's file under our name: the close would fill it with
        // a blank configuration. Moved aside, the start is a first one.
        const QString path = configPath();
        QString what = path + QStringLiteral(" 不是配置文件：其中没有任何配置的小节。");
        if (const auto kept = keepAside(m_configFile)) {
            what += QStringLiteral("\n原文件已改名为 %1 保留。").arg(displayPath(kept.value()));
            notice = QStringLiteral("原配置文件已改名为 %1 保留").arg(displayPath(kept.value()));
        } else {
            // The close leaves it alone too (saveAtClose checks again).
            what += QStringLiteral("\n无法改名保留：%1\n关闭时不会写入这个文件。")
                        .arg(fileErrorText(kept.reason()));
            notice = QStringLiteral("%1 不是配置文件，关闭时不写入").arg(path);
        }
        m_startNotice = what;
    }
    if (!notice.isEmpty() || (!loaded && loaded.reason().kind == FileError::Kind::Missing)) {
        Configuration first;
        first.portNumber = "1";
        first.baudRate = "9600";
        m_writeControls(first);
    } else {
        m_writeControls(loaded ? loaded.value().values : Configuration {});
    }
    updateCaption();
    if (!leftover.message.isEmpty())
        m_startNotice = m_startNotice.isEmpty() ? leftover.message
                                                : leftover.message + QStringLiteral("\n\n") + m_startNotice;
    if (!leftover.notice.isEmpty())
        notice = notice.isEmpty() ? leftover.notice : leftover.notice + QStringLiteral("；") + notice;
    return notice;
}

void FileCommands::showStartNotice()
{
    if (m_startNotice.isEmpty())
        return;
    showMessage(std::exchange(m_startNotice, QString()));
}

void FileCommands::saveAtClose()
{
    m_configFile = automaticConfigFile(m_settingsFolder);
    // The user's configuration folder may not exist yet on a first close.
    std::error_code error;
    std::filesystem::create_directories(m_settingsFolder, error);
    // A file of another kind there (left at start, or put there since) is
    // moved aside first; where it cannot be, it is not written over.
    if (const auto there = velmora::loadConfiguration(m_configFile); there && there.value().otherContent()) {
        if (!keepAside(m_configFile))
            return;
    }
    // The close reports no failure: the old file stays as it was.
    static_cast<void>(saveConfiguration());
}

QString dialogStartFolder(const QString &lastChosen)
{
    if (!lastChosen.isEmpty())
        return QFileInfo(lastChosen).absolutePath();
    return firstDialogFolder();
}

QFileDialog *FileCommands::dialog()
{
    if (!m_dialog) {
        m_dialog = new ConfigurationFileDialog(m_window);
        m_dialog->setObjectName(QStringLiteral("通用对话框1"));
        chooseFileDialogKind(*m_dialog);
        m_dialog->setOption(QFileDialog::ReadOnly, false);
        m_dialog->setNameFilter(qtNameFilter(configurationFileFilter()));
        m_dialog->setWindowModality(Qt::WindowModal);
    }
    return m_dialog;
}

bool FileCommands::runDialog(bool save, QString &chosen)
{
    QFileDialog *d = dialog();
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        d->setDefaultSuffix(QStringLiteral("mbqdx"));
    // Set at every use: a dialog cancelled after wandering starts over where
    // the rule says, not where it was left.
    if (const QString folder = dialogStartFolder(m_lastChosen); !folder.isEmpty())
        d->setDirectory(folder);
    if (!m_lastChosen.isEmpty())
        d->selectFile(m_lastChosen);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return false;
    chosen = QDir::toNativeSeparators(d->selectedFiles().constFirst());
    m_lastChosen = chosen;
    return true;
}

void FileCommands::openConfigurationFile()
{
    QString chosen;
    if (!runDialog(false, chosen))
        return;
    openFile(chosen);
}

bool FileCommands::openFile(const QString &path)
{
    // Loaded first: a file of another kind would empty every box, and the
    // close would write that blank configuration over the automatic file.
    const std::filesystem::path file = fsPath(path);
    // A file that an unfinished save may have torn is used only once the
    // user has chosen between it and the old content's copy, as
    // velmora-cli write refuses it until then.
    const LeftoverOutcome leftover = settleLeftoverCopy(m_window, file);
    if (!leftover.fileUsable) {
        showMessage(QStringLiteral("文件打开失败：") + displayPath(file) + QLatin1Char('\n')
            + (leftover.message.isEmpty() ? fileErrorText(FileError { FileError::Kind::CopyLeftBehind, {} })
                                          : leftover.message));
        return false;
    }
    if (!leftover.message.isEmpty())
        showMessage(leftover.message);
    const auto loaded = velmora::loadConfiguration(file);
    if (loaded && loaded.value().otherContent()) {
        showMessage(QStringLiteral("文件打开失败：") + displayPath(file) + QLatin1Char('\n')
            + QStringLiteral("不是配置文件：其中没有任何配置的小节。"));
        return false;
    }
    m_configFile = file;
    updateCaption();
    m_writeControls(loaded ? loaded.value().values : Configuration {});
    return true;
}

bool FileCommands::openStartFile(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return true;
    if (arguments.size() > 1) {
        showMessage(QStringLiteral("一次只能打开一个文件。"));
        return false;
    }
    // A shell hands over a path relative to its own folder; the caption and
    // the dialog work with full paths. Made whole by its bytes: a name that
    // is not UTF-8 names that file and no other.
    std::error_code error;
    std::filesystem::path file = fsPath(arguments.constFirst());
    if (file.is_relative())
        file = std::filesystem::current_path(error) / file;
    file = file.lexically_normal();
    const QString path = textOfPath(file);
    // Checked first: a file that cannot be read would otherwise load as an
    // empty window and the close would write that over the automatic file's
    // contents.
    QString reason;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        reason = QStringLiteral("文件不存在。");
    else if (std::filesystem::is_directory(status))
        reason = QStringLiteral("这是一个文件夹，不是文件。");
    else if (!std::filesystem::is_regular_file(status)) // a FIFO would hold an open for ever
        reason = QStringLiteral("不是普通文件。");
    else if (!std::ifstream(file, std::ios::binary))
        reason = QStringLiteral("没有读取这个文件的权限。");
    if (!reason.isEmpty()) {
        showMessage(QStringLiteral("文件打开失败：") + displayPath(file) + QLatin1Char('\n') + reason);
        return false;
    }
    if (!openFile(path))
        return false;
    m_lastChosen = displayPath(file);
    return true;
}

void FileCommands::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, QMessageBox::Ok, m_window);
    box.exec();
}

void FileCommands::saveConfigurationAs()
{
    QString chosen;
    if (!runDialog(true, chosen))
        return;
    // The caption names the chosen file only once it holds the window's
    // contents; a failed write says so and leaves the current file as it was.
    if (const auto saved = velmora::saveConfiguration(fsPath(chosen), m_readControls()); !saved) {
        showMessage(QStringLiteral("文件保存失败：%1\r\n%2").arg(chosen, fileErrorText(saved.reason())));
        return;
    }
    m_configFile = fsPath(chosen);
    updateCaption();
}

} // namespace velmora
