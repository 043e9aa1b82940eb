#include "config/platform_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <string>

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

std::FILE *openRegularFile(
    const std::filesystem::path &file, FileAccess access, std::error_code &error, bool &notAFile)
{
    // Opens here do not wait on a pipe's partner; a folder or a device is
    // still no file to keep data in.
    std::error_code statusError;
    const auto status = std::filesystem::status(file, statusError);
    notAFile = !statusError && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    if (notAFile)
        return nullptr;
    const bool read = access == FileAccess::Read;
    int failure = 0;
    const int fd = openFile(file, read ? _O_RDONLY : _O_WRONLY, failure);
    if (fd < 0) {
        error.assign(failure, std::generic_category());
        return nullptr;
    }
    std::FILE *stream = ::_fdopen(fd, read ? "rb" : "wb");
    if (!stream) {
        error.assign(errno, std::generic_category());
        ::_close(fd);
    }
    return stream;
}

std::FILE *openForOverwrite(const std::filesystem::path &file)
{
    std::error_code error;
    bool notAFile = false;
    return openRegularFile(file, FileAccess::Overwrite, error, notAFile);
}

bool reserveFileSpace(std::FILE *file, std::uintmax_t size, std::error_code &error)
{
    // Setting the end allocates the space here; only a file that grows
    // needs more.
    const int fd = ::_fileno(file);
    const __int64 current = ::_filelengthi64(fd);
    if (current < 0 || std::uintmax_t(current) >= size)
        return true;
    const int failed = ::_chsize_s(fd, static_cast<__int64>(size));
    if (failed != 0)
        error.assign(failed, std::generic_category());
    return failed == 0;
}

bool heldBySave(const std::filesystem::path &file)
{
    // A running save keeps it open; without sharing, a second open then
    // fails.
    const HANDLE handle = ::CreateFileW(
        file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(handle);
    return false;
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

AppendHandle openForAppend(const std::filesystem::path &file, std::error_code &error, bool &notAFile)
{
    std::error_code statusError;
    const auto status = std::filesystem::status(file, statusError);
    notAFile = !statusError && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    if (notAFile)
        return kNoAppendHandle;
    // Append data only, no right to write elsewhere: the system then puts
    // every write at the end in one piece, as O_APPEND does.
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = std::error_code(int(::GetLastError()), std::system_category());
        return kNoAppendHandle;
    }
    return reinterpret_cast<AppendHandle>(handle);
}

bool appendBytes(AppendHandle handle, std::string_view head, std::string_view bytes, std::error_code &error)
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    LARGE_INTEGER before {};
    const bool known = ::GetFileSizeEx(file, &before) != 0;
    std::string withHead;
    if (!head.empty() && known && before.QuadPart == 0) {
        withHead.reserve(head.size() + bytes.size());
        withHead.append(head).append(bytes);
        bytes = withHead;
    }
    const auto total = bytes.size();
    while (!bytes.empty()) {
        const DWORD size = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), size, &written, nullptr) || written == 0) {
            error = std::error_code(int(::GetLastError()), std::system_category());
            // A piece of a line is cut off again where nothing was appended
            // after it; the append-only handle cannot cut, a second one can.
            LARGE_INTEGER after {};
            const std::uintmax_t done = total - bytes.size();
            if (done > 0 && known && ::GetFileSizeEx(file, &after) != 0
                && std::uintmax_t(after.QuadPart - before.QuadPart) == done) {
                const HANDLE cutter = ::ReOpenFile(
                    file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
                if (cutter != INVALID_HANDLE_VALUE) {
                    FILE_END_OF_FILE_INFO end {};
                    end.EndOfFile = before;
                    ::SetFileInformationByHandle(cutter, FileEndOfFileInfo, &end, sizeof end);
                    ::CloseHandle(cutter);
                }
            }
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
