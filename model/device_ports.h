#pragma once

// The controller's four device ports, and the rates each can be set to.
// A value for each port travels as DevicePorts<T>, by name: the window's
// rate lists, the rate setting's items and the simulator's table.

#include <array>

namespace velmora {

enum class DevicePort { Sequencer, Projector, Player, Amplifier };

// The four in the order the rate setting sends its frames, which is also
// the order of the window's rate lists.
inline constexpr std::array kDevicePorts { DevicePort::Sequencer, DevicePort::Projector, DevicePort::Player,
    DevicePort::Amplifier };

// One value for each device port: by its member, or looked up by the port.
// Walk kDevicePorts to visit them in order.
template <typename T> struct DevicePorts {
    T sequencer {};
    T projector {};
    T player {};
    T amplifier {};

    constexpr T &operator[](DevicePort port) { return member(*this, port); }
    constexpr const T &operator[](DevicePort port) const { return member(*this, port); }

    bool operator==(const DevicePorts &) const = default;

private:
    template <typename Self> static constexpr auto &member(Self &self, DevicePort port)
    {
        switch (port) {
        case DevicePort::Sequencer: return self.sequencer;
        case DevicePort::Projector: return self.projector;
        case DevicePort::Player: return self.player;
        case DevicePort::Amplifier: return self.amplifier;
        }
        return self.sequencer; // not reached: the switch names every port
    }
};

// The rates a device port can be set to, in the order of the window's rate
// lists: a rate travels as its index here (0..3).
inline constexpr std::array<const char *, 4> kPortRateNames { "9600", "19200", "38400", "115200" };

} // namespace velmora
