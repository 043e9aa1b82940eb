#pragma once

// How frames leave: every frame text goes through sendHexFrame, which turns
// it into bytes, hands them to the line and then pauses one millisecond per
// character while events go on being handled. The line and the pause are
// given, so that the window, the command line and the tests each choose
// their own: the window and the command line take the serial link and
// pauseWithEvents, a test records both without waiting.

#include "link/serial_link.h"
#include "model/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

struct Transmission {
    // Hands the bytes to the line and says whether they were written.
    std::function<Result<void, LineFault>(const std::vector<std::uint8_t> &bytes)> sendBytes;
    // Waits the given milliseconds while events are handled.
    std::function<void(int ms)> pause;
};

// Dispatches events until more than `ms` milliseconds have passed; returns
// at once, without dispatching, for 0 or less. Waits for events rather than
// spinning.
void pauseWithEvents(int ms);

// The serial link's send and pauseWithEvents. The link must outlive it.
Transmission linkTransmission(SerialLink &link);

struct SentFrame {
    std::vector<std::uint8_t> bytes; // what was handed to the line
    std::optional<LineFault> fault; // why the line did not take them

    // The line took them (and the pause followed).
    bool sent() const { return !fault; }
};

// Sends hexTextToBytes(frameText) and, when the line took the bytes, pauses
// frameText.size() milliseconds. A closed link or failed write: no pause,
// no retry.
SentFrame sendHexFrame(const Transmission &transmission, std::string_view frameText);

} // namespace velmora
