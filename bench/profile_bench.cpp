// Timings of the configuration file: loading large or hostile files, saving,
// and the one-pass save against 81 single writes; the peak memory of saves
// into files made of many short lines. Prints figures only.

#include "config/configuration.h"
#include "config/profile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Every allocation through operator new is counted, so that the peak of a
// save's own memory shows without any platform's process statistics. Each
// block carries its size in front of it.
namespace {

// Each block is laid out as [size][user bytes], and the header is one alignof(std::max_align_t)
// wide so the returned pointer keeps malloc's alignment: with an alignment of 16, a 24-byte
// request takes 40 bytes from malloc and the caller gets block + 16.
constexpr std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> g_allocated { 0 };
std::atomic<std::size_t> g_peak { 0 };

void *countedAllocate(std::size_t size)
{
    void *block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t *>(block) = size;
    // fetch_add returns the old total, so adding size gives the total including this block, which
    // is the candidate for a new peak.
    const std::size_t now = g_allocated.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    // On failure, compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
    // least now, even if another thread raised it first.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
    return static_cast<char *>(block) + kHeader;
}

void countedFree(void *pointer) noexcept
{
    if (!pointer)
        return;
    // Steps back over the header that countedAllocate wrote, to read the size it recorded and to
    // pass free the pointer malloc returned.
    void *block = static_cast<char *>(pointer) - kHeader;
    g_allocated.fetch_sub(*static_cast<std::size_t *>(block));
    std::free(block);
}

} // namespace

void *operator new(std::size_t size)
{
    return countedAllocate(size);
}
void *operator new[](std::size_t size)
{
    return countedAllocate(size);
}
void operator delete(void *pointer) noexcept
{
    countedFree(pointer);
}
void operator delete[](void *pointer) noexcept
{
    countedFree(pointer);
}
// The size argument is ignored because the header already holds the size that was counted.
void operator delete(void *pointer, std::size_t) noexcept
{
    countedFree(pointer);
}
void operator delete[](void *pointer, std::size_t) noexcept
{
    countedFree(pointer);
}

namespace fs = std::filesystem;
using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

// Returns the fastest of the rounds, so one slow round from caching or scheduling does not count.
// With rounds of 1 it is a single timing, and with 0 it returns 1e300.
template <typename Action> double bestMilliseconds(int rounds, Action action)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        action();
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void writeFile(const fs::path &file, const std::string &bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The values beside configurationEntries(), in save order.
std::vector<std::string> inSaveOrder(const Configuration &values)
{
    // Port first, then baud rate, then each command in the container's iteration order. Callers
    // index this vector with the positions of configurationEntries(), so both must have the same
    // length.
    std::vector<std::string> ordered { values.portNumber, values.baudRate };
    ordered.insert(ordered.end(), values.commands.begin(), values.commands.end());
    return ordered;
}

Configuration loaded(const fs::path &file)
{
    const auto result = loadConfiguration(file);
    // A failed load yields a default Configuration, so filledValues reports 0 values found for it.
    return result ? result.value().values : Configuration {};
}

std::size_t filledValues(const Configuration &values)
{
    const std::vector<std::string> all = inSaveOrder(values);
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [](const std::string &v) { return !v.empty(); }));
}

Configuration sampleValues()
{
    Configuration values;
    values.portNumber = "A5 5A 0";
    values.baudRate = "A5 5A 1";
    for (const CommandSlot &slot : SlotTable::all())
        values.commands[slot] = "A5 5A " + std::to_string(slot.number + 1);
    return values;
}

// A file of `size` bytes made of one short line repeated.
std::string repeatedLines(std::string_view line, std::size_t size)
{
    std::string bytes;
    bytes.reserve(size);
    // Only whole copies are appended. "OK=1\r\n" (6 bytes) fits 1,747,626 times into 10,485,760
    // bytes, giving 10,485,756 bytes.
    while (bytes.size() + line.size() <= size)
        bytes.append(line);
    return bytes;
}

} // namespace

int main()
{
    // The random suffix keeps simultaneous runs of the bench out of each other's folder.
    const fs::path folder
        = fs::temp_directory_path() / ("velmora-profile-bench-" + std::to_string(std::random_device {}()));
    fs::create_directories(folder);
    constexpr double kMiB = 1024.0 * 1024.0;

    {
        // Saves whose cost once grew with the number of lines, not bytes.
        struct ManyLines {
            const char *name;
            std::string_view line;
        };
        constexpr ManyLines kCases[] = {
            { "bare line breaks (LF)", "\n" },
            { "bare line breaks (CR LF)", "\r\n" },
            { "headers of one section", "[\xB9\xA6\xB7\xC5]\r\n" }, // [功放]
            { "entries of one key", "OK=1\r\n" },
        };
        constexpr std::size_t kSize = 10u << 20;
        const fs::path file = folder / "many-lines.qdx";
        const Configuration values = sampleValues();
        for (const ManyLines &c : kCases) {
            std::string bytes = repeatedLines(c.line, kSize);
            // The entries case needs its section in front.
            if (c.line.starts_with("OK"))
                bytes.insert(0, "[\xB9\xA6\xB7\xC5]\r\n");
            writeFile(file, bytes);
            const std::size_t fileSize = bytes.size();
            // Frees the file image before the peak is reset, so the 10 MiB buffer is not counted
            // as the save's memory.
            bytes = {};
            bytes.shrink_to_fit();
            // Resetting the peak to the current total makes g_peak - before the most memory the
            // save held above its starting point.
            g_peak = g_allocated.load();
            const std::size_t before = g_allocated.load();
            bool saved = false;
            // One round only: the save rewrites the file, so a second round would measure a
            // different input.
            const double ms = bestMilliseconds(1, [&] { saved = saveConfiguration(file, values).ok(); });
            std::printf("save, 10 MiB of %-25s %8.1f ms  (peak memory %.1f MiB = %.2f x the file%s)\n",
                c.name, ms, static_cast<double>(g_peak - before) / kMiB,
                static_cast<double>(g_peak - before) / static_cast<double>(fileSize),
                saved ? "" : ", FAILED");
            std::fflush(stdout);
        }
        std::error_code error;
        fs::remove(file, error);
    }

    {
        const fs::path file = folder / "random.bin";
        std::mt19937_64 random(42);
        std::string bytes(50u << 20, '\0');
        // The fixed seed makes every run read the same bytes. 50 << 20 is a multiple of 8, so
        // every byte is filled.
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const auto word = random();
            std::copy_n(reinterpret_cast<const char *>(&word), 8, bytes.data() + i);
        }
        writeFile(file, bytes);
        std::size_t found = 0;
        const double ms = bestMilliseconds(3, [&] { found = filledValues(loaded(file)); });
        std::printf("load, 50 MiB of random bytes:          %8.1f ms  (%6.0f MiB/s, %zu values found)\n", ms,
            50.0 / (ms / 1000.0), found);

        const std::vector<std::string> values = inSaveOrder(sampleValues());
        std::vector<ProfileWrite> writes;
        const auto entries = configurationEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            writes.push_back({ entries[i].section, entries[i].key, values[i] });
        std::size_t size = 0;
        // The writes are applied to the bytes already in memory, so this times the edit alone,
        // without reading or writing the file.
        const double editMs = bestMilliseconds(3, [&] { size = applyProfileWrites(bytes, writes).size(); });
        std::printf("81 writes in memory, same 50 MiB:      %8.1f ms  (result %.1f MiB)\n", editMs,
            static_cast<double>(size) / kMiB);
    }

    {
        const fs::path file = folder / "long-line.qdx";
        // 功放 / OK with a 100 MiB value and no line end at all.
        std::string bytes = "[\xB9\xA6\xB7\xC5]\r\nOK=";
        // 104,857,600 digits with no line break after them, so the whole rest of the file is a
        // single line.
        bytes.append(100u << 20, '7');
        writeFile(file, bytes);
        std::size_t length = 0;
        const double loadMs = bestMilliseconds(3, [&] {
            const std::vector<std::string> values = inSaveOrder(loaded(file));
            // Takes the longest of all loaded values. inSaveOrder always holds at least the port
            // and baud values, so max_element never gets an empty range.
            length = std::max_element(values.begin(), values.end(), [](const auto &a, const auto &b) {
                return a.size() < b.size();
            })->size();
        });
        std::printf(
            "load, one 100 MiB line:                %8.1f ms  (value cut to %zu bytes)\n", loadMs, length);
        const double readMs
            = bestMilliseconds(3, [&] { length = readProfileValue(file, "\xB9\xA6\xB7\xC5", "OK").size(); });
        std::printf(
            "readProfileValue, same file:           %8.1f ms  (value cut to %zu bytes)\n", readMs, length);
    }

    {
        const fs::path file = folder / "config.qdx";
        const Configuration sample = sampleValues();
        // The first save creates the file, so every timed round rewrites an existing one.
        static_cast<void>(saveConfiguration(file, sample));
        constexpr int kRounds = 20;
        Configuration changing = sample;
        int round = 0;
        const double saveMs = bestMilliseconds(kRounds, [&] {
            // A new port number each round makes every save write content that differs from the
            // file.
            changing.portNumber = std::to_string(++round);
            static_cast<void>(saveConfiguration(file, changing));
        });
        std::printf("save, 81 entries, one pass:            %8.2f ms  (file %ju bytes, flushed to disk)\n",
            saveMs, static_cast<std::uintmax_t>(fs::file_size(file)));

        const auto entries = configurationEntries();
        const std::vector<std::string> values = inSaveOrder(sample);
        const double singleMs = bestMilliseconds(3, [&] {
            // Bumping round gives each pass values unlike the previous pass, so no write can find
            // its value already in place.
            ++round;
            for (std::size_t i = 0; i < entries.size(); ++i)
                static_cast<void>(writeProfileValue(
                    file, entries[i].section, entries[i].key, values[i] + std::to_string(round)));
        });
        std::printf("save, 81 single writeProfileValue:     %8.2f ms\n", singleMs);

        const double loadMs = bestMilliseconds(kRounds, [&] { static_cast<void>(loadConfiguration(file)); });
        std::printf("load, saved file:                      %8.3f ms\n", loadMs);
    }

    std::error_code error;
    // The error_code overload leaves a failed cleanup unreported instead of throwing at exit.
    fs::remove_all(folder, error);
    return 0;
}
