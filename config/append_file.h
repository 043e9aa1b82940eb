#pragma once

// A file that only grows: the operation record and the line log. Every
// append is one write at the file's end, so that lines appended by several
// processes (or threads) at once each land whole and none is lost; one that
// cannot land whole (a full disk) is taken back. A new or empty file starts
// with a given head (a byte-order mark, a header line), which appears
// exactly once, whoever creates the file. Only regular files are opened,
// and none is waited on (see openRegularFile).

#include "config/file_replace.h"
#include "config/platform_file.h"
#include "model/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Opens the file for appending, first creating it with `head` when
    // there is none. The folder must exist. NotAFile for a FIFO, a folder
    // or a device.
    Result<void, FileError> open(const std::filesystem::path &file, std::string_view head);
    bool isOpen() const { return m_handle != kNoAppendHandle; }
    // One write at the end of the file, after the head when it is empty.
    Result<void, FileError> append(std::string_view bytes);
    void close();

private:
    AppendHandle m_handle = kNoAppendHandle;
    std::string m_head;
};

// Opens, appends one piece and closes.
Result<void, FileError> appendToFile(
    const std::filesystem::path &file, std::string_view head, std::string_view bytes);

} // namespace velmora
