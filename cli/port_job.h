#pragma once

// What velmora-cli does on each port: the operation with its checked
// values, the port to open, and the session set up for the record and the
// log. One port runs on the main thread; several run each on a thread of
// its own (parallel_run.h), with the same pieces.

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "protocol/controller_session.h"
#include "texts/failure_texts.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
class LineLog;
}

namespace velmora::cli {

// The operation, checked once before any port is opened.
struct Job {
    Command command = Command::Erase;
    WriteRequest request; // write
    std::string interval; // interval
    DevicePorts<int> rates; // rates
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

// The operation a command runs; none for the commands that run none.
std::optional<OperationKind> operationKind(Command command);

// A session for the port, with the job's record, log and source.
std::unique_ptr<ControllerSession> makeSession(
    OperationFrontEnd &frontEnd, const Job &job, const PortChoice &port, const CliContext &context);

// Opens the port; a port that does not open is recorded. The port reached,
// or the reason, as printed, when it did not open.
Result<PortEntry, QString> openPort(ControllerSession &session, const Job &job, const PortChoice &port);

OperationResult runOperation(ControllerSession &session, const Job &job);

// A frame as the progress shows it: its bytes in hex, and when the line
// did not take it, says so.
QString frameText(const std::vector<std::uint8_t> &bytes, bool sent);

// The exit status of an operation's result.
int operationStatus(const OperationResult &result);

// What a stopped operation left in the controller, for stderr.
QString interruptedText(const OperationStop &stop);

// What the controller says, as the terminal shows it: each reply's bytes
// and a panel report's words, in the order they come.
void connectReplyText(ControllerSession &session, const std::function<void(const QString &text)> &add);

// Cuts the reply text into whole lines (LF), for a printer that must not
// split a line: the progress display draws between lines.
class ReplyLines {
public:
    explicit ReplyLines(std::function<void(const QString &line)> print);
    void add(const QString &text);
    // What is left of a line.
    void finish();

private:
    std::function<void(const QString &)> m_print;
    QString m_partial;
};

} // namespace velmora::cli
