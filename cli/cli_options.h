#pragma once

// The command line of velmora-cli: which operation, which port, and the
// values the operation needs. Parsing only; nothing is opened here. The
// commands and options are the rows of cli_table.h.

#include "cli/cli_table.h"
#include "model/checksum.h"
#include "model/command_notation.h"
#include "model/device_ports.h"
#include "model/result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::cli {

// A port as given: by its number (--port) or by its device (--device).
struct PortGiven {
    std::optional<int> number; // none: the device
    QString device;

    bool operator==(const PortGiven &) const = default;
};

struct CliOptions {
    Command command = Command::Help;
    std::optional<Command> helpTopic; // help: the command asked about; none: the overview
    QString file; // write, show: the configuration file
    QString text; // hex: the command as a manual prints it; send: the bytes in hex
    // --port N and --device PATH, in the order given; several only for the
    // operations, which then run on every port at once.
    std::vector<PortGiven> ports;
    std::optional<int> rate; // --rate R
    int binding = 0; // write: --binding, index into the binding list
    bool allowEmpty = false; // write: --allow-empty, a table without any command may be written
    QString interval; // interval: "00" to "FE"
    // rates: the item index of each port's rate (kPortRateNames), -1 where none is given
    DevicePorts<int> rates { .sequencer = -1, .projector = -1, .player = -1, .amplifier = -1 };
    std::optional<int> seconds; // listen, send: --seconds S
    QString record; // --record PATH: the record file instead of the settings folder's
    bool noRecord = false; // --no-record
    QString log; // --log PATH: the line log; empty: none
    std::optional<ChecksumKind> checksum; // hex: --checksum
    std::optional<int> from; // hex: --from N
    std::optional<int> to; // hex: --to N
    InputNotation input = InputNotation::Mixed; // hex: --input
    bool tsv = false; // ports: --format tsv
    QStringList operands; // library: the subcommand and its operands
    std::optional<int> group; // library: --group, the index of the DeviceGroup
    bool yes = false; // library: --yes
    QString output; // library: --output
    QString maker; // library: --maker
    QStringList models; // library: --model, each
    QString id; // library: --id
    std::optional<int> dataBits; // library: --data-bits
    std::optional<int> parity; // library: --parity, the index of the Parity
    std::optional<int> stopBitHalves; // library: --stop-bits, in halves (2, 3, 4)
    QString library; // library: --library, a library file or folder instead of the settings folder's
    bool keepBoth = false; // library: --keep-both
    QStringList take; // library: --take, each
    std::optional<int> base; // library save: --base, the revision the file's commands were taken from
};

// Why a command line was refused.
struct UsageError {
    QString message; // what is wrong, naming what the user gave
    QString hint; // where the usage is explained
};

// The arguments after the program name.
Result<CliOptions, UsageError> parseCommandLine(const QStringList &arguments);

} // namespace velmora::cli
