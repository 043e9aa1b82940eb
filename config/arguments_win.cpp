#include "config/arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace velmora {

// The system's own UTF-16 command line; argv is in the ANSI code page and
// may have lost characters.
QStringList commandLineArguments(int, char *[])
{
    QStringList arguments;
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(words[i]));
    LocalFree(words);
    return arguments;
}

} // namespace velmora
