// The window's lists and keys: dropped lists are 160 pixels tall with their
// control and scroll, Tab moves through the window and out of every box
// (the tab control and the instructions text stay out of the chain), and
// the instructions text can be selected and copied.
#include "app/feedback_box.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "support/modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window
            = std::make_unique<MainWindow>(MainWindowOptions { m_dir.path(), [](int) { return QString(); } });
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

struct ListCase {
    const char *name;
    int page; // the page that shows it
    bool scrolls;
};

const ListCase kLists[] = {
    { "组合框1", 2, false },
    { "组合框2", 2, false },
    { "组合框3", 2, false },
    { "组合框4", 2, false },
    { "组合框5", 2, true },
    { "组合框6", 1, false },
};

class DroppedListTest : public WindowInputTest, public ::testing::WithParamInterface<ListCase> { };

TEST_P(DroppedListTest, ControlAndListAre160PixelsTall)
{
    const ListCase c = GetParam();
    m_window->controls().tabs->setCurrentIndex(c.page);
    auto *combo = m_window->findChild<QComboBox *>(QString::fromUtf8(c.name));
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    ASSERT_NE(popup, m_window.get());
    ASSERT_TRUE(test::waitFor([&] { return popup->isVisible(); }));
    EXPECT_EQ(combo->height() + popup->height(), 160) << c.name;
    EXPECT_EQ(popup->geometry().top(), combo->mapToGlobal(QPoint(0, combo->height())).y()) << c.name;
    QScrollBar *scroll = combo->view()->verticalScrollBar();
    EXPECT_EQ(scroll->maximum() > 0, c.scrolls) << c.name;
    // The selected item is in view.
    const QRect current = combo->view()->visualRect(combo->model()->index(combo->currentIndex(), 0));
    EXPECT_TRUE(combo->view()->viewport()->rect().contains(current.center())) << c.name;
    combo->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Window, DroppedListTest, ::testing::ValuesIn(kLists),
    [](const auto &info) { return "list" + std::to_string(info.index + 1); });

struct ChainCase {
    const char *name;
    int page;
    std::vector<const char *> reached; // controls that Tab must reach (and leave)
};

const ChainCase kChains[] = {
    { "instructions_page", 2,
        { "编辑框2", "按钮1", "按钮3", "选择框3", "编辑框4", "按钮003", "按钮004", "组合框1", "组合框5" } },
    { "first_page", 0, { "编辑框4", "编辑框101", "编辑框116", "编辑框117", "编辑框147" } },
    { "second_page", 1, { "编辑框4", "编辑框148", "组合框6", "编辑框198" } },
};

class TabChainTest : public WindowInputTest, public ::testing::WithParamInterface<ChainCase> { };

// Pressing Tab from the port box goes round the window and back, through
// every box, without typing a tab anywhere and never into the tab control
// or the instructions text.
TEST_P(TabChainTest, TabGoesRoundTheWindow)
{
    const ChainCase c = GetParam();
    m_window->controls().tabs->setCurrentIndex(c.page);
    QWidget *start = m_window->findChild<QWidget *>(QStringLiteral("编辑框1"));
    start->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == start; }));
    QStringList visited;
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (focus == start)
            break;
        ASSERT_FALSE(visited.contains(focus->objectName()))
            << "Tab is stuck in or loops through " << focus->objectName().toStdString();
        visited << focus->objectName();
    }
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab never came back round";
    for (const char *name : c.reached)
        EXPECT_TRUE(visited.contains(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(visited.contains(QStringLiteral("超级编辑框1")));
    // Only the layout's controls: the tab row has no name of its own.
    for (const QString &name : visited)
        EXPECT_FALSE(name.isEmpty()) << "an unnamed widget is in the chain";
    EXPECT_EQ(m_window->findChild<FeedbackBox *>(QStringLiteral("编辑框4"))->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TabChainTest, ::testing::ValuesIn(kChains), [](const auto &info) { return info.param.name; });

TEST_F(WindowInputTest, InstructionsTextCanBeSelectedAndCopied)
{
    m_window->controls().tabs->setCurrentIndex(2);
    auto *text = m_window->findChild<QTextEdit *>(QStringLiteral("超级编辑框1"));
    ASSERT_NE(text, nullptr);
    QApplication::clipboard()->clear();
    const QString before = text->toPlainText();
    // A click gives it the focus; a drag selects.
    const QRect line = text->cursorRect(text->document()->find(QStringLiteral("5、")));
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, line.center() - QPoint(20, 0));
    QTest::mouseMove(text->viewport(), line.center() + QPoint(60, 0));
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, line.center() + QPoint(60, 0));
    ASSERT_EQ(QApplication::focusWidget(), text);
    const QString selected = text->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), selected);
    // Read-only: typing changes nothing.
    QTest::keyClicks(text, QStringLiteral("x"));
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(text->toPlainText(), before);
}

} // namespace
