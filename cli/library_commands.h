#pragma once

// velmora-cli's library commands: list, show, export, import, apply and
// save, on the device library's engine.

#include "cli/cli_run.h"

namespace velmora::cli {

class Console;

int runLibrary(const CliOptions &options, const CliContext &context, Console &console);

} // namespace velmora::cli
