#pragma once

#include <QStringList>

namespace velmora {

// The command line, read before Qt sees any of it.
struct ProgramCommandLine {
    bool help = false;
    bool version = false;
    QString unknownOption; // the first option that is neither this program's nor Qt's
    QStringList qtOptions; // Qt's own (-platform NAME, -style=NAME, -reverse, ...), for Qt alone
    QStringList files; // the rest, and everything after --
};

// Splits the arguments (without the program name): --help/-h and
// --version/-V anywhere before --; Qt's options with their values; after
// -- every argument is a file name, whatever it starts with.
ProgramCommandLine readCommandLine(const QStringList &arguments);

// The program: makes the user-interface thread, creates the main window,
// runs the event loop until the window is gone, and returns 0. --help and
// --version print and return 0 without a window (and without a display);
// any other option is refused on stderr with 1 before Qt starts.
int runApplication(int argc, char *argv[]);

} // namespace velmora
