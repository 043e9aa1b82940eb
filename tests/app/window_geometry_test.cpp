// The client area for a given window frame: the layout's outer size where
// the frame allows it, and never less than the controls and the status bar
// need, however tall the title bar.
#include "app/main_window.h"
#include "app/window_geometry.h"

#include <QGroupBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

constexpr QSize kLayout { 944, 674 }; // controls plus a status bar

struct FrameCase {
    const char *name;
    QSize frame; // outer size minus client size
    QSize client;
};

const FrameCase kFrames[] = {
    { "frame_that_fits_exactly", { 5, 26 }, { 944, 674 } },
    { "thin_frame_keeps_outer_size", { 2, 20 }, { 947, 680 } },
    { "classic_caption_grows_the_window", { 5, 29 }, { 944, 674 } },
    { "tall_title_bar", { 2, 45 }, { 947, 674 } },
    { "tall_title_and_wide_borders", { 16, 64 }, { 944, 674 } },
    { "no_frame", { 0, 0 }, { 949, 700 } },
};

class ClientSizeTest : public ::testing::TestWithParam<FrameCase> { };

TEST_P(ClientSizeTest, LayoutStaysWhole)
{
    const FrameCase c = GetParam();
    const QSize client = clientSizeForFrame(c.frame, kLayout);
    EXPECT_EQ(client, c.client);
    EXPECT_GE(client.width(), kLayout.width());
    EXPECT_GE(client.height(), kLayout.height());
    // The outer size is the layout's wherever the frame leaves room.
    if (c.frame.width() <= 949 - kLayout.width()) {
        EXPECT_EQ(client.width() + c.frame.width(), 949);
    }
    if (c.frame.height() <= 700 - kLayout.height()) {
        EXPECT_EQ(client.height() + c.frame.height(), 700);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ClientSizeTest, ::testing::ValuesIn(kFrames), [](const auto &info) { return info.param.name; });

TEST(CentredPlace, OuterRectangleCentredOnTheArea)
{
    EXPECT_EQ(centredPlace({ 949, 700 }, QRect(0, 0, 1280, 800)), QPoint(165, 50));
    EXPECT_EQ(centredPlace({ 947, 719 }, QRect(0, 30, 1920, 1050)), QPoint(486, 195));
}

// The window's own client area holds the learning area and, below it, the
// whole status bar.
TEST(WindowClientArea, StatusBarBelowTheLearningArea)
{
    QTemporaryDir dir;
    MainWindow window(MainWindowOptions { dir.path(), [](int) { return QString(); } });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *area = window.findChild<QGroupBox *>(QStringLiteral("分组框3"));
    const int areaBottom = area->mapTo(&window, QPoint(0, area->height())).y();
    EXPECT_GE(window.statusBar()->geometry().top(), areaBottom);
    EXPECT_EQ(window.statusBar()->geometry().bottom(), window.height() - 1);
    EXPECT_EQ(window.statusBar()->height(), window.statusBar()->sizeHint().height());
    EXPECT_GE(window.width(), 944);
}

} // namespace
