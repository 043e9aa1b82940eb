// The memory a save needs follows the size of the file, not the number or
// the kind of its lines. Every allocation of this test program is counted,
// so the figure is the save's own, on any platform.

#include "config/configuration.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

namespace {

// Each block carries its requested size in a header this wide in front of the pointer the caller
// gets, so that pointer keeps the alignment malloc gave the block.
constexpr std::size_t kHeader = alignof(std::max_align_t);
// Bytes currently held through the replaced operators; g_peak is the highest value it has reached
// since the test last reset g_peak.
std::atomic<std::size_t> g_allocated { 0 };
std::atomic<std::size_t> g_peak { 0 };

void *countedAllocate(std::size_t size)
{
    void *block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t *>(block) = size;
    // now is the total after this block: 100 bytes held plus a 40-byte request gives 140.
    const std::size_t now = g_allocated.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    // Raises g_peak to now unless another thread has already set it higher; a failed exchange
    // reloads peak, and the loop checks again.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
    return static_cast<char *>(block) + kHeader;
}

// Reads the size from the header that countedAllocate wrote, so it accepts only pointers from
// countedAllocate; null is ignored, as delete requires.
void countedFree(void *pointer) noexcept
{
    if (!pointer)
        return;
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
// The sized forms ignore their size argument because the header already holds the size.
void operator delete(void *pointer, std::size_t) noexcept
{
    countedFree(pointer);
}
void operator delete[](void *pointer, std::size_t) noexcept
{
    countedFree(pointer);
}

namespace {

using namespace velmora;
using velmora::test::readBytes;
using velmora::test::ScratchFolder;
using velmora::test::writeBytes;

struct ShapeCase {
    const char *name;
    std::string_view head; // once, in front
    std::string_view line; // repeated to fill the file
};

class SaveMemoryTest : public ::testing::TestWithParam<ShapeCase> { };

TEST_P(SaveMemoryTest, PeakStaysUnderThreeTimesTheFile)
{
    // 2 << 20 is 2,097,152 bytes.
    constexpr std::size_t kSize = 2u << 20;
    const ShapeCase &c = GetParam();
    ScratchFolder folder;
    const auto file = folder / "config.qdx";
    std::string bytes(c.head);
    // Appends only whole lines that keep the file within kSize; "\r\n" fits 1,048,576 times, and
    // the one-byte lines fill kSize exactly.
    while (bytes.size() + c.line.size() <= kSize)
        bytes.append(c.line);
    writeBytes(file, bytes);
    const std::size_t size = bytes.size();
    bytes = {};

    Configuration values;
    values.portNumber = "3";
    values.baudRate = "9600";
    // Only growth during saveConfiguration counts: resetting g_peak to the current total drops the
    // peak reached while the file was built.
    const std::size_t before = g_allocated.load();
    g_peak = before;
    ASSERT_TRUE(saveConfiguration(file, values));
    const std::size_t peak = g_peak.load() - before;
    // For the 2 MiB file, the save may add less than 6 MiB to the heap.
    EXPECT_LT(peak, 3 * size) << "peak " << peak << " bytes for a file of " << size;

    const Configuration loaded = velmora::test::loadedValues(file);
    EXPECT_EQ(loaded.portNumber, "3");
    EXPECT_EQ(loaded.baudRate, "9600");
    // The old lines stay, so the saved file only grows.
    EXPECT_GT(readBytes(file).size(), size);
}

// Each case's name field names its test, as in
// Shapes/SaveMemoryTest.PeakStaysUnderThreeTimesTheFile/bare_lf.
INSTANTIATE_TEST_SUITE_P(Shapes, SaveMemoryTest,
    ::testing::Values(ShapeCase { "bare_lf", "", "\n" }, ShapeCase { "bare_cr_lf", "", "\r\n" },
        ShapeCase { "bare_cr", "", "\r" },
        // 串口配置 over and over: only the first one is the section.
        ShapeCase { "headers_of_one_section", "", "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n" },
        ShapeCase { "entries_of_one_key", "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n",
            "\xB6\xCB\xBF\xDA\xBA\xC5=1\r\n" },
        ShapeCase { "comments", "", ";\r\n" }, ShapeCase { "one_long_line", "", "7" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
