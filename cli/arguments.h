#pragma once

// The command line as the program was given it, after the program name.
// On Linux an argument is bytes: one that is not UTF-8 (a file named in
// GBK) keeps every byte, through stand-ins that fsPath turns back.

#include <QStringList>

namespace velmora::cli {

QStringList commandLineArguments(int argc, char *argv[]);

} // namespace velmora::cli
