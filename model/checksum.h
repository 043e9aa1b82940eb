#pragma once

// The checksums that AV devices' serial protocols append to a command, over
// a byte range the protocol names. Pure functions, no state.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

enum class ChecksumKind {
    Sum8, // low byte of the sum of the bytes
    Neg8, // two's complement of Sum8: the bytes and it add up to 0
    Xor8, // XOR of the bytes
    Or8, // OR of the bytes
    Crc16Modbus, // CRC-16, polynomial A001 reflected, start FFFF; low byte first
};

inline constexpr std::array kChecksumKinds { ChecksumKind::Sum8, ChecksumKind::Neg8, ChecksumKind::Xor8,
    ChecksumKind::Or8, ChecksumKind::Crc16Modbus };

// The names the command line takes and the helper shows, in the order of
// kChecksumKinds.
inline constexpr std::array<const char *, kChecksumKinds.size()> kChecksumNames { "sum8", "neg8", "xor8",
    "or8", "crc16-modbus" };

// The name of a kind, from kChecksumNames.
std::string_view checksumName(ChecksumKind kind);

// The kind of a name as checksumName gives it (exact, lower case), or none.
std::optional<ChecksumKind> checksumByName(std::string_view name);

// The bytes to append: one for the 8-bit kinds, two for the CRC.
std::vector<std::uint8_t> computeChecksum(ChecksumKind kind, std::span<const std::uint8_t> bytes);

} // namespace velmora
