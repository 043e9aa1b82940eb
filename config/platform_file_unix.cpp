#include "config/platform_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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

// Opens without waiting (O_NONBLOCK: a FIFO without a partner would block
// the open, or fail it with ENXIO for writing) and keeps only a regular
// file, which then gets ordinary blocking writes back.
int openRegular(const std::filesystem::path &file, int flags, std::error_code &error, bool &notAFile)
{
    notAFile = false;
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        struct stat named { };
        notAFile = ::stat(file.c_str(), &named) == 0 && !S_ISREG(named.st_mode);
        return -1;
    }
    struct stat opened { };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        notAFile = true;
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        error.assign(errno, std::generic_category());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Exclusive among our own appenders, so that none appends between another's
// look at the end and its take-back. A lock that another program keeps for
// long is given up on after a while: the take-back still checks the end.
bool lockForAppend(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false; // a file system without locks
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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

std::FILE *openRegularFile(
    const std::filesystem::path &file, FileAccess access, std::error_code &error, bool &notAFile)
{
    const bool read = access == FileAccess::Read;
    const int fd = openRegular(file, read ? O_RDONLY : O_WRONLY, error, notAFile);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = ::fdopen(fd, read ? "rb" : "wb");
    if (!stream) {
        error.assign(errno, std::generic_category());
        ::close(fd);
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
    if (size == 0)
        return true;
    // Returns the error itself rather than setting errno.
    const int failed = ::posix_fallocate(::fileno(file), 0, static_cast<off_t>(size));
    if (failed != 0)
        error.assign(failed, std::generic_category());
    return failed == 0;
}

bool heldBySave(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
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

AppendHandle openForAppend(const std::filesystem::path &file, std::error_code &error, bool &notAFile)
{
    const int fd = openRegular(file, O_WRONLY | O_APPEND, error, notAFile);
    return fd < 0 ? kNoAppendHandle : AppendHandle(fd);
}

bool appendBytes(AppendHandle handle, std::string_view head, std::string_view bytes, std::error_code &error)
{
    const int fd = int(handle);
    const bool locked = lockForAppend(fd);
    struct stat before { };
    std::string withHead;
    if (!head.empty() && ::fstat(fd, &before) == 0 && before.st_size == 0) {
        withHead.reserve(head.size() + bytes.size());
        withHead.append(head).append(bytes);
        bytes = withHead;
    }
    // O_APPEND puts each write at the end as one piece; a regular file takes
    // a line in one write, so the loop only goes on after an interruption.
    // The offset after each write is the end of what it wrote.
    off_t start = -1;
    off_t end = -1;
    bool whole = true;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error.assign(errno, std::generic_category());
            whole = false;
            break;
        }
        if (written == 0) {
            error = std::make_error_code(std::errc::no_space_on_device);
            whole = false;
            break;
        }
        end = ::lseek(fd, 0, SEEK_CUR);
        if (start < 0)
            start = end - off_t(written);
        bytes.remove_prefix(std::size_t(written));
    }
    // A piece of a line would glue the next line onto it. Cut only where
    // nothing was appended after it, so that no one else's line goes.
    struct stat after { };
    if (!whole && start >= 0 && ::fstat(fd, &after) == 0 && after.st_size == end) {
        // Where even this fails the piece stays; the caller reports the line
        // as not written either way.
        [[maybe_unused]] const int cut = ::ftruncate(fd, start);
    }
    if (locked)
        ::flock(fd, LOCK_UN);
    return whole;
}

void closeAppendHandle(AppendHandle handle)
{
    if (handle != kNoAppendHandle)
        ::close(int(handle));
}

} // namespace velmora
