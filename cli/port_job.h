#pragma once

// What velmora-cli does on each port: the operation with its checked
// values, the port to open, and the port's run from opening it to its end,
// written once. What the run shows goes to a PortView: the terminal's for
// a single port, a bench's for several (parallel_run.h), where each port
// runs on a thread of its own.

#include "cli/cli_run.h"
#include "cli/cli_table.h"
#include "model/device_ports.h"
#include "protocol/controller_operations.h"
#include "texts/failure_texts.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmora {
class ControllerSession;
class LineLog;
} // namespace velmora

namespace velmora::cli {

// The operation, checked once before any port is opened.
struct Job {
    Command command = Command::Erase;
    WriteRequest request; // write
    std::string interval; // interval
    DevicePorts<int> rates; // rates
    std::optional<int> seconds; // listen: how long; none: until stopped
    QString source; // write: the configuration file
    QString recordFile; // empty: no record
    std::shared_ptr<LineLog> log; // null: no log
};

struct PortChoice {
    int number = 1;
    QString device; // given by its path; empty: by number
    int rate = 9600;

    PortNaming naming() const { return device.isEmpty() ? PortNaming::ByNumber : PortNaming::ByDevice; }
    // "端口 3", or the device as given.
    QString label() const;
};

// How a port's run ended.
struct PortEnd {
    int status = kSuccess;
    QString summary; // the result in a few words: the closing message, or why not
    // Not said while the port ran: the port did not open, the operation was
    // stopped, listening ended with the line.
    bool unsaid = false;
};

// What a port's run shows, as it happens, in the port's thread.
class PortView {
public:
    virtual ~PortView() = default;
    // An operation confirmed (true) or ended (false).
    virtual void busy(bool busy) = 0;
    virtual void progress(int position) = 0;
    // A frame handed to the line: its bytes in hex, and when the line did
    // not take it, says so.
    virtual void frame(const QString &text) = 0;
    // A whole line of what the controller said.
    virtual void reply(const QString &line) = 0;
    // The operation's closing message, with the console's line ends.
    virtual void closing(const QString &text) = 0;
    // What the operation says of its failure, as it gives it.
    virtual void failure(const QString &text) = 0;
    // A warning, or a file that could not be written.
    virtual void error(const QString &text) = 0;
    // What the run is doing, for the user at the terminal: the device it
    // reached, what it listens to. Shown for a single port only: a bench's
    // rows say it already.
    virtual void note(const QString &text) = 0;
    virtual void finished(const PortEnd &end) = 0;
};

// The job's operation on the port, from opening it to its end told to the
// view; returns the port's exit status. `running` is handed the session
// while the operation runs and null after, for a stop to reach it.
int runPort(const Job &job, const PortChoice &port, const CliContext &context, PortView &view,
    const std::function<void(ControllerSession *session)> &running);

// listen on the port until the job's seconds are over, a termination
// request or the line's end; `heard` gets what the controller says, piece
// by piece, as it comes. On this thread's event loop.
int listenOnPort(const Job &job, const PortChoice &port, const CliContext &context, PortView &view,
    const std::function<void(const QString &text)> &heard);

// The device a name leads to through links and pins; the name itself where
// it leads nowhere.
QString realDeviceText(const QString &device);

// What listen says on the error stream before anything arrives: the port,
// the device it reached, the rate, and how it ends.
QString listeningText(const PortChoice &port, const QString &device, std::optional<int> seconds);

// A frame's line where no progress is redrawn in place.
QString sentLine(const QString &frame);

} // namespace velmora::cli
