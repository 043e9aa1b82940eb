// Start-up to a shown window, side by side with the floor: runs the tool's
// start-up (as runApplication does it, in a folder without "配置.qdx") and a
// minimal Qt program with one Chinese label, each in fresh processes,
// alternating, and prints the median time from launch to the window being
// exposed for both, and their ratio.
//
// Each launch first waits a quarter of a second, so that the display server
// and the system have settled from the previous program's exit. Launched
// straight after the minimal program (which exits the moment its window
// shows), either program took about 7 ms longer here than after a pause, and
// the tool, always launched after it, was charged for that.
//
//   startup_bench [runs]      (default 15; QT_QPA_PLATFORM picks the display)
//   xvfb-run -a build/default/bench/startup_bench 21

#include "app/main_window.h"
#include "app/translations.h"
#include "window_shown.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

int child(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    velmora::installQtTranslations();
    QTemporaryDir dir;
    velmora::MainWindow window(velmora::MainWindowOptions { dir.path(), [](int) { return QString(); } });
    velmora::bench::ShownReporter reporter(&window);
    window.show();
    return QApplication::exec();
}

// Milliseconds from starting `program` to its "shown"; negative on failure.
double timeToShown(const QString &program, const QStringList &arguments)
{
    QThread::msleep(250);
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForReadyRead(20000) || !process.readAllStandardOutput().startsWith("shown"))
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(20000);
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::string_view(argv[1]) == "--child")
        return child(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString self = QString::fromLocal8Bit(argv[0]);
    const QString minimal = QFileInfo(self).absolutePath() + QStringLiteral("/startup_minimal");
    std::vector<double> tool;
    std::vector<double> floor;
    // One unmeasured round warms the file cache for both.
    for (int i = -1; i < runs; ++i) {
        const double t = timeToShown(self, { QStringLiteral("--child") });
        const double f = timeToShown(minimal, {});
        if (t < 0 || f < 0) {
            std::fprintf(stderr, "run %d: a window did not show\n", i);
            return 1;
        }
        if (i >= 0) {
            tool.push_back(t);
            floor.push_back(f);
        }
    }
    const double toolMedian = median(tool);
    const double floorMedian = median(floor);
    std::printf("start-up to shown window, median of %d interleaved runs (platform %s):\n"
                "  velmora          %6.1f ms (min %.1f, max %.1f)\n"
                "  minimal Qt label %6.1f ms (min %.1f, max %.1f)\n"
                "  ratio            %6.2f\n",
        runs, qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toLocal8Bit().constData(),
        toolMedian, *std::min_element(tool.begin(), tool.end()), *std::max_element(tool.begin(), tool.end()),
        floorMedian, *std::min_element(floor.begin(), floor.end()),
        *std::max_element(floor.begin(), floor.end()), toolMedian / floorMedian);
    return 0;
}
