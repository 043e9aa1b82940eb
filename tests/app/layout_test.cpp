/*
 * Checks the main window's widget tree against fixed expectations: names, classes, parents,
 * positions and texts of the named controls, the command boxes and labels of every slot row, label
 * uniqueness, the tab pages, the drop-down contents, the feedback box, the status bar and the
 * instructions page. A single MainWindow is made once in SetUpTestSuite and shared by every
 * parameter row and every TEST_F in LayoutTest. The checks only read the window, except Pages,
 * which writes a box and clears it again so later tests still see it empty.
 */
#include "app/control_catalogue.h"
#include "app/feedback_box.h"
#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "model/slot_table.h"
#include "support/gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// The expected widget class of a row. PictureBox and Label both map to QLabel, and the two custom
// kinds map to the velmora classes.
enum class Kind {
    GroupBox,
    Label,
    PushButton,
    CheckBox,
    LineEdit,
    FeedbackBox,
    ComboBox,
    TabControl,
    ProgressBar,
    PictureBox,
    RichText
};

// Gives the metaobject class name used with inherits(), so subclasses of the named class also
// pass. The switch covers all eleven enumerators, and the final return is reached only for a value
// outside them.
const char *className(Kind kind)
{
    switch (kind) {
    case Kind::GroupBox: return "QGroupBox";
    case Kind::Label: return "QLabel";
    case Kind::PushButton: return "QPushButton";
    case Kind::CheckBox: return "QCheckBox";
    case Kind::LineEdit: return "QLineEdit";
    case Kind::FeedbackBox: return "velmora::FeedbackBox";
    case Kind::ComboBox: return "QComboBox";
    case Kind::TabControl: return "velmora::TabControl";
    case Kind::ProgressBar: return "QProgressBar";
    case Kind::PictureBox: return "QLabel";
    case Kind::RichText: return "QTextEdit";
    }
    return "";
}

struct Row {
    const char *name;
    Kind kind;
    const char *parent; // "" the client area, "pageN" a page of the tab control
    // Relative to the parent widget, except that rows on a tab page are measured from the tab
    // control itself (see layoutGeometry).
    QRect geometry;
    const char *text; // nullptr: checked elsewhere
};

// The controls outside the slot rows, as the layout places them.
const Row kRows[] = {
    { "分组框2", Kind::GroupBox, "", { 0, 0, 184, 152 }, "串口" },
    { "分组框1", Kind::GroupBox, "", { 184, 0, 512, 152 }, "接收\\反馈" },
    { "分组框4", Kind::GroupBox, "", { 704, 0, 240, 152 }, "配置" },
    { "分组框3", Kind::GroupBox, "", { 0, 160, 944, 492 }, nullptr },
    { "透明标签1", Kind::Label, "分组框2", { 14, 33, 43, 16 }, "端口号：" },
    { "编辑框1", Kind::LineEdit, "分组框2", { 62, 29, 98, 22 }, "1" },
    { "透明标签2", Kind::Label, "分组框2", { 14, 64, 48, 16 }, "波特率：" },
    { "编辑框2", Kind::LineEdit, "分组框2", { 62, 61, 98, 21 }, "9600" },
    { "按钮1", Kind::PushButton, "分组框2", { 14, 91, 70, 30 }, "启动" },
    { "按钮3", Kind::PushButton, "分组框2", { 98, 91, 70, 30 }, "清空→" },
    { "选择框3", Kind::CheckBox, "分组框2", { 12, 125, 120, 20 }, "在所有窗口最前端" },
    { "编辑框4", Kind::FeedbackBox, "分组框1", { 8, 13, 488, 129 }, "" },
    { "按钮003", Kind::PushButton, "分组框4", { 4, 16, 65, 35 }, "打开文件" },
    { "按钮004", Kind::PushButton, "分组框4", { 74, 16, 65, 35 }, "另存文件" },
    { "标签2", Kind::Label, "分组框4", { 8, 56, 35, 16 }, "时序器:" },
    { "组合框1", Kind::ComboBox, "分组框4", { 48, 56, 68, 20 }, "" },
    { "标签3", Kind::Label, "分组框4", { 122, 56, 35, 16 }, "投影机" },
    { "组合框2", Kind::ComboBox, "分组框4", { 162, 56, 68, 20 }, "" },
    { "标签1", Kind::Label, "分组框4", { 8, 80, 35, 16 }, "播放器" },
    { "组合框3", Kind::ComboBox, "分组框4", { 48, 80, 68, 20 }, "" },
    { "标签4", Kind::Label, "分组框4", { 122, 80, 32, 16 }, "功放" },
    { "组合框4", Kind::ComboBox, "分组框4", { 162, 80, 68, 20 }, "" },
    { "组合框5", Kind::ComboBox, "分组框4", { 7, 103, 68, 20 }, "" },
    { "按钮011", Kind::PushButton, "分组框4", { 80, 103, 70, 20 }, "数据间隔" },
    { "按钮009", Kind::PushButton, "分组框4", { 159, 103, 72, 20 }, "波特率设置" },
    { "按钮002", Kind::PushButton, "分组框4", { 6, 128, 70, 20 }, "擦除数据" },
    { "按钮001", Kind::PushButton, "分组框4", { 80, 128, 70, 20 }, "写入数据" },
    { "编辑框3", Kind::LineEdit, "分组框4", { 0, 64, 24, 32 }, "" },
    { "选择夹1", Kind::TabControl, "分组框3", { 4, 16, 940, 472 }, "" },
    { "进度条1", Kind::ProgressBar, "分组框3", { 7, 477, 934, 10 }, "" },
    { "标签88", Kind::Label, "分组框12", { 15, 99, 80, 24 }, "扩展区绑定到" },
    { "组合框6", Kind::ComboBox, "分组框12", { 98, 100, 68, 20 }, "" },
    { "标签89", Kind::Label, "分组框12", { 169, 99, 80, 24 }, "端口" },
    { "标签92", Kind::Label, "分组框12", { 16, 124, 97, 24 }, "K7效果器握手指令" },
    { "编辑框198", Kind::LineEdit, "分组框12", { 121, 125, 173, 20 }, "" },
    { "超级编辑框1", Kind::RichText, "page2", { 4, 24, 736, 408 }, "" },
    { "图片框1", Kind::PictureBox, "page2", { 44, 304, 128, 88 }, "" },
    { "标签90", Kind::Label, "page2", { 80, 392, 80, 24 }, "串口通讯" },
    { "图片框2", Kind::PictureBox, "page2", { 184, 304, 128, 88 }, "" },
    { "标签91", Kind::Label, "page2", { 216, 392, 80, 24 }, "Type-C调试" },
    { "分组框5", Kind::GroupBox, "page0", { 5, 24, 303, 432 }, "时序器" },
    { "分组框6", Kind::GroupBox, "page0", { 316, 24, 303, 208 }, "投影机" },
    { "分组框7", Kind::GroupBox, "page0", { 316, 280, 303, 176 }, "播放器" },
    { "分组框9", Kind::GroupBox, "page0", { 627, 24, 303, 432 }, "播放器" },
    { "分组框8", Kind::GroupBox, "page1", { 5, 24, 303, 432 }, "功放" },
    { "分组框10", Kind::GroupBox, "page1", { 316, 24, 303, 160 }, "功放" },
    { "分组框11", Kind::GroupBox, "page1", { 316, 200, 303, 256 }, "扩展" },
    { "分组框12", Kind::GroupBox, "page1", { 627, 24, 303, 152 }, "扩展" },
};

// One window for the read-only layout checks.
class LayoutTest : public ::testing::TestWithParam<Row> {
public:
    // Built once for the suite and held by raw static pointers. The window is deleted before the
    // folder it was given.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_window = new MainWindow(MainWindowOptions { s_dir->path(), [](int) { return QString(); } });
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        delete s_dir;
    }
    static MainWindow *s_window;
    static QTemporaryDir *s_dir;
};

MainWindow *LayoutTest::s_window = nullptr;
QTemporaryDir *LayoutTest::s_dir = nullptr;

// Reads the visible text of the kinds that have one. QAbstractButton covers both push buttons and
// check boxes. Other kinds give an empty string, which equals the "" expected for combo boxes, the
// feedback box and the tab control.
QString widgetText(QWidget *widget)
{
    if (auto *w = qobject_cast<QGroupBox *>(widget))
        return w->title();
    if (auto *w = qobject_cast<QLabel *>(widget))
        return w->text();
    if (auto *w = qobject_cast<QAbstractButton *>(widget))
        return w->text();
    if (auto *w = qobject_cast<QLineEdit *>(widget))
        return w->text();
    return {};
}

// The place relative to the layout parent: a page's children are placed from
// the tab control's outer corner.
QRect layoutGeometry(MainWindow *window, QWidget *widget, const QString &parent)
{
    if (parent.startsWith(QLatin1String("page"))) {
        TabControl *tabs = window->controls().tabs;
        // mapTo(tabs, 0,0) turns the page child's origin into tab control coordinates, so the
        // page's own offset under the tab bar is included.
        return QRect(widget->mapTo(tabs, QPoint(0, 0)), widget->size());
    }
    return widget->geometry();
}

TEST_P(LayoutTest, ControlInPlace)
{
    const Row row = GetParam();
    const QString name = QString::fromUtf8(row.name);
    const QString parent = QString::fromUtf8(row.parent);
    // findChild searches the whole tree by objectName, so a missing or misnamed control fails here
    // before any other check.
    QWidget *widget = s_window->findChild<QWidget *>(name);
    ASSERT_NE(widget, nullptr) << row.name;
    EXPECT_EQ(widget->objectName(), name);
    EXPECT_TRUE(widget->inherits(className(row.kind)))
        << row.name << " is " << widget->metaObject()->className();
    if (parent.isEmpty()) {
        EXPECT_EQ(widget->parentWidget(), s_window->centralWidget());
    } else if (parent.startsWith(QLatin1String("page"))) {
        // The digits after "page" give the page index, so "page2" compares against tabs->page(2).
        EXPECT_EQ(widget->parentWidget(), s_window->controls().tabs->page(parent.mid(4).toInt()));
    } else {
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), parent);
    }
    EXPECT_EQ(layoutGeometry(s_window, widget, parent), row.geometry) << row.name;
    // A nullptr text skips the text check. 分组框3's caption is checked in LearningAreaCaptionIsRed
    // instead.
    if (!row.text)
        return;
    if (row.kind == Kind::LineEdit && *row.text) {
        // Start-up replaces the layout's texts with the file's; the layout
        // itself still holds them.
        const auto &catalogue = controlCatalogue();
        // Looks the row up by name in the control catalogue, and a row missing from the catalogue
        // fails. A line edit whose expected text is empty, such as 编辑框3, falls through to the
        // widget comparison.
        const auto it = std::find_if(
            catalogue.begin(), catalogue.end(), [&](const ControlSpec &spec) { return spec.name == name; });
        ASSERT_NE(it, catalogue.end());
        EXPECT_EQ(it->text, QString::fromUtf8(row.text));
        return;
    }
    EXPECT_EQ(widgetText(widget), QString::fromUtf8(row.text)) << row.name;
}

// Instances are named row0, row1 and so on by index, because the Chinese object names cannot be
// used in gtest test names.
INSTANTIATE_TEST_SUITE_P(Catalogue, LayoutTest, ::testing::ValuesIn(kRows),
    [](const auto &info) { return "row" + std::to_string(info.index); });

// The slot rows of every group box outside the sequencer: slots top to bottom,
// box tops, label tops, first label number.
struct SlotRows {
    // Each row pairs slotNumbers[i] with boxTops[i] and labelTops[i], and its label is named 标签
    // followed by firstLabel + i.
    const char *groupBox;
    std::vector<int> slotNumbers;
    std::vector<int> boxTops;
    std::vector<int> labelTops;
    int firstLabel;
};

// Inclusive at both ends: range(24, 399, 25) gives 24, 49, …, 399, which is 16 values for slots 32
// to 47.
std::vector<int> range(int first, int last, int step = 1)
{
    std::vector<int> out;
    for (int v = first; v <= last; v += step)
        out.push_back(v);
    return out;
}

// Takes a by value, so the caller's vector is untouched and the joined copy is returned.
std::vector<int> join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(LayoutTest, SlotRowsInPlace)
{
    // Worked example: 分组框8 has slots 21 and 22 plus 48 to 61 (16 rows), and its box tops are 24,
    // 49 and 75 followed by 101 to 401 in steps of 25, which is also 16 values.
    const std::vector<SlotRows> groups = {
        { "分组框6", join({ 17, 18 }, range(23, 27)), { 24, 49, 74, 99, 124, 149, 174 },
            { 22, 47, 73, 98, 123, 148, 173 }, 29 },
        { "分组框7", join({ 19, 20 }, range(28, 31)), { 16, 41, 66, 91, 116, 141 },
            { 14, 39, 65, 90, 115, 140 }, 36 },
        { "分组框9", range(32, 47), range(24, 399, 25),
            { 22, 47, 73, 98, 123, 148, 173, 197, 222, 248, 273, 298, 323, 348, 372, 397 }, 42 },
        { "分组框8", join({ 21, 22 }, range(48, 61)), join({ 24, 49, 75 }, range(101, 401, 25)),
            { 23, 48, 74, 99, 124, 149, 174, 198, 223, 249, 274, 299, 324, 349, 373, 398 }, 58 },
        { "分组框10", range(62, 66), { 24, 49, 74, 99, 124 }, { 22, 47, 73, 98, 123 }, 74 },
        { "分组框11", range(67, 75), { 24, 49, 75, 101, 126, 151, 176, 201, 226 },
            { 23, 48, 74, 99, 124, 149, 174, 198, 223 }, 79 },
        { "分组框12", range(76, 78), { 24, 49, 75 }, { 23, 48, 74 }, 176 },
    };
    int seen = 0;
    for (const SlotRows &group : groups) {
        // The box tops must match the slots one for one, or the indexing below would read past
        // boxTops.
        ASSERT_EQ(group.slotNumbers.size(), group.boxTops.size()) << group.groupBox;
        for (std::size_t row = 0; row < group.slotNumbers.size(); ++row) {
            const CommandSlot *slot = slotByNumber(group.slotNumbers[row]);
            ASSERT_NE(slot, nullptr);
            QLineEdit *box = s_window->commandBox(*slot);
            ASSERT_NE(box, nullptr) << slot->number;
            EXPECT_EQ(box->parentWidget()->objectName(), QString::fromUtf8(group.groupBox)) << slot->number;
            EXPECT_EQ(box->geometry(), QRect(64, group.boxTops[row], 230, 20)) << slot->number;
            // Labels are numbered consecutively within a group. For example, 分组框12 starts at 176,
            // giving 标签176 to 标签178.
            const QString labelName = QStringLiteral("标签%1").arg(group.firstLabel + int(row));
            auto *label = s_window->findChild<QLabel *>(labelName);
            ASSERT_NE(label, nullptr) << labelName.toStdString();
            // Only 标签64 (the seventh row of 分组框8) and 标签85 (the seventh row of 分组框11) sit at x 13
            // with width 47; all the others are at x 15 with width 40.
            const bool wide = labelName == QStringLiteral("标签64") || labelName == QStringLiteral("标签85");
            EXPECT_EQ(label->geometry(), QRect(wide ? 13 : 15, group.labelTops[row], wide ? 47 : 40, 24))
                << labelName.toStdString();
            EXPECT_EQ(label->parentWidget(), box->parentWidget());
            // The label text is turned into GBK bytes by test::gbk and compared with the slot's
            // stored label bytes.
            EXPECT_EQ(test::gbk(label->text().toStdString()), std::string(slot->label))
                << labelName.toStdString();
            ++seen;
        }
    }
    // Slots 1 to 16 belong to the sequencer box and are checked in SequencerRowsInPlace, so the
    // groups above must cover the other 62: 7 + 6 + 16 + 16 + 5 + 9 + 3.
    EXPECT_EQ(seen, 78 - 16);
}

TEST_F(LayoutTest, SequencerRowsInPlace)
{
    // Channel label number and top, "开" label and top, "关" label and top.
    const int channels[8][6] = { { 5, 35, 6, 21, 7, 46 }, { 9, 86, 10, 72, 8, 97 },
        { 12, 136, 13, 122, 11, 147 }, { 15, 186, 16, 172, 14, 197 }, { 18, 236, 19, 222, 17, 247 },
        { 21, 287, 22, 273, 20, 298 }, { 24, 336, 25, 322, 23, 347 }, { 27, 387, 28, 373, 26, 398 } };
    // Channel c owns slots 2c+1 and 2c+2. For example, c = 2 with half 1 is slot 6, box 编辑框106,
    // with its top at 24 + 25 × 5 = 149.
    for (int c = 0; c < 8; ++c) {
        const auto label
            = [&](int number) { return s_window->findChild<QLabel *>(QStringLiteral("标签%1").arg(number)); };
        ASSERT_NE(label(channels[c][0]), nullptr);
        EXPECT_EQ(label(channels[c][0])->text(), QStringLiteral("通道%1").arg(c + 1));
        EXPECT_EQ(label(channels[c][0])->geometry(), QRect(5, channels[c][1], 40, 24));
        EXPECT_EQ(label(channels[c][2])->text(), QStringLiteral("开"));
        EXPECT_EQ(label(channels[c][2])->geometry(), QRect(46, channels[c][3], 10, 24));
        EXPECT_EQ(label(channels[c][4])->text(), QStringLiteral("关"));
        EXPECT_EQ(label(channels[c][4])->geometry(), QRect(46, channels[c][5], 10, 24));
        for (int half = 0; half < 2; ++half) {
            QLineEdit *box = s_window->commandBox(*slotByNumber(2 * c + 1 + half));
            EXPECT_EQ(box->objectName(), QStringLiteral("编辑框%1").arg(101 + 2 * c + half));
            EXPECT_EQ(box->parentWidget()->objectName(), QStringLiteral("分组框5"));
            EXPECT_EQ(box->geometry(), QRect(64, 24 + 25 * (2 * c + half), 230, 20));
        }
    }
}

TEST_F(LayoutTest, EveryLabelExistsOnce)
{
    QStringList expected;
    // findChildren searches the whole window, so a duplicate name anywhere gives a count above 1.
    // The expected names are 标签1 to 标签92 plus 标签176 to 标签178.
    for (int n = 1; n <= 92; ++n)
        expected << QStringLiteral("标签%1").arg(n);
    expected << QStringLiteral("标签176") << QStringLiteral("标签177") << QStringLiteral("标签178");
    for (const QString &name : expected) {
        const auto found = s_window->findChildren<QLabel *>(name);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
    }
    EXPECT_EQ(s_window->findChildren<QLineEdit *>(QStringLiteral("编辑框198")).size(), 1);
}

TEST_F(LayoutTest, LearningAreaCaptionIsRed)
{
    auto *area = s_window->findChild<QGroupBox *>(QStringLiteral("分组框3"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->title(),
        QStringLiteral("学习区-APP触发后需要发送的数据") + QString(39, QLatin1Char(' '))
            + QStringLiteral("调试工具请选用CH340主控芯片"));
    // Grabs the top 16 pixel rows of the box, where the caption is drawn. It counts strongly red
    // pixels (red above 200, green and blue below 90), adding each comparison as 0 or 1, and more
    // than 20 of them means the caption is drawn in red.
    const QImage image = area->grab(QRect(0, 0, area->width(), 16)).toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 90
                && image.pixelColor(x, y).blue() < 90;
    EXPECT_GT(red, 20);
}

TEST_F(LayoutTest, Pages)
{
    TabControl *tabs = s_window->controls().tabs;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabBar()->tabText(0), QStringLiteral("按键学习区1"));
    EXPECT_EQ(tabs->tabBar()->tabText(1), QStringLiteral("按键学习区2"));
    EXPECT_EQ(tabs->tabBar()->tabText(2), QStringLiteral("使用说明"));
    // Boxes on hidden pages keep their texts and stay writable.
    QLineEdit *box = s_window->commandBox(*slotByNumber(60));
    box->setText(QStringLiteral("0102"));
    EXPECT_EQ(s_window->commandText(*slotByNumber(60)), QByteArray("0102"));
    box->clear();
}

TEST_F(LayoutTest, DropDownLists)
{
    const QStringList rates { QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
        QStringLiteral("115200") };
    // Only 组合框1 to 组合框4 carry the rate list with 9600 selected. For 5 and 6, only existence and
    // non-editability are checked here.
    for (int n = 1; n <= 6; ++n) {
        auto *combo = s_window->findChild<QComboBox *>(QStringLiteral("组合框%1").arg(n));
        ASSERT_NE(combo, nullptr) << n;
        EXPECT_FALSE(combo->isEditable()) << n;
        if (n <= 4) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            EXPECT_EQ(items, rates);
            EXPECT_EQ(combo->currentText(), QStringLiteral("9600"));
        }
    }
    auto *interval = s_window->controls().interval;
    // Items are two-digit upper-case hex for 0 to 254, so the item's index equals its value. Index
    // 100 reads "64", and "FF" is absent.
    ASSERT_EQ(interval->count(), 255);
    EXPECT_EQ(interval->itemText(0), QStringLiteral("00"));
    EXPECT_EQ(interval->itemText(10), QStringLiteral("0A"));
    EXPECT_EQ(interval->itemText(254), QStringLiteral("FE"));
    EXPECT_EQ(interval->findText(QStringLiteral("FF")), -1);
    EXPECT_EQ(interval->currentText(), QStringLiteral("64"));
    EXPECT_EQ(interval->currentIndex(), 100);
    auto *binding = s_window->controls().binding;
    EXPECT_EQ(binding->count(), 4);
    EXPECT_EQ(binding->itemText(2), QStringLiteral("播放器"));
    EXPECT_EQ(binding->currentText(), QStringLiteral("时序器"));
}

TEST_F(LayoutTest, FeedbackAndProgressAndStatus)
{
    auto *feedback = s_window->controls().feedback;
    ASSERT_NE(feedback, nullptr);
    // The same 20000 limit that FullBoxShowsNoMore fills.
    EXPECT_EQ(feedback->maxLength(), 20000);
    EXPECT_EQ(feedback->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    auto *bar = s_window->controls().progress;
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    QStatusBar *status = s_window->statusBar();
    EXPECT_EQ(status->objectName(), QStringLiteral("状态条1"));
    EXPECT_FALSE(status->isSizeGripEnabled());
    // The status line's one part, and at its right the permanent field
    // that names the device.
    const auto parts = status->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.front(), s_window->controls().statusPart);
    EXPECT_EQ(parts.front()->width(), 354);
    EXPECT_EQ(parts.back(), s_window->controls().portField);
    EXPECT_EQ(parts.back()->objectName(), QStringLiteral("portField"));
}

TEST_F(LayoutTest, InstructionsPage)
{
    auto *text = s_window->controls().instructions;
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(236, 236, 236));
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("5、每条自定义指令总长不能超过20个字节。")));
    for (const char *name : { "图片框1", "图片框2" }) {
        auto *picture = s_window->findChild<QLabel *>(QString::fromUtf8(name));
        // Each pixmap fits its 128 by 88 picture box: full height, with width at most 128.
        ASSERT_FALSE(picture->pixmap().isNull()) << name;
        EXPECT_EQ(picture->pixmap().height(), 88) << name;
        EXPECT_LE(picture->pixmap().width(), 128) << name;
        EXPECT_TRUE(picture->alignment() & Qt::AlignCenter);
    }
    // The pictures lie above the text box.
    auto *page = s_window->controls().tabs->page(2);
    const auto children = page->children();
    // Qt paints later siblings over earlier ones, so a picture listed after the text box in the
    // page's children is drawn above it.
    EXPECT_GT(children.indexOf(s_window->controls().serialPicture), children.indexOf(text));
}

} // namespace
