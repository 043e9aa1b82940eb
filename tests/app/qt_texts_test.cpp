// Qt's own texts, the ones the program never writes itself: standard
// buttons, the file dialog's labels and questions, an edit box's menu. They
// come from the catalogue compiled into the program.
#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/translations.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// Chinese: at least one CJK character and no English word; a mnemonic such
// as "(&C)" does not count as English.
bool isChinese(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    static const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return text.contains(cjk) && !text.contains(word);
}

// The visible texts of a dialog: its labels and its buttons.
QStringList visibleTexts(QWidget *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty() && label->pixmap().isNull())
            texts << label->text();
    }
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && !button->text().isEmpty())
            texts << button->text();
    }
    return texts;
}

void expectChinese(const QStringList &texts, const char *where)
{
    EXPECT_FALSE(texts.isEmpty()) << where;
    for (const QString &text : texts)
        EXPECT_TRUE(isChinese(text)) << where << ": \"" << text.toStdString() << '"';
}

class QtTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(installQtTranslations()); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window
            = std::make_unique<MainWindow>(MainWindowOptions { m_dir.path(), [](int) { return QString(); } });
    }

    // Shows the program's file dialog in `mode` and returns its texts.
    QStringList showDialog(QFileDialog::AcceptMode mode)
    {
        QFileDialog *dialog = m_window->fileCommands().dialog();
        dialog->setAcceptMode(mode);
        dialog->setFileMode(
            mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog->setDirectory(m_dir.path());
        dialog->show();
        EXPECT_TRUE(test::waitFor([&] { return dialog->isVisible(); }));
        return visibleTexts(dialog);
    }

    // Accepts the shown dialog with `typed` and returns the texts of the
    // question that this raises.
    QStringList questionOnAccepting(const QString &typed)
    {
        QFileDialog *dialog = m_window->fileCommands().dialog();
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QAbstractButton *accept = nullptr;
        for (QAbstractButton *button : buttons ? buttons->buttons() : QList<QAbstractButton *>()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                accept = button;
        }
        EXPECT_NE(accept, nullptr);
        if (!accept)
            return {};
        QStringList texts;
        test::onNextModal([&](QWidget *question) {
            texts = visibleTexts(question);
            question->close();
        });
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        accept->click(); // the question runs inside, answered above
        for (QString &text : texts)
            text.remove(typed); // it names the file
        dialog->hide();
        return texts;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(QtTextsTest, ConfirmationBoxButtons)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), QStringLiteral("确认写入"),
        QMessageBox::Ok | QMessageBox::Cancel, m_window.get());
    QStringList texts;
    for (QAbstractButton *button : box.buttons())
        texts << button->text();
    EXPECT_EQ(texts.size(), 2);
    expectChinese(texts, "confirmation box");
}

TEST_F(QtTextsTest, SaveDialogAndItsOverwriteQuestion)
{
    QFile existing(m_dir.filePath(QStringLiteral("old.mbqdx")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    expectChinese(showDialog(QFileDialog::AcceptSave), "save dialog");
    expectChinese(questionOnAccepting(QStringLiteral("old.mbqdx")), "overwrite question");
}

TEST_F(QtTextsTest, OpenDialog)
{
    expectChinese(showDialog(QFileDialog::AcceptOpen), "open dialog");
    m_window->fileCommands().dialog()->hide();
}

TEST_F(QtTextsTest, EditBoxContextMenu)
{
    auto *box = m_window->findChild<QLineEdit *>(QStringLiteral("编辑框1"));
    ASSERT_NE(box, nullptr);
    std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    expectChinese(texts, "context menu");
}

} // namespace
