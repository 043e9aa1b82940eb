#pragma once

// Runs a check in a child process that must end before a deadline: an open
// that blocks (a FIFO without a partner) hangs the child, not the test. And
// a tiny file system of its own (tmpfs), to fill up.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

// What boundedChild returns for a child that did not end in time (it is
// killed), or that ended otherwise than by _exit.
inline constexpr int kHung = -2;
inline constexpr int kNoOrdinaryUserHere = 99;

// The check's exit code. `ordinaryUser`: as "nobody" where the test runs as
// root, who would pass every permission.
inline int boundedChild(const std::function<int()> &check, bool ordinaryUser = false,
    std::chrono::seconds deadline = std::chrono::seconds(20))
{
    const pid_t child = ::fork();
    if (child < 0)
        return kHung;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (ordinaryUser && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kNoOrdinaryUserHere);
        ::_exit(check());
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return kHung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kHung;
}

// A tmpfs of `kilobytes` mounted on a fresh folder; mounted() is false where
// the test may not mount (not root), and the test should skip.
class TinyFileSystem {
public:
    explicit TinyFileSystem(int kilobytes)
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("velmora-tiny-" + std::to_string(random()));
        std::error_code error;
        if (!std::filesystem::create_directory(m_path, error))
            return;
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
        m_mounted = ::geteuid() == 0 && ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TinyFileSystem()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }
    TinyFileSystem(const TinyFileSystem &) = delete;
    TinyFileSystem &operator=(const TinyFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const std::filesystem::path &path() const { return m_path; }

    // Fills every free byte with a file of its own, then frees `pages`
    // pages of it again.
    void fill(int pages = 0) const
    {
        const std::filesystem::path filler = m_path / "filler";
        FILE *out = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) { }
        std::fclose(out);
        const auto size = std::filesystem::file_size(filler);
        const auto freed = std::uintmax_t(pages) * 4096;
        std::filesystem::resize_file(filler, size > freed ? size - freed : 0);
    }

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
};

} // namespace velmora::test
