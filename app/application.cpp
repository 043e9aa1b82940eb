#include "app/application.h"

#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/translations.h"
#include "config/arguments.h"
#include "protocol/termination_request.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <string_view>

namespace velmora {

namespace {

QString usageText()
{
    return QStringLiteral("用法：velmora [文件.mbqdx]\n"
                          "打开家庭影院控制器的配置工具窗口；给出文件时打开该配置文件。\n"
                          "\n"
                          "  -h, --help     显示本帮助后退出\n"
                          "  -V, --version  显示版本后退出\n"
                          "  --             其后的参数都是文件名（用于以 - 开头的文件名）\n"
                          "\n"
                          "从脚本写入、擦除和查看请用 velmora-cli（velmora-cli --help）。\n");
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int runApplication(int argc, char *argv[])
{
    // Asked before Qt starts: a display is not needed to read the help.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h") {
            print(stdout, usageText());
            return 0;
        }
        if (argument == "--version" || argument == "-V") {
            print(stdout, QStringLiteral("velmora %1\n").arg(QStringLiteral(VELMORA_VERSION)));
            return 0;
        }
    }
    // Takes Qt's own options out of argc and argv.
    QApplication app(argc, argv);
    // What Qt left that looks like an option is none of this program's: it
    // is refused before the window reads or writes anything.
    QStringList arguments = commandLineArguments(argc, argv);
    if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--")) {
        arguments.removeFirst();
    } else if (!arguments.isEmpty() && arguments.first().size() > 1
        && arguments.first().startsWith(QLatin1Char('-'))) {
        print(stderr,
            QStringLiteral(
                "velmora: 未知的选项 %1（velmora --help 列出选项；以 - 开头的文件名请写在 -- 之后）\n")
                .arg(arguments.first()));
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("velmora"));
    installQtTranslations();
    int result = 0;
    {
        MainWindow window;
        // A shutdown, a closed terminal, Ctrl+C or the end of the desktop
        // session close the window as its close button does, so it saves.
        const auto closeAll = [] { QApplication::closeAllWindows(); };
        onTerminationRequest(&window, closeAll);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, closeAll, Qt::DirectConnection);
        window.show();
        // The program reads no options: what Qt leaves of the command line
        // is the file to open (a double-clicked .mbqdx). Opened before the
        // window is first drawn, so that it never shows the automatic file;
        // a message about it sits on the window.
        // A refused automatic file is told first, as it was met first.
        window.fileCommands().showStartNotice();
        if (window.isVisible())
            window.fileCommands().openStartFile(arguments);
        // A logout while that message was up has closed the window already.
        if (window.isVisible())
            result = QApplication::exec();
    } // the window saves the automatic file as it goes away
    return result;
}

} // namespace velmora
