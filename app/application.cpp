#include "app/application.h"

#include "app/main_window.h"
#include "app/translations.h"
#include "protocol/termination_request.h"

#include <QApplication>
#include <QSessionManager>

namespace velmora {

int runApplication(int argc, char *argv[])
{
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
        result = QApplication::exec();
    } // the window saves the automatic file as it goes away
    return result;
}

} // namespace velmora
