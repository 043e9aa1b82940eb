#pragma once

// A controller stand-in on a pseudo-terminal: records every byte the tool
// sends with its arrival time, and sends replies. It also stands in for an
// AV device that answers a command with a reply of its own.

#include "pty.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace velmora::test {

using Clock = std::chrono::steady_clock;

struct ReceivedByte {
    std::uint8_t value = 0;
    Clock::time_point at;
    // How long the recorder waited for a processor since its previous read:
    // at most this much later than the byte's arrival was `at` taken, on a
    // machine busy with other work.
    std::chrono::nanoseconds late {};
};

class FakeController {
public:
    FakeController() = default;
    ~FakeController();
    FakeController(const FakeController &) = delete;
    FakeController &operator=(const FakeController &) = delete;

    // Empty on success, else why no pseudo-terminal could be had.
    std::string open();
    void close();
    const std::string &path() const { return m_pty.slavePath(); }

    std::vector<ReceivedByte> received() const;
    Bytes receivedBytes() const;
    // Waits until at least `count` bytes have arrived.
    bool waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;
    // True when nothing the tool wrote to the line before this call has
    // arrived, nor is still on its way: a marker written from the tool's end
    // of the line follows whatever it wrote (the line keeps order), and once
    // the marker is here alone, nothing came before it. The marker is then
    // forgotten. False too when the marker does not come within the timeout.
    bool nothingArrived(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool reply(const Bytes &bytes) { return m_pty.write(bytes); }
    // From now on, each time what arrived ends with `command`, `answer` is
    // sent back at once, as a device answers.
    void answer(const Bytes &command, const Bytes &answer);
    // The rate the tool has set the line to; see PtyPair::lineSpeed.
    long lineSpeed() const { return m_pty.lineSpeed(); }
    // Closes the master side, as an unplugged adapter would; recording stops.
    void hangUp();
    // Stops the line's output towards the controller (flow stopped): what
    // the tool writes waits and its writes time out.
    bool stopOutput() { return m_pty.stopSlaveOutput(); }
    void clear();

private:
    PtyPair m_pty;
    std::thread m_reader;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::vector<ReceivedByte> m_received;
    Bytes m_command; // answered with m_answer; empty: nothing is answered
    Bytes m_answer;
    std::size_t m_answeredUpTo = 0; // received bytes already matched
};

} // namespace velmora::test
