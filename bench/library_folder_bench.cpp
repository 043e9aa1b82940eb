// A library folder of 10 000 entries, one file each, as a team's git
// checkout may hold it: loading it as `velmora-cli library list` does (every
// file read, then the list with the starter set), and saving one entry
// into it (the folder locked and read again, one file written). The load
// should take well under a second.
//
// With a folder given, the files are left there, so that velmora-cli and
// the dialog benchmark can be timed on them:
//   library_folder_bench /tmp/lib10k
//   time velmora-cli library list --library /tmp/lib10k >/dev/null
//   library_dialog_bench /tmp/lib10k

#include "library_fixture.h"

#include "library/library_folder.h"
#include "library/library_search.h"
#include "library/library_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace velmora;

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const std::filesystem::path folder = std::filesystem::path(
        (given.isEmpty() ? scratch.filePath(QStringLiteral("library")) : given).toStdString());
    QElapsedTimer timer;
    // A folder written by an earlier run is read as it is.
    if (given.isEmpty() || !QDir(given).exists() || QDir(given).isEmpty()) {
        timer.start();
        if (!writeLibraryFolder(folder, LibraryFolder {}, bench::makeLibrary())) {
            std::fprintf(stderr, "could not write the folder\n");
            return 1;
        }
        std::printf("written: %d files in %.0f ms\n", bench::kEntries, milliseconds(timer));
    }

    std::vector<double> loads;
    std::vector<double> reads;
    for (int round = 0; round < 5; ++round) {
        timer.start();
        std::vector<LibraryError> faults;
        const auto user = readUserLibrary(folder, faults);
        if (!user || user.value().entries.size() < std::size_t(bench::kEntries) || !faults.empty()) {
            std::fprintf(stderr, "the folder did not read back whole\n");
            return 1;
        }
        const double read = milliseconds(timer);
        const LibraryView view = libraryView(user.value(), starterLibrary());
        LibrarySearch search(view.entries);
        const std::size_t listed = search.find(QString(), std::nullopt).size();
        loads.push_back(milliseconds(timer));
        reads.push_back(read);
        if (listed < view.entries.size())
            return 1;
    }
    std::sort(reads.begin(), reads.end());
    std::printf("files read (5 rounds): median %.0f ms\n", reads[reads.size() / 2]);
    std::sort(loads.begin(), loads.end());
    std::printf("load for the list (5 rounds): median %.0f ms, slowest %.0f ms\n", loads[loads.size() / 2],
        loads.back());

    DeviceEntry changed = bench::makeLibrary().entries[4711];
    changed.revision = 2;
    changed.notes << QStringLiteral("checked on site");
    timer.start();
    if (!updateUserLibrary(folder, putEntry(changed))) {
        std::fprintf(stderr, "the save failed\n");
        return 1;
    }
    std::printf("one entry saved into the folder: %.0f ms\n", milliseconds(timer));
    return 0;
}
