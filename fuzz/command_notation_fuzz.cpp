// Fuzzes the reading of commands in notation, the checksums and the writing
// back, against properties stated apart from the code:
// - every fault lies inside the input (or just past its end), in input
//   order, and a read that has none gives at most 20 bytes;
// - bytes read without a fault come back from each of their written forms
//   (hex text, mixed notation with escapes, ASCII reading with names);
// - plain printable ASCII without "\" or "<" reads as itself;
// - an appended checksum is the checksum of the range asked for;
// - any bytes at all, written in mixed notation, read back unchanged.
// The first two bytes choose the notation and the checksum; the rest is the
// input, two bytes per UTF-16 unit, and also the bytes to write back.

#include "model/checksum.h"
#include "model/command_notation.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace velmora;

void require(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

std::u16string widened(const std::string &ascii)
{
    return { ascii.begin(), ascii.end() };
}

void checkWrittenForms(const std::vector<std::uint8_t> &bytes)
{
    const CommandBuild hex = buildCommand(widened(formatHexText(bytes)), InputNotation::Hex);
    require(bytes.size() > kMaxCommandBytes || (hex.ok() && hex.bytes == bytes), "hex text reads back");
    for (ControlStyle style : { ControlStyle::Escaped, ControlStyle::Named }) {
        const CommandBuild mixed = buildCommand(widened(formatNotation(bytes, style)), InputNotation::Mixed);
        require(mixed.bytes == bytes, "mixed notation reads back");
        require(bytes.size() > kMaxCommandBytes || mixed.ok(), "mixed notation reads back without a fault");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const InputNotation notation = data[0] & 1 ? InputNotation::Hex : InputNotation::Mixed;
    std::optional<ChecksumRequest> checksum;
    if (data[0] & 2) {
        checksum = ChecksumRequest { kChecksumKinds[(data[0] >> 2) % kChecksumKinds.size()],
            std::size_t(data[1] & 0x0F), std::size_t(data[1] >> 4) };
    }
    std::u16string input;
    for (std::size_t i = 2; i + 1 < size; i += 2)
        input.push_back(char16_t(data[i] | (data[i + 1] << 8)));

    const CommandBuild build = buildCommand(input, notation, checksum);
    std::size_t last = 0;
    for (const NotationError &error : build.errors) {
        require(error.position <= input.size() && error.length <= input.size() - error.position,
            "a fault lies inside the input");
        require(error.position >= last || error.problem == NotationProblem::TooLong, "faults in input order");
        last = error.position;
    }
    require(build.checksumAt <= build.bytes.size(), "checksum after the input's bytes");
    if (build.ok()) {
        require(build.bytes.size() <= kMaxCommandBytes, "at most 20 bytes");
        const std::vector<std::uint8_t> typed(build.inputBytes().begin(), build.inputBytes().end());
        checkWrittenForms(typed);
        if (checksum) {
            const auto range = build.inputBytes().subspan(
                build.checksumFirst - 1, build.checksumLast - build.checksumFirst + 1);
            const std::vector<std::uint8_t> sum = computeChecksum(checksum->kind, range);
            require(
                std::vector<std::uint8_t>(build.checksumBytes().begin(), build.checksumBytes().end()) == sum,
                "the appended checksum is the range's");
        } else {
            require(build.checksumBytes().empty(), "nothing appended unasked");
        }
    }

    bool plain = notation == InputNotation::Mixed && !checksum;
    for (char16_t c : input)
        plain = plain && c >= 0x20 && c <= 0x7E && c != u'\\' && c != u'<';
    if (plain) {
        require(build.ok() == (input.size() <= kMaxCommandBytes), "plain ASCII is refused only for length");
        require(build.bytes == std::vector<std::uint8_t>(input.begin(), input.end()),
            "plain ASCII reads as itself");
    }

    checkWrittenForms(std::vector<std::uint8_t>(data + 2, data + size));
    return 0;
}
