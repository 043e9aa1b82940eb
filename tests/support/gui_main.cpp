// main() for tests that need a QApplication: the platform comes from the
// test's environment (VELMORA_WINDOW_TEST_ENVIRONMENT in CTest). Started by
// hand with none set, a test takes the same platform rather than the
// desktop's, whose accessibility bridge would open the session bus. Tests
// answer the file dialog through its widgets, so it is Qt's own everywhere:
// the system's dialog, which the Windows program shows, cannot be driven.
// The per-user folders are the test mode's: what a window keeps for its
// user (the library's place, kept logs) neither comes from nor goes to the
// real user's settings.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", VELMORA_WINDOW_TEST_PLATFORM);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
