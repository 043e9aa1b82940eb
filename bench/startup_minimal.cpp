// The floor for start-up: a Qt program that shows one window with one
// Chinese label. startup_bench times it beside the tool.
#include "window_shown.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("串口配置"));
    velmora::bench::ShownReporter reporter(&label);
    label.show();
    return QApplication::exec();
}
