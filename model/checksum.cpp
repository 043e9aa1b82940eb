/*
 * Computes the checksums a command may end with, and maps each kind to its name and back.
 * checksumName indexes kChecksumNames by the kind's value, which the compile-time check below
 * keeps in step with kChecksumKinds. The CRC folds in each byte with one lookup in a table built
 * at compile time.
 */
#include "model/checksum.h"

namespace velmora {

namespace {

// checksumName() finds a kind's name at the kind's value.
constexpr bool kindsInValueOrder()
{
    for (std::size_t i = 0; i < kChecksumKinds.size(); ++i) {
        if (kChecksumKinds[i] != ChecksumKind(i))
            return false;
    }
    return true;
}
// Fails the build if kChecksumKinds is reordered or skips a value, because checksumName would then
// return the wrong name.
static_assert(kindsInValueOrder());

// One table lookup per byte instead of eight shifts.
constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table {};
    // Entry i is byte i run through eight reflected shifts with polynomial A001.
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();

std::uint8_t sum8(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    // Only the low byte is kept: 0x80 + 0x90 = 0x110 gives 0x10.
    return static_cast<std::uint8_t>(sum);
}

} // namespace

std::string_view checksumName(ChecksumKind kind)
{
    return kChecksumNames[static_cast<std::size_t>(kind)];
}

std::optional<ChecksumKind> checksumByName(std::string_view name)
{
    for (ChecksumKind kind : kChecksumKinds) {
        if (checksumName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> computeChecksum(ChecksumKind kind, std::span<const std::uint8_t> bytes)
{
    switch (kind) {
    case ChecksumKind::Sum8: return { sum8(bytes) };
    // A sum of 0x30 gives 0xD0. A sum of 0 gives 0x100, which narrows back to 0, so the bytes and
    // the result still add up to 0 modulo 256.
    case ChecksumKind::Neg8: return { static_cast<std::uint8_t>(0x100u - sum8(bytes)) };
    case ChecksumKind::Xor8: {
        std::uint8_t x = 0;
        for (std::uint8_t b : bytes)
            x ^= b;
        return { x };
    }
    case ChecksumKind::Or8: {
        std::uint8_t o = 0;
        for (std::uint8_t b : bytes)
            o |= b;
        return { o };
    }
    case ChecksumKind::Crc16Modbus: {
        std::uint16_t crc = 0xFFFF;
        for (std::uint8_t b : bytes)
            crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFFu]);
        // Low byte first, as Crc16Modbus is declared.
        return { static_cast<std::uint8_t>(crc & 0xFFu), static_cast<std::uint8_t>(crc >> 8) };
    }
    }
    return {};
}

} // namespace velmora
