/*
 * Stands in for the controller on a pseudo-terminal: a reader thread polls the terminal in 20 ms
 * reads, records each byte with its arrival time and scheduler lateness, and writes back a set
 * answer whenever the newest bytes end with the set command. Test threads read the record, wait
 * for counts and reset it through the same mutex the reader holds. open() must succeed before the
 * other calls mean anything; close() and hangUp() stop the reader before touching the terminal.
 */
#include "fake_controller.h"

#include "scheduler_wait.h"

#include <algorithm>

namespace velmora::test {

FakeController::~FakeController()
{
    close();
}

std::string FakeController::open()
{
    if (std::string why = m_pty.open(); !why.empty())
        return why;
    m_stop = false;
    m_reader = std::thread([this] {
        // Baseline for `late`: each read's bytes carry how much schedulerWait() grew since the
        // previous read.
        std::chrono::nanoseconds waited = schedulerWait();
        while (!m_stop) {
            const Bytes chunk = m_pty.readSome(std::chrono::milliseconds(20));
            const auto now = Clock::now();
            const std::chrono::nanoseconds waitedNow = schedulerWait();
            const auto late = waitedNow - waited;
            waited = waitedNow;
            Bytes answer;
            {
                std::lock_guard lock(m_mutex);
                for (std::uint8_t b : chunk) {
                    m_received.push_back({ b, now, late });
                    // The newest bytes since the last answer are compared backwards with the
                    // command, e.g. command {01} and bytes 01 01 answer twice, since
                    // m_answeredUpTo moves past each match.
                    if (!m_command.empty() && m_received.size() - m_answeredUpTo >= m_command.size()
                        && std::equal(m_command.rbegin(), m_command.rend(), m_received.rbegin(),
                            [](std::uint8_t c, const ReceivedByte &r) { return c == r.value; })) {
                        m_answeredUpTo = m_received.size();
                        answer.insert(answer.end(), m_answer.begin(), m_answer.end());
                    }
                }
            }
            // Written after the lock is released, so tests reading the record are not held up by
            // the terminal write.
            if (!answer.empty())
                m_pty.write(answer);
        }
    });
    return {};
}

void FakeController::close()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    m_pty.close();
}

void FakeController::hangUp()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    // Only the master side closes, which the test send sees as the device hanging up.
    m_pty.closeMaster();
}

std::vector<ReceivedByte> FakeController::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

Bytes FakeController::receivedBytes() const
{
    Bytes out;
    for (const ReceivedByte &r : received())
        out.push_back(r.value);
    return out;
}

bool FakeController::waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(m_mutex);
            if (m_received.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look catches bytes that arrived during the final sleep.
    std::lock_guard lock(m_mutex);
    return m_received.size() >= count;
}

bool FakeController::nothingArrived(std::chrono::milliseconds timeout)
{
    // No frame of the controller's and no command a test sends.
    const Bytes marker { 0x00, 0xFF, 0x5A, 0xA5 };
    // The marker goes in from the port side, so the record holding exactly the marker proves
    // nothing else came before it; the record is emptied afterwards.
    if (!m_pty.writeFromSlave(marker) || !waitForBytes(marker.size(), timeout))
        return false;
    std::lock_guard lock(m_mutex);
    if (!std::equal(m_received.begin(), m_received.end(), marker.begin(), marker.end(),
            [](const ReceivedByte &r, std::uint8_t b) { return r.value == b; }))
        return false;
    m_received.clear();
    m_answeredUpTo = 0;
    return true;
}

void FakeController::answer(const Bytes &command, const Bytes &answer)
{
    std::lock_guard lock(m_mutex);
    m_command = command;
    m_answer = answer;
    // Bytes already received cannot trigger the new answer.
    m_answeredUpTo = m_received.size();
}

void FakeController::clear()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    m_answeredUpTo = 0;
}

} // namespace velmora::test
