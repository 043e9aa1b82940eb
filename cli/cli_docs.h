#pragma once

// velmora-cli's manual page and bash completion, made from the same rows
// as its help (cli_table.h, cli_help.h). The build writes them into files
// that are installed beside the program.

#include <QString>

namespace velmora::cli {

// The page velmora-cli(1) in man(7) markup, UTF-8.
QString manualPage(const QString &version);

// A manual page written by hand (velmora(1), velmora-sim(1)) as the build
// installs it: @VERSION@ replaced and every text line's break points
// marked as in velmora-cli(1), so that troff breaks Chinese lines between
// words and never inside one.
QString manualText(const QString &page, const QString &version);

// One roff text line with "\:" where a line may break that is not a space
// (troff breaks only at spaces by itself): lineBreaks() of the text it
// prints, escapes read as the characters they print.
QString markBreaks(const QString &line);

// A bash completion script for velmora-cli: commands, each command's
// options, the values of the options that have a list, configuration
// files and serial devices.
QString bashCompletion();

} // namespace velmora::cli
