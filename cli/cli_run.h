#pragma once

// velmora-cli's commands on the controller engine: the same operations,
// frames and pauses as the window, with the command line as front end.

#include "cli/cli_options.h"
#include "link/port_resolver.h"

namespace velmora::cli {

enum ExitStatus : int {
    kSuccess = 0,
    kBadInput = 1, // command line, file or command texts; nothing was sent
    kPortFailed = 2, // the port did not open
    kLineFailed = 3, // the line failed during an operation
    kInterrupted = 130,
};

// Runs the command; a QCoreApplication must exist. `resolver` finds port n
// for --port and for a file's port number (the platform's numbering unless
// a test gives its own).
int runCommand(const CliOptions &options, const PortResolver &resolver = defaultPortResolver());

// The whole program: parses the arguments (after the program name), reports
// errors on stderr and returns the exit status.
int runCli(const QStringList &arguments);

} // namespace velmora::cli
