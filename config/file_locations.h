#pragma once

// Where configuration files live and how the window names them: the product
// title, the file dialog's filter, the program's directory and the
// automatic file in it.

#include <QString>

namespace velmora {

// The product title; the caption is this title followed by the file path.
QString programTitleText();

// The stored filter of the file dialog: description and pattern.
QString configurationFileFilter();

// The directory of the program's executable, without a trailing separator.
QString runDirectory();

// The automatic configuration file in a run directory.
QString automaticConfigPath(const QString &runDirectory);

} // namespace velmora
