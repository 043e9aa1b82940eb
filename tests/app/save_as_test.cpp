// Save as never pretends: the dialog refuses a name in a folder that does
// not exist, and a write that fails anyway is reported and leaves the
// caption and the current file as they were.
#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/translations.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// Answers the next message box (not the dialog under it) with its first
// button and keeps its caption and text.
struct BoxSeen {
    bool shown = false;
    QString caption;
    QString text;
};

// The watcher lives until the box is answered or `owner` goes away.
void answerNextMessageBox(BoxSeen &seen, QObject *owner)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        seen = { true, box->windowTitle(), box->text() };
        box->buttons().constFirst()->click();
    });
    poll->start(5);
}

QAbstractButton *acceptButton(QFileDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!buttons)
        return nullptr;
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    }
    return nullptr;
}

class SaveAsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installQtTranslations(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window
            = std::make_unique<MainWindow>(MainWindowOptions { m_dir.path(), [](int) { return QString(); } });
        m_caption = m_window->windowTitle();
        m_current = m_window->fileCommands().configPath();
    }

    // Clicks 另存文件 and types `name` into the dialog; `whileShown` runs
    // with the dialog still open after its accept button was clicked.
    void saveAs(const QString &name, BoxSeen &seen, const std::function<void(QFileDialog *)> &whileShown = {})
    {
        bool reached = false;
        test::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            reached = true;
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            answerNextMessageBox(seen, m_window.get());
            QAbstractButton *accept = acceptButton(dialog);
            ASSERT_NE(accept, nullptr);
            accept->click();
            if (whileShown)
                whileShown(dialog);
        });
        QTest::mouseClick(m_window->controls().saveFileAs, Qt::LeftButton);
        EXPECT_TRUE(reached);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    QString m_caption;
    QString m_current;
};

TEST_F(SaveAsTest, DialogRefusesAFolderThatDoesNotExist)
{
    const QString name = m_dir.filePath(QStringLiteral("missing/new.mbqdx"));
    BoxSeen seen;
    bool stayedOpen = false;
    saveAs(name, seen, [&](QFileDialog *dialog) {
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("missing"))) << seen.text.toStdString();
    EXPECT_FALSE(seen.text.contains(QStringLiteral("Directory")))
        << "not Chinese: " << seen.text.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_window->windowTitle(), m_caption);
    EXPECT_EQ(m_window->fileCommands().configPath(), m_current);
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST_F(SaveAsTest, FailedWriteIsReportedAndChangesNothing)
{
    // A folder that exists and where no file can be made, even by root.
    const QString name = QStringLiteral("/proc/velmora-save-test.mbqdx");
    if (!QFileInfo(QStringLiteral("/proc/self")).exists())
        GTEST_SKIP() << "no /proc here";
    BoxSeen seen;
    saveAs(name, seen);
    ASSERT_TRUE(test::waitFor([&] { return seen.shown; }));
    EXPECT_EQ(seen.caption, QStringLiteral("信息："));
    EXPECT_TRUE(seen.text.contains(name)) << seen.text.toStdString();
    EXPECT_EQ(m_window->windowTitle(), m_caption);
    EXPECT_EQ(m_window->fileCommands().configPath(), m_current);
}

TEST_F(SaveAsTest, SuccessfulWriteNamesTheFile)
{
    const QString name = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("saved.mbqdx")));
    BoxSeen seen;
    saveAs(name, seen);
    EXPECT_FALSE(seen.shown);
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(m_window->windowTitle(), m_window->fileCommands().programTitle() + name);
    EXPECT_EQ(m_window->fileCommands().configPath(), name);
}

} // namespace
