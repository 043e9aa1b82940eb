#pragma once

// A file that only grows: the operation record and the line log. Every
// append is one write at the file's end, so that lines appended by several
// processes (or threads) at once each land whole and none is lost. A new
// file starts with a given head (a byte-order mark, a header line), which
// appears exactly once, whoever creates the file.

#include "config/file_replace.h"
#include "config/platform_file.h"
#include "model/result.h"

#include <filesystem>
#include <string_view>

namespace velmora {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Opens the file for appending, first creating it with `head` when
    // there is none. The folder must exist.
    Result<void, FileError> open(const std::filesystem::path &file, std::string_view head);
    bool isOpen() const { return m_handle != kNoAppendHandle; }
    // One write at the end of the file.
    Result<void, FileError> append(std::string_view bytes);
    void close();

private:
    AppendHandle m_handle = kNoAppendHandle;
};

// Opens, appends one piece and closes.
Result<void, FileError> appendToFile(
    const std::filesystem::path &file, std::string_view head, std::string_view bytes);

} // namespace velmora
