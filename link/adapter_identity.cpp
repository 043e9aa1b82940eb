/*
 * Decides whether a device seen again is the adapter opened before, and fills an identity from the
 * system's port list entry. sameAdapter compares what addListedIdentity and the system's reader
 * put together.
 */
#include "link/adapter_identity.h"

#include <QSerialPortInfo>

namespace velmora {

bool sameAdapter(const AdapterIdentity &opened, const AdapterIdentity &now)
{
    if (!opened.known() || !now.known())
        return false;
    // USB ids rule a match out only when both sides have them and they differ; a missing id proves
    // nothing.
    const auto differ
        = [](const std::optional<quint16> &a, const std::optional<quint16> &b) { return a && b && *a != *b; };
    if (differ(opened.vendorId, now.vendorId) || differ(opened.productId, now.productId))
        return false;
    if (!opened.serialNumber.isEmpty() || !now.serialNumber.isEmpty())
        return opened.serialNumber == now.serialNumber;
    return opened.stableName == now.stableName && opened.socketName == now.socketName;
}

void addListedIdentity(AdapterIdentity &identity, const QSerialPortInfo &info)
{
    identity.serialNumber = info.serialNumber();
    if (info.hasVendorIdentifier())
        identity.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        identity.productId = info.productIdentifier();
}

} // namespace velmora
