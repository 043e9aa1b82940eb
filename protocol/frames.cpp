/*
 * Builds controller frames as hex text: a fixed leading part, a field made from the argument, and,
 * for all but slot frames, a closing "BD". An out-of-range rate index yields an empty frame.
 */
#include "protocol/frames.h"

#include "model/command_text.h"
#include "model/device_ports.h"

namespace velmora {

std::string makeSlotFrame(int slotNumber, std::string_view commandText)
{
    // Spaces are stripped from the command text, so it goes into the frame as it stands otherwise.
    return "ADBD3D" + toHex2(slotNumber) + stripSpaces(commandText);
}

std::string makeBindingFrame(int portIndex)
{
    return "AD66887788CCDD" + toHex2(portIndex) + "BD";
}

std::string makeIntervalFrame(std::string_view intervalText)
{
    std::string frame = "AD66887788DDCC";
    frame += intervalText;
    frame += "BD";
    return frame;
}

std::string makeBaudFrame(int rateIndex, int portId)
{
    if (rateIndex < 0 || rateIndex >= static_cast<int>(kPortRateNames.size()))
        return {};
    // The first four decimal digits of the rate, read as hex digits.
    std::string frame = "AD66778866";
    // A rate name such as "115200" gives "1152", and "9600" gives "9600".
    frame += std::string_view(kPortRateNames[static_cast<std::size_t>(rateIndex)]).substr(0, 4);
    frame += toHex2(portId);
    frame += "BD";
    return frame;
}

} // namespace velmora
