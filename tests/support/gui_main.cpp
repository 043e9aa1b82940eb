// main() for tests that need a QApplication: the platform comes from the
// test's environment (QT_QPA_PLATFORM=offscreen in CTest). Tests answer the
// file dialog through its widgets, so it is Qt's own everywhere: the
// system's dialog, which the Windows program shows, cannot be driven.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
