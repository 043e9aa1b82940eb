#pragma once

// velmora-cli's output streams, recorded for tests that run its commands in
// the test's own process.

#include "cli/console.h"

#include <QString>

namespace velmora::test {

class RecordingConsole : public cli::Console {
public:
    explicit RecordingConsole(bool terminal = false)
        : m_terminal(terminal)
    {
    }
    void out(const QString &text) override { outText += text; }
    void err(const QString &text) override { errText += text; }
    bool errIsTerminal() const override { return m_terminal; }

    QString outText;
    QString errText;

private:
    bool m_terminal;
};

} // namespace velmora::test
