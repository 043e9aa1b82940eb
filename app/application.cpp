#include "app/application.h"

#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/translations.h"
#include "config/arguments.h"
#include "protocol/termination_request.h"

#include <QApplication>
#include <QSessionManager>

namespace velmora {

int runApplication(int argc, char *argv[])
{
    // Takes Qt's own options out of argc and argv.
    QApplication app(argc, argv);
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
            window.fileCommands().openStartFile(commandLineArguments(argc, argv));
        // A logout while that message was up has closed the window already.
        if (window.isVisible())
            result = QApplication::exec();
    } // the window saves the automatic file as it goes away
    return result;
}

} // namespace velmora
