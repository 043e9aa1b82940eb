#pragma once

// velmora-cli's output streams, recorded for tests that run its commands in
// the test's own process. Several ports at once write from their threads.

#include "cli/console.h"

#include <QString>

#include <mutex>

namespace velmora::test {

class RecordingConsole : public cli::Console {
public:
    explicit RecordingConsole(bool terminal = false)
        : m_terminal(terminal)
    {
    }
    void out(const QString &text) override
    {
        const std::lock_guard lock(m_mutex);
        outText += text;
    }
    void err(const QString &text) override
    {
        const std::lock_guard lock(m_mutex);
        errText += text;
    }
    bool errIsTerminal() const override { return m_terminal; }

    QString outText;
    QString errText;

private:
    bool m_terminal;
    std::mutex m_mutex;
};

} // namespace velmora::test
