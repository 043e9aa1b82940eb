// Saves killed halfway: the next save of the file removes the temporary
// files they left, and nothing else; a save still running in another
// process keeps its own.

#include "config/configuration.h"
#include "config/file_replace.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::readBytes;
using velmora::test::ScratchFolder;
using velmora::test::writeBytes;

namespace fs = std::filesystem;

namespace {

Configuration valuesWithPort(const std::string &port)
{
    Configuration values;
    values.portNumber = port;
    values.baudRate = "9600";
    // Large enough that the save is plainly midway when it stops.
    values.commands[*slotByNumber(1)] = std::string(8000, '7');
    return values;
}

// A child process that saves a file and stops after writing half of it,
// its temporary file open; the test then kills it or lets it go on.
class StoppedSave {
public:
    StoppedSave(const fs::path &file, const Configuration &values)
    {
        int toChild[2] = { -1, -1 };
        int fromChild[2] = { -1, -1 };
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const ContentWriter stopHalfway = [&](std::FILE *stream, std::string_view bytes) {
                const std::size_t half = bytes.size() / 2;
                bool ok = std::fwrite(bytes.data(), 1, half, stream) == half && std::fflush(stream) == 0;
                char signal = 'w';
                ok = ok && ::write(fromChild[1], &signal, 1) == 1 && ::read(toChild[0], &signal, 1) == 1;
                return ok
                    && std::fwrite(bytes.data() + half, 1, bytes.size() - half, stream)
                    == bytes.size() - half;
            };
            ::_exit(saveConfiguration(file, values, stopHalfway) ? 0 : 1);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
        char signal = 0;
        // Returns when the child has written half, or has died.
        m_stopped = m_child > 0 && ::read(m_fromChild, &signal, 1) == 1;
    }
    ~StoppedSave()
    {
        if (m_child > 0)
            kill();
        ::close(m_toChild);
        ::close(m_fromChild);
    }
    StoppedSave(const StoppedSave &) = delete;
    StoppedSave &operator=(const StoppedSave &) = delete;

    bool stopped() const { return m_stopped; }

    void kill()
    {
        ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

    // Lets the save finish; true when it reported success.
    bool finish()
    {
        const char signal = 'g';
        int status = 0;
        const bool ok = ::write(m_toChild, &signal, 1) == 1 && ::waitpid(m_child, &status, 0) == m_child
            && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_child = -1;
        return ok;
    }

private:
    pid_t m_child = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    bool m_stopped = false;
};

TEST(StaleTemporaryFiles, NextSaveRemovesOnlyTheKilledSavesOwn)
{
    ScratchFolder folder;
    const fs::path file = folder / "config.qdx";
    const fs::path other = folder / "other.qdx";
    const std::string old = "[other]\r\nkept=yes\r\n";
    writeBytes(file, old);
    writeBytes(other, old);
    for (const fs::path &killed : { file, other }) {
        StoppedSave save(killed, valuesWithPort("1"));
        ASSERT_TRUE(save.stopped());
        save.kill();
    }
    // A leftover of each; the old files stand.
    ASSERT_EQ(folder.names().size(), 4u);
    EXPECT_EQ(readBytes(file), old);

    // Other programs' files, and things with the very name of a leftover
    // that are no files of ours: a folder, and a link to a precious file.
    const std::set<std::string> foreign
        = { "config.qdx.tmp", "config.qdx~", ".config.qdx.swp", "config.qdx.bak" };
    for (const std::string &name : foreign)
        writeBytes(folder / name, "theirs");
    auto unusedTemporaryName = [&] {
        // The forked children drew the same random names as this process.
        fs::path name = temporaryPathFor(file);
        while (fs::exists(fs::symlink_status(name)))
            name = temporaryPathFor(file);
        return name;
    };
    const fs::path namedFolder = unusedTemporaryName();
    fs::create_directory(namedFolder);
    const fs::path namedLink = unusedTemporaryName();
    fs::create_symlink(other, namedLink);
    std::set<std::string> expected = foreign;
    expected.insert(
        { "config.qdx", "other.qdx", namedFolder.filename().string(), namedLink.filename().string() });
    for (const std::string &name : folder.names()) {
        if (name.starts_with(".other.qdx."))
            expected.insert(name);
    }
    ASSERT_EQ(expected.size(), foreign.size() + 5);

    ASSERT_TRUE(saveConfiguration(file, valuesWithPort("2")));
    EXPECT_EQ(folder.names(), expected);
    EXPECT_EQ(velmora::test::loadedValues(file).portNumber, "2");
    EXPECT_EQ(readBytes(other), old);
    for (const std::string &name : foreign)
        EXPECT_EQ(readBytes(folder / name), "theirs");
}

TEST(StaleTemporaryFiles, SaveRunningElsewhereKeepsItsFile)
{
    ScratchFolder folder;
    const fs::path file = folder / "config.qdx";
    writeBytes(file, "[other]\r\nkept=yes\r\n");
    StoppedSave running(file, valuesWithPort("7"));
    ASSERT_TRUE(running.stopped());
    ASSERT_EQ(folder.names().size(), 2u);

    // This save runs while the other holds its temporary file.
    ASSERT_TRUE(saveConfiguration(file, valuesWithPort("2")));
    EXPECT_EQ(folder.names().size(), 2u);
    EXPECT_EQ(velmora::test::loadedValues(file).portNumber, "2");

    // The other save goes on undisturbed and is the last to land.
    EXPECT_TRUE(running.finish());
    EXPECT_EQ(folder.names(), std::set<std::string> { "config.qdx" });
    EXPECT_EQ(velmora::test::loadedValues(file).portNumber, "7");
}

} // namespace
