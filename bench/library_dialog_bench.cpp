// The library dialog with a user library of 10 000 entries: opening it the
// first time (the file read when the group's menu opened, as the window
// does it), opening it again (the file unchanged: nothing read), and each
// key typed into its search box and taken back, with the list updated as
// the user sees it. Offscreen; the dialog should open and follow each key
// in well under 100 ms. A library folder may be given instead:
// library_dialog_bench /tmp/lib10k (written by library_folder_bench).

#include "library_fixture.h"

#include "app/library_cache.h"
#include "app/library_dialog.h"
#include "library/library_import.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::bench;

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void typeAndTakeBack(LibraryDialog &dialog, const QString &text)
{
    std::vector<double> times;
    QElapsedTimer timer;
    const auto key = [&](const QString &typed) {
        timer.start();
        dialog.search(typed);
        QApplication::processEvents(); // the list redrawn
        times.push_back(milliseconds(timer));
    };
    for (qsizetype n = 1; n <= text.size(); ++n)
        key(text.left(n));
    const int shown = dialog.shownCount();
    for (qsizetype n = text.size() - 1; n >= 0; --n)
        key(text.left(n));
    std::sort(times.begin(), times.end());
    std::printf("typing \"%s\": keys %zu  median %6.1f ms  max %6.1f ms  (%d shown at the end of typing)\n",
        qPrintable(text), times.size(), times[times.size() / 2], times.back(), shown);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A library folder given (library_folder_bench writes one): the dialog
    // reads its files instead of one file.
    auto file = std::filesystem::path(dir.filePath(QStringLiteral("library.json")).toStdString());
    if (argc > 1)
        file = std::filesystem::path(argv[1]);
    else if (!writeLibraryFile(file, makeLibrary()))
        return 1;
    const auto cache = std::make_shared<LibraryCache>(file);

    QElapsedTimer timer;
    timer.start();
    cache->prefetch(); // the group's menu opens
    std::printf("menu opened: read started in %.1f ms\n", milliseconds(timer));
    timer.start();
    auto dialog
        = std::make_unique<LibraryDialog>(LibraryDialog::Setup { cache, DeviceGroup::Projector, {}, {} });
    dialog->show();
    QApplication::processEvents();
    std::printf("first open (waits for the read still under way): %.1f ms\n", milliseconds(timer));
    dialog.reset();

    timer.start();
    dialog = std::make_unique<LibraryDialog>(LibraryDialog::Setup { cache, DeviceGroup::Projector, {}, {} });
    dialog->show();
    QApplication::processEvents();
    std::printf("open again (file unchanged): %.1f ms, %d entries shown\n", milliseconds(timer),
        dialog->shownCount());

    dialog.reset();
    timer.start();
    dialog = std::make_unique<LibraryDialog>(LibraryDialog::Setup { cache, std::nullopt, {}, {} });
    dialog->show();
    QApplication::processEvents();
    std::printf(
        "open again on every group: %.1f ms, %d entries shown\n", milliseconds(timer), dialog->shownCount());

    typeAndTakeBack(*dialog, QStringLiteral("epson ep-12"));
    typeAndTakeBack(*dialog, QStringLiteral("本地"));
    typeAndTakeBack(*dialog, QStringLiteral("zzzz"));
    typeAndTakeBack(*dialog, QStringLiteral("爱普生 ＥＰ－１２"));
    typeAndTakeBack(*dialog, QStringLiteral("SO-VW 270"));
    return 0;
}
