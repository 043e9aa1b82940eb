#pragma once

#include <QString>

namespace velmora::cli {

// A text of the command table (cli_table.h), which holds them as UTF-8.
inline QString tableText(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace velmora::cli
