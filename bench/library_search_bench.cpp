// The device library dialog's cost with 10 000 entries: reading the file
// (the library is loaded when first used), building the search, and each
// key typed into the search box, forwards and taken back, with and without
// a group. The dialog needs well under 100 ms per key.

#include "library_fixture.h"

#include "library/library_file.h"
#include "library/library_search.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::bench;

// Times the device library search on a generated library. It parses the JSON alone, then does the
// full read and check, builds the search over pointers to the read entries, and times every prefix
// of several queries as they are typed and deleted, with and without a group. It also times two
// nearest lookups. Each typeAndTakeBack call prints the median and slowest of its timings. run's
// result becomes the exit status, and an escaping exception prints its message and exits with 1.
double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void typeAndTakeBack(
    LibrarySearch &search, const QString &text, std::optional<DeviceGroup> group, const char *what)
{
    std::vector<double> times;
    std::size_t lastHits = 0;
    QElapsedTimer timer;
    // Starts at the empty prefix, so "zzzz" gives five timings forward and four back, nine in all.
    for (qsizetype n = 0; n <= text.size(); ++n) {
        timer.start();
        lastHits = search.find(text.left(n), group).size();
        times.push_back(milliseconds(timer));
    }
    for (qsizetype n = text.size() - 1; n >= 0; --n) {
        timer.start();
        (void)search.find(text.left(n), group);
        times.push_back(milliseconds(timer));
    }
    // Sorted so that the middle element is the median: of nine times, index 4.
    std::sort(times.begin(), times.end());
    std::printf("%-34s keys %3zu  median %7.3f ms  max %7.3f ms  (%zu hits at the end of typing)\n", what,
        times.size(), times[times.size() / 2], times.back(), lastHits);
}

int run()
{
    const LibraryContent library = makeLibrary();
    const QByteArray file = writeLibrary(library);
    QElapsedTimer timer;
    timer.start();
    (void)QJsonDocument::fromJson(file);
    std::printf("the JSON syntax alone: %.1f ms\n", milliseconds(timer));
    timer.start();
    const auto read = parseLibrary(file);
    const double readMs = milliseconds(timer);
    // A failed read ends the run with status 1 before anything about the search is timed.
    if (!read.ok())
        return 1;
    std::printf("library file: %d entries, %.1f MB; read and checked in %.1f ms\n", kEntries,
        double(file.size()) / 1e6, readMs);

    // The search takes pointers into read's entries, which stay alive until run returns.
    std::vector<const DeviceEntry *> entries;
    for (const DeviceEntry &entry : read.value().entries)
        entries.push_back(&entry);
    timer.start();
    LibrarySearch search(entries);
    std::printf("search built in %.1f ms\n", milliseconds(timer));

    typeAndTakeBack(search, QStringLiteral("epson ep-12"), std::nullopt, "\"epson ep-12\"");
    typeAndTakeBack(search, QStringLiteral("protocol 4"), DeviceGroup::Projector, "\"protocol 4\" in 投影机");
    typeAndTakeBack(search, QStringLiteral("本地"), std::nullopt, "\"本地\"");
    typeAndTakeBack(search, QStringLiteral("zzzz"), std::nullopt, "\"zzzz\" (no hit)");
    typeAndTakeBack(search, QStringLiteral("爱普生 ＥＰ－１２"), std::nullopt,
        "\"爱普生 ＥＰ－１２\" (Chinese, full width)");
    typeAndTakeBack(search, QStringLiteral("SO-VW 270"), std::nullopt, "\"SO-VW 270\" (ranges)");
    typeAndTakeBack(search, QStringLiteral("ep-1234x"), std::nullopt, "\"ep-1234x\" (patterns)");
    for (const QString &text : { QStringLiteral("zzzz"), QStringLiteral("EP-12345678") }) {
        timer.start();
        const std::size_t near = search.nearest(text).size();
        std::printf("nearest to \"%s\": %zu in %.1f ms\n", qPrintable(text), near, milliseconds(timer));
    }
    return 0;
}

} // namespace

int main()
{
    // Any std::exception that escapes run is printed to the error output and gives status 1.
    try {
        return run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
