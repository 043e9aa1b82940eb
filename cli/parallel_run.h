#pragma once

// The one runner of velmora-cli's work on the line, for one port or a
// bench of controllers. One port runs on the main thread and shows its
// progress as a bar redrawn in place on a terminal, else a line per frame;
// the replies and the closing message go to stdout. Several ports each
// have their own session in a thread of their own, so that every port
// gets exactly the frames and pauses of a single operation, whatever the
// others do: progress goes to stderr, one line per port redrawn in place
// on a terminal, else one line per step with the port in front; the
// replies go to stdout with the port in front; a summary names each
// port's result.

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
