#pragma once

// One operation on several ports at once, for a bench of controllers: each
// port has its own session in a thread of its own, so that every port gets
// exactly the frames and pauses of a single operation, whatever the others
// do. Progress goes to stderr, one line per port redrawn in place on a
// terminal, else one line per step with the port in front; the replies go
// to stdout with the port in front; a summary names each port's result.

#include <vector>

namespace velmora::cli {

class Console;
struct CliContext;
struct Job;
struct PortChoice;

// Runs the job on every port and returns the worst exit status (0 only
// when every port succeeded). Ctrl+C stops every port as it stops one.
int runOnPorts(
    const Job &job, const std::vector<PortChoice> &ports, Console &console, const CliContext &context);

} // namespace velmora::cli
