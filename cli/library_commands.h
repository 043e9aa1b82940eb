#pragma once

// velmora-cli's library commands: list, show, export, import, apply, save,
// check and ids, on the device library's engine.

#include "cli/cli_run.h"

#include <QStringList>

namespace velmora::cli {

class Console;

int runLibrary(const CliOptions &options, const CliContext &context, Console &console);

// The library's subcommand words, for the completion.
QStringList librarySubcommands();

} // namespace velmora::cli
