#pragma once

// One table of commands as installers type them, for every front end of the
// command notation: the core's reading and checksums, the window's command
// helper and the command line. A row either becomes the hex text `hex`, or
// is refused with `problem` as its first fault, standing at `position`.

#include "model/command_notation.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace velmora::test {

struct NotationCase {
    const char *name; // names the row in test output
    std::u16string input; // as typed
    InputNotation notation = InputNotation::Mixed;
    std::optional<ChecksumRequest> checksum;
    const char *hex = nullptr; // the accepted command; nullptr when refused
    NotationProblem problem = NotationProblem::NotAscii; // the first fault of a refused row
    std::size_t position = 0; // where it stands (UTF-16 index)
};

std::span<const NotationCase> notationCases();

// A row shows as its name in test output.
inline void PrintTo(const NotationCase &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace velmora::test
