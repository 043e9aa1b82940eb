#include "app/file_commands.h"

#include "protocol/failure_texts.h"

#include <QCoreApplication>
#include <QDir>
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
// dialog would accept it and leave the write to fail.
class ConfigurationFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (acceptMode() == AcceptSave && !chosen.isEmpty()) {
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
        // Our own dialog, so that it takes the window's style and keeps its
        // state between uses on every platform.
        m_dialog->setOption(QFileDialog::DontUseNativeDialog);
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

void FileCommands::saveConfigurationAs()
{
    QString chosen;
    if (!runDialog(true, chosen))
        return;
    // The caption names the chosen file only once it holds the window's
    // contents; a failed write says so and leaves the current file as it was.
    if (const auto saved = velmora::saveConfiguration(fsPath(chosen), m_readControls()); !saved) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："),
            QStringLiteral("文件保存失败：%1\r\n%2").arg(chosen, fileErrorText(saved.reason())),
            QMessageBox::Ok, m_window);
        box.exec();
        return;
    }
    m_configFile = fsPath(chosen);
    updateCaption();
}

} // namespace velmora
