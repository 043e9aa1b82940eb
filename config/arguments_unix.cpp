/*
 * Turns each argument after the program name into text through textOfBytes, one item each.
 */
#include "config/arguments.h"

#include "config/file_locations.h"

namespace velmora {

QStringList commandLineArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(textOfBytes(argv[i]));
    return arguments;
}

} // namespace velmora
