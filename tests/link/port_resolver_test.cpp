/*
 * Tests how serial ports get numbers and how a number is turned back into a device. Listed ports
 * are ordered USB adapters first, each group in digit-aware order. Pins are links named COMn in a
 * ports/ folder; they come first in the menu and take their number's place in the list. The tests
 * check that the menu list (numberPorts, pinnedOrListedPorts) and the resolver agree on every
 * number, including when ports/ or a pin is a plain file, a loop or a dangling link. They also
 * check that a pin that cannot be read never lets the number fall through to a listed device.
 */
#include "link/port_resolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace velmora;

namespace {

struct OrderCase {
    const char *name;
    QList<ListedPort> listed;
    QStringList numbered; // port 1 first
};

class NumberListedPortsTest : public ::testing::TestWithParam<OrderCase> { };

TEST_P(NumberListedPortsTest, Order)
{
    EXPECT_EQ(numberListedPorts(GetParam().listed), GetParam().numbered);
}

// The USB flag groups ports before built-in ones, and numbers compare by value: ttyS10, ttyS2,
// ttyS1 become 1, 2, 10, where plain text order would give 1, 10, 2.
INSTANTIATE_TEST_SUITE_P(Lists, NumberListedPortsTest,
    ::testing::Values(OrderCase { "usb_adapters_first",
                          { { "/dev/ttyS0", false }, { "/dev/ttyUSB0", true }, { "/dev/ttyS1", false } },
                          { "/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1" } },
        OrderCase { "numbers_by_value",
            { { "/dev/ttyS10", false }, { "/dev/ttyS2", false }, { "/dev/ttyS1", false } },
            { "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10" } },
        OrderCase { "usb_group_in_natural_order",
            { { "/dev/ttyUSB10", true }, { "/dev/ttyS3", false }, { "/dev/ttyACM0", true },
                { "/dev/ttyUSB9", true } },
            { "/dev/ttyACM0", "/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/ttyS3" } },
        OrderCase { "macos_names",
            { { "/dev/cu.usbserial-1420", true }, { "/dev/cu.Bluetooth-Incoming-Port", false },
                { "/dev/cu.usbserial-120", true } },
            { "/dev/cu.usbserial-120", "/dev/cu.usbserial-1420", "/dev/cu.Bluetooth-Incoming-Port" } },
        OrderCase { "none", {}, {} }),
    [](const auto &info) { return std::string(info.param.name); });

struct NaturalCase {
    const char *a;
    const char *b;
    bool less;
};

class NaturalLessTest : public ::testing::TestWithParam<NaturalCase> { };

TEST_P(NaturalLessTest, Compare)
{
    const NaturalCase &c = GetParam();
    EXPECT_EQ(naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// ttyUSB007 sorts before ttyUSB10 because 7 < 10 by value, despite the leading zeros. "ttyS" sorts
// before "ttyS0" because the shorter prefix comes first. a9b sorts before a10a because 9 < 10
// decides before the letters are reached.
INSTANTIATE_TEST_SUITE_P(Pairs, NaturalLessTest,
    ::testing::Values(NaturalCase { "ttyS2", "ttyS10", true }, NaturalCase { "ttyS10", "ttyS2", false },
        NaturalCase { "ttyS2", "ttyS2", false }, NaturalCase { "ttyS", "ttyS0", true },
        NaturalCase { "ttyACM0", "ttyUSB0", true }, NaturalCase { "ttyUSB007", "ttyUSB10", true },
        NaturalCase { "a9b", "a10a", true }));

// The numbering the port menu shows: pins first, then the listed ports by
// their place; a place that a pin holds gives its listed port no number.
struct NumberingCase {
    const char *name;
    QList<PinnedPort> pinned;
    QList<ListedPort> listed;
    // number, device, pin, description per entry, in order
    std::vector<std::tuple<int, QString, QString, QString>> entries;
};

ListedPort usbPort(const char *device, const char *description)
{
    // Every USB port shares the same manufacturer and ids here; only the device and the
    // description vary between cases.
    ListedPort port { device, true, description, "wch.cn", 0x1A86, 0x7523, {} };
    return port;
}

ListedPort builtInPort(const char *device)
{
    // A built-in port has no description and no ids, as nullopt rather than zero.
    return ListedPort { device, false, {}, {}, std::nullopt, std::nullopt, {} };
}

class NumberPortsTest : public ::testing::TestWithParam<NumberingCase> { };

TEST_P(NumberPortsTest, NumbersAndEntries)
{
    const NumberingCase &c = GetParam();
    const QList<PortEntry> entries = numberPorts(c.pinned, c.listed);
    // The size is asserted first so the loop below never indexes past the expected entries.
    ASSERT_EQ(entries.size(), qsizetype(c.entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &[number, device, pin, description] = c.entries[std::size_t(i)];
        EXPECT_EQ(entries[i].number, number) << "entry " << i;
        EXPECT_EQ(entries[i].device, device) << "entry " << i;
        EXPECT_EQ(entries[i].pin, pin) << "entry " << i;
        EXPECT_EQ(entries[i].description, description) << "entry " << i;
    }
    // The start finds each numbered entry's device by its number.
    const PortResolver resolve = resolverFromList([&] { return entries; });
    for (const PortEntry &entry : entries) {
        if (entry.number > 0) {
            EXPECT_EQ(resolve(entry.number), entry.device) << "port " << entry.number;
        }
    }
}

// In the second case, pins 5 and 2 come first, sorted as 2 then 5. The list is then placed as
// ttyUSB0 1, ttyS0 2, ttyS1 3. Pin 2 holds place 2, so ttyS0 gets 0. ttyUSB0 keeps 1 even though
// pin 5 points at it too. Pin 5 takes "USB Serial" from the listed port with its device, while
// /dev/pts/7 is not listed and stays undescribed.
INSTANTIATE_TEST_SUITE_P(Ports, NumberPortsTest,
    ::testing::Values(NumberingCase { "listed_only", {},
                          { builtInPort("/dev/ttyS0"), usbPort("/dev/ttyUSB10", "USB Serial"),
                              builtInPort("/dev/ttyS1"), usbPort("/dev/ttyUSB2", "") },
                          { { 1, "/dev/ttyUSB2", "", "" }, { 2, "/dev/ttyUSB10", "", "USB Serial" },
                              { 3, "/dev/ttyS0", "", "" }, { 4, "/dev/ttyS1", "", "" } } },
        NumberingCase { "pins_first_and_described_by_their_device",
            { { 5, "ports/COM5", "/dev/ttyUSB0" }, { 2, "ports/COM2", "/dev/pts/7" } },
            { usbPort("/dev/ttyUSB0", "USB Serial"), builtInPort("/dev/ttyS0"), builtInPort("/dev/ttyS1") },
            { { 2, "/dev/pts/7", "ports/COM2", "" }, { 5, "/dev/ttyUSB0", "ports/COM5", "USB Serial" },
                { 1, "/dev/ttyUSB0", "", "USB Serial" }, { 0, "/dev/ttyS0", "", "" },
                { 3, "/dev/ttyS1", "", "" } } },
        NumberingCase { "unplugged_pin_keeps_its_number", { { 1, "ports/COM1", "" } },
            { usbPort("/dev/ttyUSB0", "USB Serial") },
            { { 1, "", "ports/COM1", "" }, { 0, "/dev/ttyUSB0", "", "USB Serial" } } },
        NumberingCase { "nothing", {}, {}, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// A program directory with ports/ in it, and a list of three ports.
class PinnedOrListedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The ports/ folder is made for every test here; the tests then add pins to it.
        ASSERT_TRUE(QDir(dir.path()).mkdir("ports"));
        device = dir.filePath("device");
        // An empty regular file that pins link to. Its canonical path is what a resolved pin
        // should yield.
        QFile file(device);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    std::filesystem::path folder() const { return pathFromText(dir.path()); }
    static QList<ListedPort> listed()
    {
        return { builtInPort("/dev/ttyS0"), usbPort("/dev/ttyUSB0", "USB Serial"),
            builtInPort("/dev/ttyS1") };
    }
    PortResolver resolver()
    {
        // The folder and the list are passed as callables, and every test here makes its pins
        // before calling this.
        return pinnedOrListedResolver([this] { return folder(); }, listed);
    }
    QString pin(int n) const { return dir.filePath(QStringLiteral("ports/COM%1").arg(n)); }

    QTemporaryDir dir;
    QString device;
};

TEST_F(PinnedOrListedTest, ListedPortsWithoutPins)
{
    const PortResolver resolve = resolver();
    // The USB adapter takes number 1 even though it is listed second. Numbers 4 and 0 match
    // nothing and give an empty string.
    EXPECT_EQ(resolve(1), "/dev/ttyUSB0");
    EXPECT_EQ(resolve(2), "/dev/ttyS0");
    EXPECT_EQ(resolve(3), "/dev/ttyS1");
    EXPECT_EQ(resolve(4), "");
    EXPECT_EQ(resolve(0), "");
}

TEST_F(PinnedOrListedTest, PinResolvesToItsDevice)
{
    // A link to a link, as a udev by-id path would be.
    const QString byId = dir.filePath("by-id");
    ASSERT_TRUE(QFile::link(device, byId));
    // The pin links to by-id, which links to the device, so the expected result shows that both
    // links are followed to the canonical path.
    ASSERT_TRUE(QFile::link(byId, pin(2)));
    const PortResolver resolve = resolver();
    EXPECT_EQ(resolve(2), QFileInfo(device).canonicalFilePath());
    EXPECT_EQ(resolve(1), "/dev/ttyUSB0") << "other numbers keep the list";
    EXPECT_EQ(resolve(3), "/dev/ttyS1") << "a pin does not shift the list";
}

TEST_F(PinnedOrListedTest, UnpluggedPinDoesNotFallBackToTheList)
{
    // The pin's target does not exist. Number 1 must then give nothing, not the listed port 1.
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), pin(1)));
    EXPECT_EQ(resolver()(1), "");
}

// The menu's list and the start agree on every number, pins that the
// resolver would not look up (COM03) included.
TEST_F(PinnedOrListedTest, ListAgreesWithTheResolver)
{
    // COM3 points at the device and COM7 dangles. COM03 and COMx point at the device too, but
    // neither gets a number, so they add no entries.
    ASSERT_TRUE(QFile::link(device, pin(3)));
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), pin(7)));
    ASSERT_TRUE(QFile::link(device, dir.filePath("ports/COM03")));
    ASSERT_TRUE(QFile::link(device, dir.filePath("ports/COMx")));
    const QList<PortEntry> entries = pinnedOrListedPorts([this] { return folder(); }, listed)();
    const PortResolver resolve = resolver();
    QList<int> numbers;
    for (const PortEntry &entry : entries) {
        numbers.append(entry.number);
        if (entry.number > 0) {
            EXPECT_EQ(resolve(entry.number), entry.device) << "port " << entry.number;
        }
    }
    // Pins 3 and 7 come first. Then ttyUSB0 is 1 and ttyS0 is 2, while ttyS1 sits at place 3,
    // which pin 3 holds, so it gets 0. The ignored names add nothing, leaving five entries.
    EXPECT_EQ(numbers, (QList<int> { 3, 7, 1, 2, 0 }));
    EXPECT_EQ(entries[0].pin, pin(3));
    EXPECT_TRUE(entries[1].device.isEmpty()) << "the unplugged pin";
}

// Odd things where ports/ or a pin should be: the list and a start agree on
// every number, and no number reaches a listed device while the pins
// cannot be read.
struct OddPinsCase {
    const char *name;
    // Builds the odd layout inside the test's folder before the list and the resolver are created.
    std::function<void(const std::filesystem::path &folder)> make;
    enum { Listed, None, ThePin } portOne; // what port 1 opens
};

class OddPinsTest : public ::testing::TestWithParam<OddPinsCase> { };

TEST_P(OddPinsTest, ListAndStartAgree)
{
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = pathFromText(dir.path());
    GetParam().make(folder);
    const auto listed = [] {
        return QList<ListedPort> { usbPort("/dev/ttyUSB0", "USB Serial"), builtInPort("/dev/ttyS0") };
    };
    const QList<PortEntry> entries = pinnedOrListedPorts([folder] { return folder; }, listed)();
    const PortResolver resolve = pinnedOrListedResolver([folder] { return folder; }, listed);
    // For numbers 1 to 3, the device the list shows, or an empty string when the list has none,
    // must equal what the resolver returns.
    for (int n = 1; n <= 3; ++n) {
        QString inList;
        for (const PortEntry &entry : entries) {
            if (entry.number == n)
                inList = entry.device;
        }
        EXPECT_EQ(resolve(n), inList) << "port " << n;
    }
    std::error_code ignored;
    // With an error code, canonical returns an empty path on failure, so pin is only meaningful in
    // the cases where ports/COM1 exists.
    const QString pin = pathText(fs::canonical(folder / "ports" / "COM1", ignored));
    switch (GetParam().portOne) {
    case OddPinsCase::Listed: EXPECT_EQ(resolve(1), QStringLiteral("/dev/ttyUSB0")); break;
    case OddPinsCase::None: EXPECT_EQ(resolve(1), QString()); break;
    case OddPinsCase::ThePin: EXPECT_EQ(resolve(1), pin); break;
    }
    // unreadable must be set exactly when port 1 opens nothing and ports/ is not a directory. A
    // broken pin inside a real folder leaves it unset even though port 1 still opens nothing.
    const bool folderOfPins = fs::is_directory(folder / "ports", ignored);
    EXPECT_EQ(readPinFolder(folder).unreadable.operator bool(),
        GetParam().portOne == OddPinsCase::None && !folderOfPins);
}

namespace fs = std::filesystem;

// A missing or empty ports/ falls back to the list. A ports/ that exists but cannot be used as a
// folder gives nothing, as does a broken pin. A pin that is a plain file or a directory resolves
// to itself.
INSTANTIATE_TEST_SUITE_P(Layouts, OddPinsTest,
    ::testing::Values(OddPinsCase { "no_ports", [](const fs::path &) {}, OddPinsCase::Listed },
        OddPinsCase { "empty_ports", [](const fs::path &f) { fs::create_directory(f / "ports"); },
            OddPinsCase::Listed },
        OddPinsCase { "ports_a_plain_file", [](const fs::path &f) { std::ofstream(f / "ports") << "x"; },
            OddPinsCase::None },
        OddPinsCase { "ports_a_link_loop",
            [](const fs::path &f) { fs::create_symlink(f / "ports", f / "ports"); }, OddPinsCase::None },
        OddPinsCase { "ports_a_dangling_link",
            [](const fs::path &f) { fs::create_symlink(f / "elsewhere", f / "ports"); }, OddPinsCase::None },
        OddPinsCase { "ports_a_link_to_a_plain_file",
            [](const fs::path &f) {
                std::ofstream(f / "file") << "x";
                fs::create_symlink(f / "file", f / "ports");
            },
            OddPinsCase::None },
        OddPinsCase { "pin_a_link_loop",
            [](const fs::path &f) {
                fs::create_directory(f / "ports");
                // A link named COM1 that points to itself, so resolving it loops.
                fs::create_symlink(f / "ports" / "COM1", f / "ports" / "COM1");
            },
            OddPinsCase::None },
        OddPinsCase { "pin_dangling",
            [](const fs::path &f) {
                fs::create_directory(f / "ports");
                fs::create_symlink(f / "unplugged", f / "ports" / "COM1");
            },
            OddPinsCase::None },
        OddPinsCase { "pin_a_plain_file",
            [](const fs::path &f) {
                fs::create_directory(f / "ports");
                std::ofstream(f / "ports" / "COM1") << "x";
            },
            OddPinsCase::ThePin },
        OddPinsCase { "pin_a_directory",
            [](const fs::path &f) { fs::create_directories(f / "ports" / "COM1"); }, OddPinsCase::ThePin }),
    [](const auto &info) { return std::string(info.param.name); });

// The pins are looked up in the folder given, not beside the test program.
TEST(DefaultPortResolver, LooksInTheGivenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("ports"));
    // A single pin, with nothing listed expected at that number.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("ports/COM9731")));
    const std::filesystem::path folder = pathFromText(dir.path());
    EXPECT_EQ(defaultPortResolver([folder] { return folder; })(9731), "/dev/null");
    const QList<PortEntry> entries = defaultPortLister([folder] { return folder; })();
    ASSERT_FALSE(entries.isEmpty());
    // Pins come first, so this pin is the lister's first entry.
    EXPECT_EQ(entries.front().number, 9731);
    EXPECT_EQ(entries.front().device, "/dev/null");
}

} // namespace
