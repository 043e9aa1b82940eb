#pragma once

// Which adapter a device is, beyond the name the system gave it this time:
// a pulled-out adapter's /dev/ttyUSB0 or a closed pseudo-terminal's
// /dev/pts/3 is handed to whatever comes next, so a name that is there
// again says nothing of the adapter behind it. Read when a port opens, and
// compared when a device is there again under the same port number.

#include <QString>

#include <functional>
#include <optional>

class QSerialPortInfo;

namespace velmora {

struct AdapterIdentity {
    QString serialNumber {}; // the USB serial number the adapter reports; empty where it has none
    // The name the system keeps for the adapter whichever socket it is in
    // (Linux: /dev/serial/by-id/…); empty where there is none.
    QString stableName {};
    // The name of the USB socket it is in (Linux: /dev/serial/by-path/…):
    // what tells apart two adapters of one model without serial numbers.
    QString socketName {};
    std::optional<quint16> vendorId {};
    std::optional<quint16> productId {};

    // Whether anything identifies the adapter: a pseudo-terminal, a
    // computer's own port and a device the system says nothing of have
    // no identity.
    bool known() const { return !serialNumber.isEmpty() || !stableName.isEmpty(); }

    bool operator==(const AdapterIdentity &) const = default;
};

// Whether `now` is the adapter that `opened` was. Never for a side without
// identity: a reused name proves nothing. With serial numbers they decide
// (the adapter may be in another socket); without, the stable name and the
// socket must both be the same, as two adapters of one model share the
// stable name.
bool sameAdapter(const AdapterIdentity &opened, const AdapterIdentity &now);

// The identity of the device a name leads to; empty where the system tells
// none. Tests give their own.
using IdentityReader = std::function<AdapterIdentity(const QString &device)>;
AdapterIdentity systemAdapterIdentity(const QString &device);

// What the system's port list tells of an adapter: its serial number and
// USB ids, added to `identity` (both systems' readers take them alike).
void addListedIdentity(AdapterIdentity &identity, const QSerialPortInfo &info);

// Whether two names lead to the same device node (a link and its target, a
// port pin and the device it pins, COM3 and \\.\COM3). Names that lead
// nowhere are the same only when they are the same text; an empty name
// leads to no device.
bool sameDeviceNode(const QString &a, const QString &b);

} // namespace velmora
