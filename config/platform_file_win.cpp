#include "config/platform_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>

namespace velmora {

namespace {

// Opened without sharing the right to delete, so no other program (and no
// other copy of ours cleaning up) can remove or rename the file while it is
// open.
int openFile(const std::filesystem::path &file, int flags, int &error)
{
    int fd = -1;
    error
        = ::_wsopen_s(&fd, file.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return error == 0 ? fd : -1;
}

} // namespace

std::FILE *createTemporaryFile(const std::filesystem::path &file, std::error_code &error)
{
    int failure = 0;
    const int fd = openFile(file, _O_WRONLY | _O_CREAT | _O_EXCL, failure);
    if (fd < 0) {
        error.assign(failure, std::generic_category());
        return nullptr;
    }
    std::FILE *stream = ::_fdopen(fd, "wb");
    if (!stream) {
        error.assign(errno, std::generic_category());
        ::_close(fd);
        ::_wremove(file.c_str());
    }
    return stream;
}

bool renameTemporaryFile(
    std::FILE *stream, const std::filesystem::path &temporary, const std::filesystem::path &target)
{
    // An open file cannot be renamed here; a cleaner that takes it in the
    // moment between makes this save fail, leaving the old file.
    std::fclose(stream);
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return !error;
}

void discardTemporaryFile(std::FILE *stream, const std::filesystem::path &temporary)
{
    std::fclose(stream);
    ::_wremove(temporary.c_str());
}

bool removeUnusedTemporaryFile(const std::filesystem::path &file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
        return false;
    // Fails for a file that a running save holds open.
    return ::_wremove(file.c_str()) == 0;
}

std::uintmax_t hardLinkCount(const std::filesystem::path &file)
{
    // The C library's stat reports one link for every file here.
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION information {};
    const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
    ::CloseHandle(handle);
    return known ? information.nNumberOfLinks : 0;
}

std::FILE *openForOverwrite(const std::filesystem::path &file)
{
    int failure = 0;
    const int fd = openFile(file, _O_WRONLY, failure);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = ::_fdopen(fd, "wb");
    if (!stream)
        ::_close(fd);
    return stream;
}

bool syncFileToDisk(std::FILE *file)
{
    return std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
}

bool truncateAndSyncFile(std::FILE *file, std::uintmax_t size)
{
    return std::fflush(file) == 0 && ::_chsize_s(::_fileno(file), static_cast<__int64>(size)) == 0
        && ::_commit(::_fileno(file)) == 0;
}

void syncFolderToDisk(const std::filesystem::path &)
{
    // The rename is made durable by the file system's own journal here.
}

std::uint64_t currentProcessId()
{
    return ::GetCurrentProcessId();
}

bool publishNewFile(
    const std::filesystem::path &temporary, const std::filesystem::path &target, std::error_code &error)
{
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
    const bool published = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!published) {
        const DWORD code = ::GetLastError();
        error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
            ? std::make_error_code(std::errc::file_exists)
            : std::error_code(int(code), std::system_category());
        ::DeleteFileW(temporary.c_str());
    }
    return published;
}

AppendHandle openForAppend(const std::filesystem::path &file, std::error_code &error)
{
    // Append data only, no right to write elsewhere: the system then puts
    // every write at the end in one piece, as O_APPEND does.
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = std::error_code(int(::GetLastError()), std::system_category());
        return kNoAppendHandle;
    }
    return reinterpret_cast<AppendHandle>(handle);
}

bool appendBytes(AppendHandle handle, std::string_view bytes, std::error_code &error)
{
    while (!bytes.empty()) {
        const DWORD size = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(reinterpret_cast<HANDLE>(handle), bytes.data(), size, &written, nullptr)) {
            error = std::error_code(int(::GetLastError()), std::system_category());
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void closeAppendHandle(AppendHandle handle)
{
    if (handle != kNoAppendHandle)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace velmora
