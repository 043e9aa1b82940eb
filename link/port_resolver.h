#pragma once

// Which device a port number names, and the present ports with the number
// that reaches each. Both come from one numbering, so a port chosen from the
// list is the port that a start with its number opens. The link is given a
// resolver, so the program and its tests can point port n at different
// devices.

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

class QSerialPortInfo;

namespace velmora {

// Device name for QSerialPort::setPortName for port n (n >= 1); empty when none.
using PortResolver = std::function<QString(int portNumber)>;

// A serial port as the system lists it.
struct ListedPort {
    QString device {}; // system location, e.g. /dev/ttyUSB0, or COM3 on Windows
    bool usb = false; // has a USB vendor id
    QString description {}; // the adapter's own name ("USB-SERIAL CH340"); empty where unknown
    QString manufacturer {};
    std::optional<quint16> vendorId {};
    std::optional<quint16> productId {};
    QString alias {}; // a name that survives replugging (/dev/serial/by-id/...); empty where none
};

// A pinned number: ports/COM<n> in the settings folder.
struct PinnedPort {
    int number = 0;
    QString link {}; // the pin itself, for showing
    QString device {}; // what it leads to; empty when that is not there (adapter unplugged)
};

// One port with the number that reaches it, as the port menu and
// `velmora-cli ports` show it.
struct PortEntry {
    int number = 0; // the port number that opens it; 0: none does (its place is pinned to another device)
    QString device {}; // what a start opens; empty for a pin whose device is missing
    QString pin {}; // the pin that gives the number; empty for a listed port
    bool listed = false; // the system lists it (else only a pin or a given name knows it)
    bool usb = false;
    QString description {};
    QString manufacturer {};
    std::optional<quint16> vendorId {};
    std::optional<quint16> productId {};
    QString alias {};

    // A number that reaches a device that is not a USB adapter without the
    // user having pinned it there: a board's own COM port, where a CH340
    // is more likely meant.
    bool builtInByPosition() const { return listed && !device.isEmpty() && pin.isEmpty() && !usb; }
};

// The present ports, each with its number: pins first, by number, then the
// listed ports in their numbering order.
using PortLister = std::function<QList<PortEntry>()>;

// Windows: port n is "\\.\COMn" (this form also reaches ports above 9), and
// the list is the system's COM ports.
// Linux/macOS: ports/COM<n> in `pinningDirectory` if it exists (a symlink to
// any serial device, resolved; it stays n's even while its device is missing),
// else the n-th port of QSerialPortInfo::availablePorts(), USB adapters
// (vendor id present; CH340 = 1A86) first, then the others, each group in
// natural name order.
PortResolver defaultPortResolver(std::function<std::filesystem::path()> pinningDirectory);
PortLister defaultPortLister(std::function<std::filesystem::path()> pinningDirectory);

// The resolver that agrees with a list: port n is the entry numbered n.
PortResolver resolverFromList(PortLister list);

// True when a comes before b in natural order: digit runs compare by value,
// so ttyS2 comes before ttyS10.
bool naturalLess(const QString &a, const QString &b);

// The devices of the fallback numbering, port 1 first: USB adapters, then the
// others, each group in natural order of the device name.
QStringList numberListedPorts(QList<ListedPort> ports);

// The numbering of pins and listed ports together: every pin with its number
// (described by the listed port it leads to, where it is listed), then each
// listed port with its place in the fallback numbering, or 0 where a pin
// holds that number.
QList<PortEntry> numberPorts(QList<PinnedPort> pinned, const QList<ListedPort> &listed);

// The pins in `folder`/ports: links (or files) named COM<n>, n without
// leading zeros, as the resolver looks them up.
QList<PinnedPort> readPins(const std::filesystem::path &folder);

// The pins, or why ports/ is there but cannot be read as a folder (a plain
// file, a link that leads nowhere or in a loop, no permission to list it).
// Then any number might be pinned there: neither the list nor a start gives
// out a number, rather than reach a device the user did not pin.
struct PinReading {
    QList<PinnedPort> pins;
    std::error_code unreadable;
};
PinReading readPinFolder(const std::filesystem::path &folder);

// Port n among pins and listed ports, as a start finds it: a pin of that
// number decides (also one whose device is missing, and one that cannot be
// read: a pinned number never falls back to another device). Pins and list
// are read as pinnedOrListedPorts reads them, so both agree on every number.
PortResolver pinnedOrListedResolver(
    std::function<std::filesystem::path()> pinningDirectory, std::function<QList<ListedPort>()> listPorts);
PortLister pinnedOrListedPorts(
    std::function<std::filesystem::path()> pinningDirectory, std::function<QList<ListedPort>()> listPorts);

// The system's serial ports with what it knows of them.
QList<ListedPort> systemPorts();
// What the system says of one port, under the device name the platform uses.
ListedPort listedPort(const QSerialPortInfo &info, QString device);
// A listed port's entry, before it has a number.
PortEntry entryFor(const ListedPort &port);

// Text for a file-system path, and the path for a text (a path's bytes that
// are not UTF-8 show as replacement characters).
QString pathText(const std::filesystem::path &path);
std::filesystem::path pathFromText(const QString &text);

} // namespace velmora
