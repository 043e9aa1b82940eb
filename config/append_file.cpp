#include "config/append_file.h"

namespace velmora {

namespace {

// Creates the file holding `head` unless it exists. The head is written to
// a temporary file first and published under the file's name only where
// that name is free, so a second writer never sees the file without it.
Result<void, FileError> createWithHead(const std::filesystem::path &file, std::string_view head)
{
    std::error_code error;
    if (std::filesystem::exists(file, error))
        return {};
    const std::filesystem::path temporary = temporaryPathFor(file);
    std::FILE *stream = createTemporaryFile(temporary, error);
    if (!stream)
        return writeFailed(error);
    if (!writeAllBytes(stream, head) || std::fflush(stream) != 0) {
        discardTemporaryFile(stream, temporary);
        return writeFailed(std::make_error_code(std::errc::io_error));
    }
    std::fclose(stream);
    if (publishNewFile(temporary, file, error) || error == std::errc::file_exists)
        return {};
    // A file system without a second name for a file (no hard links): a
    // file made exclusively is the next best, empty for a moment.
    error.clear();
    stream = createTemporaryFile(file, error);
    if (!stream)
        return error == std::errc::file_exists ? Result<void, FileError>() : writeFailed(error);
    const bool written = writeAllBytes(stream, head);
    std::fclose(stream);
    return written ? Result<void, FileError>() : writeFailed(std::make_error_code(std::errc::io_error));
}

} // namespace

AppendFile::~AppendFile()
{
    close();
}

Result<void, FileError> AppendFile::open(const std::filesystem::path &file, std::string_view head)
{
    close();
    if (auto created = createWithHead(file, head); !created)
        return created;
    std::error_code error;
    bool notAFile = false;
    m_handle = openForAppend(file, error, notAFile);
    if (notAFile)
        return failure(FileError { FileError::Kind::NotAFile, {} });
    if (m_handle == kNoAppendHandle)
        return writeFailed(error);
    m_head.assign(head);
    return {};
}

Result<void, FileError> AppendFile::append(std::string_view bytes)
{
    if (m_handle == kNoAppendHandle)
        return writeFailed(std::make_error_code(std::errc::bad_file_descriptor));
    std::error_code error;
    if (!appendBytes(m_handle, m_head, bytes, error))
        return writeFailed(error);
    return {};
}

void AppendFile::close()
{
    closeAppendHandle(m_handle);
    m_handle = kNoAppendHandle;
}

Result<void, FileError> appendToFile(
    const std::filesystem::path &file, std::string_view head, std::string_view bytes)
{
    AppendFile appended;
    if (auto opened = appended.open(file, head); !opened)
        return opened;
    return appended.append(bytes);
}

} // namespace velmora
