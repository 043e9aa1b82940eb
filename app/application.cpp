#include "app/application.h"

#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/translations.h"
#include "config/arguments.h"
#include "protocol/termination_request.h"

#include <QApplication>
#include <QFile>
#include <QSessionManager>

#include <cstdio>
#include <string_view>
#include <vector>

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

// Qt's own options that take a value, as the next argument or after "=";
// and those that take none. Qt reads each with one dash or two.
constexpr std::string_view kQtValueOptions[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session", "display",
    "name", "style", "stylesheet", "qmljsdebugger" };
constexpr std::string_view kQtFlags[]
    = { "reverse", "testability", "widgetcount", "nograb", "dograb", "sync" };

// The option's name without its dashes and any "=value"; empty for what is
// no option.
QString optionName(const QString &argument)
{
    if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
        return {};
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    return name.section(QLatin1Char('='), 0, 0);
}

template <std::size_t N> bool listed(const std::string_view (&names)[N], const QString &name)
{
    for (std::string_view listedName : names) {
        if (name == QLatin1String(listedName.data(), qsizetype(listedName.size())))
            return true;
    }
    return false;
}

} // namespace

ProgramCommandLine readCommandLine(const QStringList &arguments)
{
    ProgramCommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QStringLiteral("--")) {
            line.files.append(arguments.mid(i + 1));
            break;
        }
        const QString name = optionName(argument);
        if (name.isEmpty()) {
            line.files.append(argument);
        } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            line.help = true;
        } else if (argument == QStringLiteral("--version") || argument == QStringLiteral("-V")) {
            line.version = true;
        } else if (listed(kQtFlags, name) && !argument.contains(QLatin1Char('='))) {
            line.qtOptions.append(argument);
        } else if (listed(kQtValueOptions, name)) {
            line.qtOptions.append(argument);
            if (!argument.contains(QLatin1Char('=')) && i + 1 < arguments.size())
                line.qtOptions.append(arguments.at(++i));
        } else if (line.unknownOption.isEmpty()) {
            line.unknownOption = argument;
        }
    }
    return line;
}

int runApplication(int argc, char *argv[])
{
    // Read whole before Qt starts: a display is not needed to read the
    // help or to be told of a wrong option, and Qt never sees a file name
    // (after --, "-reverse" is a file).
    const ProgramCommandLine line = readCommandLine(commandLineArguments(argc, argv));
    if (line.help) {
        print(stdout, usageText());
        return 0;
    }
    if (line.version) {
        print(stdout, QStringLiteral("velmora %1\n").arg(QStringLiteral(VELMORA_VERSION)));
        return 0;
    }
    if (!line.unknownOption.isEmpty()) {
        print(stderr,
            QStringLiteral(
                "velmora: 未知的选项 %1（velmora --help 列出选项；以 - 开头的文件名请写在 -- 之后）\n")
                .arg(line.unknownOption));
        return 1;
    }
    // Qt is handed its own options alone, in the system's bytes.
    std::vector<QByteArray> qtBytes;
    qtBytes.reserve(std::size_t(line.qtOptions.size()) + 1);
    qtBytes.emplace_back(argc > 0 ? argv[0] : "velmora");
    for (const QString &option : line.qtOptions)
        qtBytes.push_back(QFile::encodeName(option));
    std::vector<char *> qtArgv;
    qtArgv.reserve(qtBytes.size() + 1);
    for (QByteArray &bytes : qtBytes)
        qtArgv.push_back(bytes.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtBytes.size());
    QApplication app(qtArgc, qtArgv.data());
    const QStringList arguments = line.files;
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
        // The file to open (a double-clicked .mbqdx). Opened before the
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
