#include "config/platform_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file: a cleaner may have removed
// it between its creation and our lock.
bool stillNamed(int fd, const std::filesystem::path &file)
{
    struct stat opened { };
    struct stat named { };
    return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 && sameFile(opened, named);
}

} // namespace

std::FILE *createTemporaryFile(const std::filesystem::path &file, std::error_code &error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    // The lock marks the file as in use until it is closed. A file system
    // without locks still saves; its leftovers are then never cleaned.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        error = std::make_error_code(std::errc::file_exists);
        return nullptr;
    }
    if (!stillNamed(fd, file)) {
        ::close(fd);
        error = std::make_error_code(std::errc::file_exists);
        return nullptr;
    }
    std::FILE *stream = ::fdopen(fd, "wb");
    if (!stream) {
        error.assign(errno, std::generic_category());
        ::unlink(file.c_str());
        ::close(fd);
    }
    return stream;
}

bool renameTemporaryFile(
    std::FILE *stream, const std::filesystem::path &temporary, const std::filesystem::path &target)
{
    // Renamed while still open and locked, so that no cleaner takes it
    // between the close and the rename.
    const bool renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
    std::fclose(stream);
    return renamed;
}

void discardTemporaryFile(std::FILE *stream, const std::filesystem::path &temporary)
{
    ::unlink(temporary.c_str());
    std::fclose(stream);
}

bool removeUnusedTemporaryFile(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened { };
    bool removed = false;
    // A save that still runs holds the lock; only a file whose writer is
    // gone can be locked.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && stillNamed(fd, file))
        removed = ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

std::uintmax_t hardLinkCount(const std::filesystem::path &file)
{
    struct stat status { };
    return ::stat(file.c_str(), &status) == 0 ? static_cast<std::uintmax_t>(status.st_nlink) : 0;
}

std::FILE *openForOverwrite(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = ::fdopen(fd, "wb");
    if (!stream)
        ::close(fd);
    return stream;
}

bool syncFileToDisk(std::FILE *file)
{
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool truncateAndSyncFile(std::FILE *file, std::uintmax_t size)
{
    return std::fflush(file) == 0 && ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0
        && ::fsync(::fileno(file)) == 0;
}

void syncFolderToDisk(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::uint64_t currentProcessId()
{
    return std::uint64_t(::getpid());
}

bool publishNewFile(
    const std::filesystem::path &temporary, const std::filesystem::path &target, std::error_code &error)
{
    // A second name for the finished file: link() refuses a taken name, so
    // no one ever sees the target partly written.
    const bool published = ::link(temporary.c_str(), target.c_str()) == 0;
    if (!published)
        error.assign(errno, std::generic_category());
    ::unlink(temporary.c_str());
    return published;
}

AppendHandle openForAppend(const std::filesystem::path &file, std::error_code &error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        error.assign(errno, std::generic_category());
    return fd < 0 ? kNoAppendHandle : AppendHandle(fd);
}

bool appendBytes(AppendHandle handle, std::string_view bytes, std::error_code &error)
{
    // O_APPEND puts each write at the end as one piece; a regular file takes
    // a line in one write, so the loop only goes on after an interruption.
    while (!bytes.empty()) {
        const ssize_t written = ::write(int(handle), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error.assign(errno, std::generic_category());
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

void closeAppendHandle(AppendHandle handle)
{
    if (handle != kNoAppendHandle)
        ::close(int(handle));
}

} // namespace velmora
