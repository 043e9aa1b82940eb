#pragma once

// The command line of velmora-cli: which operation, which port, and the
// values the operation needs. Parsing only; nothing is opened here.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora::cli {

enum class Command { Write, Erase, Interval, Rates, Listen, Help, Version };

struct CliOptions {
    Command command = Command::Help;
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
};

// The arguments after the program name.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

QString usageText();

// The port rates a controller port can be given, in item order.
const std::array<int, 4> &portRateItems();

} // namespace velmora::cli
