#include "config/arguments.h"

#include <QCoreApplication>

namespace velmora {

// The system's own UTF-16 command line, which Qt reads; argv is in the
// ANSI code page and may have lost characters.
QStringList commandLineArguments(int, char *[])
{
    return QCoreApplication::arguments().mid(1);
}

} // namespace velmora
