#pragma once

// velmora-cli's manual page and bash completion, made from the same rows
// as its help (cli_table.h, cli_help.h). The build writes them into files
// that are installed beside the program.

#include <QString>

namespace velmora::cli {

// The page velmora-cli(1) in man(7) markup, UTF-8.
QString manualPage(const QString &version);

// A bash completion script for velmora-cli: commands, each command's
// options, the values of the options that have a list, configuration
// files and serial devices.
QString bashCompletion();

} // namespace velmora::cli
