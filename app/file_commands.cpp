#include "app/file_commands.h"

#include "app/file_dialog.h"
#include "app/leftover_copy.h"
#include "protocol/failure_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <filesystem>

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

void FileCommands::loadAtStartup()
{
    if (m_window->windowTitle() != m_programTitle)
        return;
    m_configFile = automaticConfigFile(m_settingsFolder);
    offerLeftoverCopy(m_window, m_configFile);
    // A first start, with no automatic file at all, begins with the port
    // and rate the instructions page promises; any file there, empty
    // values and all, is loaded as it is.
    const auto loaded = velmora::loadConfiguration(m_configFile);
    if (!loaded && loaded.reason().kind == FileError::Kind::Missing) {
        Configuration first;
        first.portNumber = "1";
        first.baudRate = "9600";
        m_writeControls(first);
    } else {
        m_writeControls(loaded ? loaded.value().values : Configuration {});
    }
    updateCaption();
}

void FileCommands::saveAtClose()
{
    m_configFile = automaticConfigFile(m_settingsFolder);
    // The user's configuration folder may not exist yet on a first close.
    std::error_code error;
    std::filesystem::create_directories(m_settingsFolder, error);
    // The close reports no failure: the old file stays as it was.
    static_cast<void>(saveConfiguration());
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
    m_configFile = fsPath(chosen);
    updateCaption();
    loadConfiguration();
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
    // the dialog work with full paths.
    const QFileInfo file(arguments.constFirst());
    const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
    // Checked first: a file that cannot be read would otherwise load as an
    // empty window and the close would write that over the automatic file's
    // contents.
    QString reason;
    QFile readable(file.absoluteFilePath());
    if (!file.exists())
        reason = QStringLiteral("文件不存在。");
    else if (file.isDir())
        reason = QStringLiteral("这是一个文件夹，不是文件。");
    else if (!file.isFile()) // a FIFO would hold the open below for ever
        reason = QStringLiteral("不是普通文件。");
    else if (!file.isReadable())
        reason = QStringLiteral("没有读取这个文件的权限。");
    else if (!readable.open(QIODevice::ReadOnly))
        reason = QStringLiteral("无法读取这个文件。");
    if (!reason.isEmpty()) {
        showMessage(QStringLiteral("文件打开失败：") + path + QLatin1Char('\n') + reason);
        return false;
    }
    readable.close();
    m_configFile = fsPath(path);
    m_lastChosen = path;
    updateCaption();
    loadConfiguration();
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
