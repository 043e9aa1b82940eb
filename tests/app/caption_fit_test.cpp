// Every caption fits its control: the drawn extent of each label's, button's,
// check box's, group box's and tab's text, in the font the control really
// uses and within the style's margins, against the place the layout gives it.
#include "app/control_catalogue.h"
#include "app/main_window.h"
#include "app/tab_control.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora;

namespace {

// One test parameter; kind picks how the room for the text is measured below, and name is the
// widget's object name looked up in the window.
struct Caption {
    ControlKind kind;
    QString name;
    QString text;
};

// Every captioned control of the layout, on all three pages.
std::vector<Caption> captions()
{
    std::vector<Caption> out;
    for (const ControlSpec &spec : controlCatalogue()) {
        // Only these five kinds are measured per parameter, and only when they carry text; tab
        // captions are checked by TabsFitTheirRow instead.
        switch (spec.kind) {
        case ControlKind::GroupBox:
        case ControlKind::Label:
        case ControlKind::TransparentLabel:
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            if (!spec.text.isEmpty())
                out.push_back({ spec.kind, spec.name, spec.text });
            break;
        default: break;
        }
    }
    // 按钮1 reads 关闭 once the port is open.
    out.push_back({ ControlKind::PushButton, QStringLiteral("按钮1"), QStringLiteral("关闭") });
    return out;
}

bool hasCjkFont()
{
    // Without a font for Simplified Chinese the Chinese captions would be drawn from a fallback or
    // as boxes, so their measured extent would say nothing about the real layout.
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

// The text's drawn extent: its advance, or its ink where that reaches further.
QSize drawnExtent(const QFontMetrics &metrics, const QString &text)
{
    // Width is the larger of the advance and the ink's right edge plus one; for example, an
    // advance of 40 with ink ending at x = 41 gives 42. Height is the tight ink height, not the
    // font's line height.
    const QRect ink = metrics.boundingRect(text);
    return { std::max(metrics.horizontalAdvance(text), ink.right() + 1),
        metrics.tightBoundingRect(text).height() };
}

class CaptionFitTest : public ::testing::TestWithParam<Caption> {
public:
    // One window serves every parameter instance and the tabs test; building it per test would
    // repeat the whole layout for each caption.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_window = new MainWindow(MainWindowOptions { s_dir->path(), [](int) { return QString(); } });
    }
    static void TearDownTestSuite()
    {
        // The window goes before the temporary directory whose path it was given.
        delete s_window;
        delete s_dir;
    }

protected:
    void SetUp() override
    {
        // Runs before each test, so every caption is reported as skipped, not failed, on a machine
        // without the font.
        if (!hasCjkFont())
            GTEST_SKIP() << "no CJK font installed (Debian: fonts-noto-cjk): captions cannot be measured";
    }

    static MainWindow *s_window;
    static QTemporaryDir *s_dir;
};

MainWindow *CaptionFitTest::s_window = nullptr;
QTemporaryDir *CaptionFitTest::s_dir = nullptr;

TEST_P(CaptionFitTest, TextFitsItsPlace)
{
    const Caption caption = GetParam();
    QWidget *widget = s_window->findChild<QWidget *>(caption.name);
    ASSERT_NE(widget, nullptr) << caption.name.toStdString();
    const QFontMetrics metrics(widget->font());
    const QSize text = drawnExtent(metrics, caption.text);
    QStyle *style = widget->style();
    QRect room;
    switch (caption.kind) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel: {
        auto *label = qobject_cast<QLabel *>(widget);
        ASSERT_NE(label, nullptr);
        // The label's margin shrinks the contents on all four sides, while a positive indent is
        // taken from the left only.
        room = label->contentsRect().adjusted(
            label->margin(), label->margin(), -label->margin(), -label->margin());
        if (label->indent() > 0)
            room.adjust(label->indent(), 0, 0, 0);
        break;
    }
    case ControlKind::PushButton: {
        QStyleOptionButton option;
        option.initFrom(widget);
        // The option carries the caption rather than the button's current text, so 按钮1 is measured
        // with 关闭 even while it reads otherwise.
        option.text = caption.text;
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, widget);
        break;
    }
    case ControlKind::CheckBox: {
        QStyleOptionButton option;
        option.initFrom(widget);
        option.text = caption.text;
        room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, widget);
        break;
    }
    case ControlKind::GroupBox: {
        QStyleOptionGroupBox option;
        option.initFrom(widget);
        option.text = caption.text;
        // Both sub-controls are asked for so that the style lays the label out as it does when the
        // group box is drawn.
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label
            = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, widget);
        // The caption's own box must hold the text and lie inside the group
        // box's width.
        EXPECT_LE(label.right(), widget->width() - 1) << caption.name.toStdString();
        room = label;
        break;
    }
    default: FAIL() << "not a captioned control";
    }
    EXPECT_LE(text.width(), room.width()) << caption.name.toStdString() << " \"" << caption.text.toStdString()
                                          << "\" in " << QFontInfo(widget->font()).family().toStdString()
                                          << ' ' << QFontInfo(widget->font()).pixelSize() << " px";
    EXPECT_LE(text.height(), room.height()) << caption.name.toStdString();
}

// Instances are named by index because gtest accepts only ASCII letters, digits and underscores in
// parameter names, and the control names are Chinese.
INSTANTIATE_TEST_SUITE_P(Window, CaptionFitTest, ::testing::ValuesIn(captions()),
    [](const auto &info) { return "control" + std::to_string(info.index); });

TEST_F(CaptionFitTest, TabsFitTheirRow)
{
    QTabBar *bar = s_window->controls().tabs->tabBar();
    const QFontMetrics metrics(bar->font());
    // The style's horizontal tab padding is added to the text width, since the tab must hold both.
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QSize text = drawnExtent(metrics, bar->tabText(i));
        const QRect tab = bar->tabRect(i);
        EXPECT_LE(text.width() + space, tab.width()) << i;
        EXPECT_LE(text.height(), tab.height()) << i;
        // A tab reaching past the bar's right edge would be clipped or need scrolling, even if its
        // own rectangle is wide enough.
        EXPECT_LE(tab.right(), bar->width() - 1) << i;
    }
}

} // namespace
