#pragma once

// What the in-process tests of velmora-cli share: a console that records
// the output streams.

#include "cli/console.h"
#include "support/record_file.h"

#include <QString>

#include <mutex>

namespace velmora::test {

class RecordingConsole : public cli::Console {
public:
    explicit RecordingConsole(bool terminal)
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
