#pragma once

// The command line as the program was given it, after the program name and
// what Qt took of it (call it after the application object is made). On
// Linux an argument is bytes: one that is not UTF-8 (a file named in GBK, a
// stray byte) keeps every byte, through stand-ins that fsPath turns back,
// so that the file named is the file opened.

#include <QStringList>

namespace velmora {

QStringList commandLineArguments(int argc, char *argv[]);

} // namespace velmora
