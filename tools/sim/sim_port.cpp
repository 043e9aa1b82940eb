/*
 * Gives the simulator its end of a serial line and makes it reachable as ports/COM<n>.
 * PseudoTerminal::open makes a raw pseudo-terminal pair, and its slave name becomes the target
 * that PortLink::create links to. PortLink::create refuses to touch any existing entry unless it
 * is a dangling link to a pseudo-terminal. Both objects undo their work in their destructors.
 * simulatorHolding scans /proc to name the process behind a link that is still live, and
 * defaultProgramDir picks the folder for ports/ when none is given.
 */
#include "tools/sim/sim_port.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

namespace velmora::sim {

namespace fs = std::filesystem;

namespace {

// Maps each supported rate to its termios constant; 9600 and any other value fall to B9600.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B9600;
    }
}

// Reads errno at once, so it must be called straight after the failing call, before close or
// anything else can change errno.
std::string systemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// A program directory is recognised by a regular file named velmora inside it; errors count as
// absent.
bool hasProgram(const fs::path &dir)
{
    std::error_code ec;
    return fs::is_regular_file(dir / "velmora", ec);
}

} // namespace

// Canonicalises the terminal name so it can equal the targets of the /proc/<pid>/fd links; a name
// that cannot be resolved gives 0.
long simulatorHolding(const std::string &terminal)
{
    std::error_code ec;
    const fs::path wanted = fs::canonical(terminal, ec);
    if (ec)
        return 0;
    for (fs::directory_iterator process("/proc", ec), end; !ec && process != end; process.increment(ec)) {
        const std::string pid = process->path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string name;
        // An unreadable comm file leaves name empty, so that process is skipped.
        std::getline(std::ifstream(process->path() / "comm"), name);
        if (name != "velmora-sim")
            continue;
        std::error_code fdError;
        // A process whose fd folder cannot be listed is passed over without ending the scan.
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            std::error_code linkError;
            // A failed read_symlink yields an empty path, and that never equals the canonical
            // wanted path.
            if (fs::read_symlink(fd->path(), linkError) == wanted)
                return std::stol(pid);
        }
    }
    return 0;
}

std::unique_ptr<PseudoTerminal> PseudoTerminal::open(int baud, std::string &error)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = systemError("cannot open a pseudo-terminal");
        return nullptr;
    }
    // From here on both ends are open, so every failure closes them. The message is built first so
    // that errno still belongs to the failing call.
    auto fail = [&](const char *what) {
        error = systemError(what);
        ::close(master);
        ::close(slave);
        return nullptr;
    };
    // Raw 8-bit line, so that no byte is translated before the tool sets
    // the line up itself.
    termios tio {};
    if (tcgetattr(slave, &tio) != 0)
        return fail("cannot read the line settings");
    cfmakeraw(&tio);
    // cfmakeraw does not set these: CLOCAL ignores the modem-control lines and CREAD enables
    // reception.
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, speedOf(baud));
    cfsetospeed(&tio, speedOf(baud));
    if (tcsetattr(slave, TCSANOW, &tio) != 0)
        return fail("cannot set the line settings");
    const int flags = fcntl(master, F_GETFL);
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("cannot make the pseudo-terminal non-blocking");
    // Close-on-exec keeps both ends out of any program the simulator starts; failures of these two
    // calls are ignored.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(master, slave, name));
}

PseudoTerminal::PseudoTerminal(int master, int slave, std::string slaveName)
    : m_master(master)
    , m_slave(slave)
    , m_slaveName(std::move(slaveName))
{
}

PseudoTerminal::~PseudoTerminal()
{
    ::close(m_master);
    ::close(m_slave);
}

bool isPseudoTerminalName(const std::string &path)
{
    // Linux names pseudo-terminal slaves /dev/pts/N and macOS names them /dev/ttysNNN, so a pin to
    // a device such as /dev/ttyUSB0 never matches.
    return path.starts_with("/dev/pts/") || path.starts_with("/dev/ttys");
}

std::unique_ptr<PortLink> PortLink::create(
    const fs::path &programDir, int port, const std::string &target, std::string &error, std::string &note)
{
    std::error_code ec;
    const fs::path folder = programDir / "ports";
    // create_directories returns true only when it made a folder. That decides whether the
    // destructor may remove ports/ again; a folder that already exists gives false without an
    // error.
    const bool madeFolder = fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return nullptr;
    }
    const fs::path link = folder / ("COM" + std::to_string(port));
    // symlink_status looks at the link itself, so a dangling link still counts as existing here.
    const fs::file_status status = fs::symlink_status(link, ec);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            error = link.string() + " exists and is not a link; it is left alone (choose another --port)";
            return nullptr;
        }
        const std::string old = fs::read_symlink(link, ec).string();
        // exists follows the link, so false means the pseudo-terminal it names is gone.
        const bool dangling = !fs::exists(link, ec);
        // Only a link this simulator could have made is its own: one to a
        // pseudo-terminal. Any other is a user's pin, also while its
        // adapter is unplugged.
        if (!isPseudoTerminalName(old)) {
            error = link.string() + " is a pin to " + old
                + (dangling ? " (not there now: its adapter may be unplugged)" : "")
                + ", not a link of this simulator; it is left alone (choose another --port)";
            return nullptr;
        }
        // A pseudo-terminal that is still there belongs to a running
        // program: the first simulator on this port, or whatever got the
        // number since.
        if (!dangling) {
            if (const long holder = simulatorHolding(old); holder > 0)
                error = link.string() + " is in use by another velmora-sim (process " + std::to_string(holder)
                    + ") on " + old + "; stop it or choose another --port";
            else
                error = link.string() + " points at " + old
                    + ", a pseudo-terminal that is in use; it is left alone (choose another --port, or "
                      "remove the link if no simulator runs on it)";
            return nullptr;
        }
        // Only a dangling pseudo-terminal link gets here. It must be removed first because
        // create_symlink fails on an existing path.
        fs::remove(link, ec);
        if (ec) {
            error = "cannot replace " + link.string() + ": " + ec.message();
            return nullptr;
        }
        note = "replaced the earlier link " + link.string() + " -> " + old;
    }
    // The link stores target as written, and the destructor compares against this same string.
    fs::create_symlink(target, link, ec);
    if (ec) {
        error = "cannot create " + link.string() + ": " + ec.message();
        return nullptr;
    }
    return std::unique_ptr<PortLink>(new PortLink(link, target, madeFolder));
}

PortLink::PortLink(fs::path path, std::string target, bool madeFolder)
    : m_path(std::move(path))
    , m_target(std::move(target))
    , m_madeFolder(madeFolder)
{
}

PortLink::~PortLink()
{
    std::error_code ec;
    // Compares the stored link text rather than the resolved file, so a link that another run has
    // repointed is left in place.
    if (fs::is_symlink(m_path, ec) && fs::read_symlink(m_path, ec).string() == m_target)
        fs::remove(m_path, ec);
    // The parent is ports/, and it is removed only if this object made it and nothing remains in
    // it.
    if (m_madeFolder && fs::is_empty(m_path.parent_path(), ec))
        fs::remove(m_path.parent_path(), ec);
}

// Looks beside the simulator first, then in the nearest ancestor holding CMakeCache.txt (its top
// and then its app/), and otherwise uses build/default under workingDir. Example: with the
// simulator in /w/build/default/tools/sim and the program in /w/build/default/app, the result is
// /w/build/default/app.
fs::path defaultProgramDir(const fs::path &simulatorDir, const fs::path &workingDir)
{
    if (hasProgram(simulatorDir))
        return simulatorDir;
    std::error_code ec;
    for (fs::path dir = simulatorDir; !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "CMakeCache.txt", ec)) {
            for (const fs::path &candidate : { dir, dir / "app" })
                if (hasProgram(candidate))
                    return candidate;
            // Only the first build tree found is searched; a program in an outer tree is not used.
            break;
        }
        // The parent of a root is the root itself, so this ends the climb for absolute paths;
        // relative paths end when parent_path becomes empty.
        if (dir == dir.parent_path())
            break;
    }
    fs::path fallback = workingDir / "build" / "default";
    // app/ is chosen only when it has the program and build/default itself does not. With neither,
    // build/default is returned even though no program is there.
    if (hasProgram(fallback / "app") && !hasProgram(fallback))
        return fallback / "app";
    return fallback;
}

} // namespace velmora::sim
