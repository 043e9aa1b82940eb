#pragma once

// velmora-cli's commands on the controller engine: the same session,
// operations, frames and pauses as the window, with the command line as
// front end.

#include "cli/cli_options.h"
#include "link/port_resolver.h"

#include <QString>

#include <functional>

namespace velmora {
class ControllerSession;
}

namespace velmora::cli {

class Console;

enum ExitStatus : int {
    kSuccess = 0,
    kBadInput = 1, // command line, file or command texts; nothing was sent
    kPortFailed = 2, // the port did not open
    kLineFailed = 3, // the line failed during an operation
    kInterrupted = 130,
};

// What the commands run against; the defaults are the real ones. Tests
// record the output and let the pauses pass without waiting.
struct CliContext {
    Console *console = nullptr; // null: standard output and error
    PortResolver resolver {}; // null: the platform's port numbering
    // The present ports with their numbers; null: the platform's numbering
    // (with `resolver` given: none known).
    PortLister portList {};
    std::function<void(int ms)>
        pause {}; // null: real time, with events; with several ports, called from each port's thread
    // Called with each controller session once it is made, to follow what
    // goes over the line; with several ports, from each port's thread.
    std::function<void(ControllerSession &session)> watch {};
    // Where the record goes by default; empty: the settings folder beside
    // the program (or the user's, as for the window).
    QString settingsFolder {};
    // Called by the commands that change a file after they read it and
    // before they change it: tests change the file there, as another
    // program may meanwhile.
    std::function<void()> betweenReadAndWrite {};
};

// Runs the command; a QCoreApplication must exist.
int runCommand(const CliOptions &options, const CliContext &context = {});

// The whole program: parses the arguments (after the program name), reports
// errors on the error stream and returns the exit status.
int runCli(const QStringList &arguments, const CliContext &context = {});

} // namespace velmora::cli
