/*
 * Numbers the serial ports and lists them so that the number shown for a port is the one that
 * opens it. Pins come first: entries named COM<n> in the folder's ports/ directory, read by
 * readPinFolder, each keeping its number n even when its device is missing. The system's listed
 * ports are then ordered by sortedListedPorts, USB adapters first and then natural name order, and
 * numbered from 1. pinnedOrListedResolver and pinnedOrListedPorts read pins and list in the same
 * way, so port n resolves to the device the list shows for n. When ports/ exists but cannot be
 * read, neither gives out any number.
 */
#include "link/port_resolver.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <string>
#include <string_view>

namespace velmora {

namespace {

// The value of the digit run starting at i, compared without leading zeros.
QStringView digitRun(const QString &text, qsizetype &i)
{
    // Advances the caller's index past the digits and strips leading zeros but keeps one digit, so
    // "007" gives "7" and "000" gives "0"; i ends on the first non-digit or at the end.
    const qsizetype start = i;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    QStringView run = QStringView(text).mid(start, i - start);
    while (run.size() > 1 && run.front() == u'0')
        run = run.mid(1);
    return run;
}

QList<ListedPort> sortedListedPorts(QList<ListedPort> ports)
{
    // The comparator returns true only when x is USB and y is not, so USB adapters come first;
    // within each group naturalLess decides.
    std::stable_sort(ports.begin(), ports.end(), [](const ListedPort &x, const ListedPort &y) {
        if (x.usb != y.usb)
            return x.usb;
        return naturalLess(x.device, y.device);
    });
    return ports;
}

} // namespace

// Walks both strings together, comparing digit runs by value and other characters one UTF-16 unit
// at a time. For "ttyS2" against "ttyS10", the runs "2" and "10" differ in length (1 < 2), so the
// shorter and smaller value wins.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            const QStringView x = digitRun(a, i);
            const QStringView y = digitRun(b, j);
            // After stripping zeros, a shorter run is a smaller number; runs of equal length
            // compare digit by digit.
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // One string is used up: the one with less left comes first, so "tty" sorts before "tty1".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b; // equal in value ("tty01" and "tty1"): keep a total order
}

// Index 0 of the result is port 1, index n-1 is port n.
QStringList numberListedPorts(QList<ListedPort> ports)
{
    QStringList devices;
    devices.reserve(ports.size());
    for (const ListedPort &port : sortedListedPorts(std::move(ports)))
        devices.append(port.device);
    return devices;
}

namespace {

constexpr std::string_view kPinPrefix = "COM";

std::filesystem::path pinPath(const std::filesystem::path &folder, int n)
{
    // For example folder/ports/COM3 for n = 3.
    return folder / "ports" / (std::string(kPinPrefix) + std::to_string(n));
}

// The pin of number n: nothing when there is none; a pin with an empty
// device when its device is missing or the pin cannot be read.
std::optional<PinnedPort> readPin(const std::filesystem::path &folder, int n)
{
    namespace fs = std::filesystem;
    const fs::path pin = pinPath(folder, n);
    std::error_code error;
    // symlink_status does not follow the link, so a pin whose target is gone is still found; only
    // a missing entry means there is no pin.
    const fs::file_status status = fs::symlink_status(pin, error);
    if (status.type() == fs::file_type::not_found)
        return std::nullopt;
    PinnedPort pinned { n, pathText(pin), {} };
    if (error)
        return pinned; // unreadable: held, not passed on to the list
    // The real device name, so that the lock other programs look for
    // (LCK..ttyUSB0) is the one taken.
    const fs::path target = fs::canonical(pin, error);
    if (!error) {
        const QString device = pathText(target);
        // A device whose name has no text form would open as another name.
        if (pathFromText(device) == target)
            pinned.device = device;
    }
    return pinned;
}

// The number in a pin's file name, or 0 when the resolver would never look
// the name up (COM03, COM, COMx).
int pinNumber(const std::filesystem::path &name)
{
    const std::string text = name.string();
    // Requires "COM" followed by 1 to 9 digits with no leading zero. Nine digits at most keep n
    // below 10^9, inside int range.
    if (text.size() <= kPinPrefix.size() || text.compare(0, kPinPrefix.size(), kPinPrefix) != 0
        || text[kPinPrefix.size()] == '0' || text.size() > kPinPrefix.size() + 9)
        return 0;
    int n = 0;
    for (std::size_t i = kPinPrefix.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        // "COM12" gives 1, then 1*10+2 = 12.
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

} // namespace

// A port counts as USB exactly when the system reports a vendor id; each id is set only when
// present.
ListedPort listedPort(const QSerialPortInfo &info, QString device)
{
    ListedPort port;
    port.device = std::move(device);
    port.usb = info.hasVendorIdentifier();
    port.description = info.description();
    port.manufacturer = info.manufacturer();
    if (info.hasVendorIdentifier())
        port.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        port.productId = info.productIdentifier();
    return port;
}

// Copies the listed facts only: number stays 0 and pin stays empty for the caller to fill in.
PortEntry entryFor(const ListedPort &port)
{
    PortEntry entry;
    entry.device = port.device;
    entry.listed = true;
    entry.usb = port.usb;
    entry.description = port.description;
    entry.manufacturer = port.manufacturer;
    entry.vendorId = port.vendorId;
    entry.productId = port.productId;
    entry.alias = port.alias;
    return entry;
}

PinReading readPinFolder(const std::filesystem::path &folder)
{
    namespace fs = std::filesystem;
    PinReading reading;
    std::error_code error;
    // No ports entry at all is not an error: the reading is empty and numbering falls back to the
    // list alone.
    if (fs::symlink_status(folder / "ports", error).type() == fs::file_type::not_found)
        return reading;
    fs::directory_iterator it(folder / "ports", error);
    // The loop stops at the first error, whether from opening the folder or from stepping through
    // it.
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        if (const int n = pinNumber(it->path().filename()); n > 0) {
            // readPin gives nothing when the entry has vanished since it was listed.
            if (auto pin = readPin(folder, n))
                reading.pins.append(*pin);
        }
    }
    // A partial reading is dropped, so callers see no pins and the error, rather than a folder
    // with pins missing.
    if (error) {
        reading.pins.clear();
        reading.unreadable = error;
    }
    // Directory order is unspecified; pins are put in number order.
    std::sort(reading.pins.begin(), reading.pins.end(),
        [](const PinnedPort &a, const PinnedPort &b) { return a.number < b.number; });
    return reading;
}

QList<PinnedPort> readPins(const std::filesystem::path &folder)
{
    return readPinFolder(folder).pins;
}

// Example: pin 2 to /dev/ttyUSB1, listed ttyUSB0 and ttyUSB1 (USB) and ttyS0. This gives the pin
// entry 2 for ttyUSB1, then ttyUSB0 as 1, ttyUSB1 as 0 (place 2 is pinned) and ttyS0 as 3.
QList<PortEntry> numberPorts(QList<PinnedPort> pinned, const QList<ListedPort> &listed)
{
    std::sort(pinned.begin(), pinned.end(),
        [](const PinnedPort &a, const PinnedPort &b) { return a.number < b.number; });
    QList<PortEntry> entries;
    for (const PinnedPort &pin : pinned) {
        PortEntry entry;
        for (const ListedPort &port : listed) {
            // A pin with an empty device matches no listed port and stays a bare entry with listed
            // false. The loop does not stop, so the last match describes the pin.
            if (!pin.device.isEmpty() && port.device == pin.device)
                entry = entryFor(port);
        }
        entry.number = pin.number;
        entry.device = pin.device;
        entry.pin = pin.link;
        entries.append(entry);
    }
    const auto isPinned = [&pinned](int n) {
        return std::any_of(
            pinned.begin(), pinned.end(), [n](const PinnedPort &pin) { return pin.number == n; });
    };
    const QList<ListedPort> numbered = sortedListedPorts(listed);
    for (qsizetype i = 0; i < numbered.size(); ++i) {
        PortEntry entry = entryFor(numbered.at(i));
        const int n = int(i + 1);
        // A pinned place keeps its position, so later listed ports keep their numbers; ttyS0 stays
        // 3 while place 2 is pinned.
        entry.number = isPinned(n) ? 0 : n;
        entries.append(entry);
    }
    return entries;
}

PortResolver resolverFromList(PortLister list)
{
    // Calls the lister on every lookup. Entries numbered 0 never match, because n is at least 1
    // here.
    return [list = std::move(list)](int n) -> QString {
        if (n < 1 || !list)
            return {};
        for (const PortEntry &entry : list()) {
            if (entry.number == n)
                return entry.device;
        }
        return {};
    };
}

PortResolver pinnedOrListedResolver(
    std::function<std::filesystem::path()> pinningDirectory, std::function<QList<ListedPort>()> listPorts)
{
    return
        [pinningDirectory = std::move(pinningDirectory), listPorts = std::move(listPorts)](int n) -> QString {
            if (n < 1)
                return {};
            // The pins as the list reads them, so that both always agree.
            const PinReading reading = readPinFolder(pinningDirectory());
            // Any number might be pinned in an unreadable folder, so nothing resolves.
            if (reading.unreadable)
                return {};
            for (const PinnedPort &pin : reading.pins) {
                if (pin.number == n)
                    return pin.device;
            }
            const QStringList listed = numberListedPorts(listPorts());
            // Same order numberPorts gives the listed ports; places that pins hold were already
            // answered above.
            return n <= listed.size() ? listed.at(n - 1) : QString();
        };
}

PortLister pinnedOrListedPorts(
    std::function<std::filesystem::path()> pinningDirectory, std::function<QList<ListedPort>()> listPorts)
{
    return [pinningDirectory = std::move(pinningDirectory), listPorts = std::move(listPorts)] {
        const PinReading reading = readPinFolder(pinningDirectory());
        QList<PortEntry> entries = numberPorts(reading.pins, listPorts());
        // Any number might be pinned there: none is given out.
        if (reading.unreadable) {
            for (PortEntry &entry : entries)
                entry.number = 0;
        }
        return entries;
    };
}

} // namespace velmora
