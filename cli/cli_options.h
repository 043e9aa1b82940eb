#pragma once

// The command line of velmora-cli: which operation, which port, and the
// values the operation needs. Parsing only; nothing is opened here. The
// commands and options are the rows of cli_table.h.

#include "cli/cli_table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora::cli {

struct CliOptions {
    Command command = Command::Help;
    std::optional<Command> helpTopic; // help: the command asked about; none: the overview
    QString file; // write: the configuration file
    std::optional<int> port; // --port N
    QString device; // --device PATH
    std::optional<int> rate; // --rate R
    int binding = 0; // write: --binding, index into the binding list
    QString interval; // interval: "00" to "FE"
    std::array<int, 4> rates { -1, -1, -1, -1 }; // rates: item indexes of the four ports
    std::optional<int> seconds; // listen: --seconds S
};

struct ParsedCommandLine {
    CliOptions options;
    QString error; // empty when the command line is valid
    QString hint; // with an error: where the usage is explained
};

// The arguments after the program name.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

} // namespace velmora::cli
