#pragma once

// The command line as the program was given it, after the program name,
// whole: Qt's options are still in it (it may be called before the
// application object is made, which takes them out of argv only). On
// Linux an argument is bytes: one that is not UTF-8 (a file named in GBK, a
// stray byte) keeps every byte, through stand-ins that fsPath turns back,
// so that the file named is the file opened.

#include <QStringList>

namespace velmora {

QStringList commandLineArguments(int argc, char *argv[]);

} // namespace velmora
