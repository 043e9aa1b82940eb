// velmora-cli library list with a user library of 10 000 entries in the
// settings folder: each run reads the file, builds the search and lists,
// as the command does from a shell. It should take well under a second.

#include "library_fixture.h"

#include "cli/cli_run.h"
#include "cli/console.h"
#include "library/library_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace velmora;

// Counts the lines instead of printing them.
class CountingConsole : public cli::Console {
public:
    void out(const QString &text) override { outLines += int(text.count(QLatin1Char('\n'))); }
    void err(const QString &text) override { errLines += int(text.count(QLatin1Char('\n'))); }
    bool errIsTerminal() const override { return false; }
    int outLines = 0;
    int errLines = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    const auto file
        = std::filesystem::path(QDir(settings.path()).filePath(QStringLiteral("设备库.json")).toStdString());
    if (!writeLibraryFile(file, bench::makeLibrary()))
        return 1;
    for (const QString &text : { QString(), QStringLiteral("爱普生 ＥＰ－１２"), QStringLiteral("SO-VW 270"),
             QStringLiteral("zzzz"), QStringLiteral("EP-12345678") }) {
        CountingConsole console;
        cli::CliContext context;
        context.console = &console;
        context.settingsFolder = settings.path();
        QStringList arguments { QStringLiteral("library"), QStringLiteral("list") };
        if (!text.isEmpty())
            arguments << text;
        QElapsedTimer timer;
        timer.start();
        const int status = cli::runCli(arguments, context);
        std::printf(
            "library list \"%s\": %.1f ms, status %d, %d entries listed, %d lines on the error output\n",
            qPrintable(text), double(timer.nsecsElapsed()) / 1e6, status, console.outLines, console.errLines);
    }
    return 0;
}
