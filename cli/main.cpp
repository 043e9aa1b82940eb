/*
 * Sets up the Qt application's name and build version, then returns runCli's status for the
 * command-line arguments.
 */
#include "cli/cli_run.h"
#include "config/arguments.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    return velmora::cli::runCli(velmora::commandLineArguments(argc, argv));
}
