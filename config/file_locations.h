#pragma once

// Where configuration files live and how the window names them: the product
// title, the file dialog's filter, the program's directory and the
// automatic file in it.

#include "model/result.h"

#include <QString>

#include <filesystem>
#include <string>
#include <system_error>

namespace velmora {

// The product title; the caption is this title followed by the file path.
QString programTitleText();

// The stored filter of the file dialog: description and pattern.
QString configurationFileFilter();

// The folder of the program's executable as the file system names it: on
// Linux its bytes, whatever they are (a folder named in GBK or with a stray
// byte is still found and used), so every file under it is opened by those
// bytes. Fails, and never gives an empty path, when the system does not say.
Result<std::filesystem::path, std::error_code> programFolder();

// The automatic configuration file in a folder.
std::filesystem::path automaticConfigFile(const std::filesystem::path &folder);
// The user's device library in a settings folder, beside the automatic
// file: "设备库.json".
std::filesystem::path deviceLibraryFile(const std::filesystem::path &folder);
// The same as text, for a folder given as text (native separators).
QString automaticConfigPath(const QString &runDirectory);

// A path as the window shows it (bytes that are not UTF-8 show as
// replacement characters), and the path of a text the user gave.
QString displayPath(const std::filesystem::path &path);
std::filesystem::path fsPath(const QString &text);
// The text of a path that fsPath turns back into the same path, whatever
// bytes its names hold.
QString textOfPath(const std::filesystem::path &path);

// The text of a name given as bytes (a command-line argument on Linux):
// UTF-8 as it reads, any other byte as a stand-in character (U+DC00 plus
// the byte, which no valid text holds) that fsPath turns back into that
// byte, so that a file named in GBK or with a stray byte is opened by its
// own name.
QString textOfBytes(const std::string &bytes);

} // namespace velmora
