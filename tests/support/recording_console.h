#pragma once

// velmora-cli's output streams, recorded for tests that run its commands in
// the test's own process. Several ports at once write from their threads.

#include "cli/console.h"

#include <QString>
#include <QStringList>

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
    // A terminal's user answers with the next of `answers`; without a
    // terminal nothing is asked.
    std::optional<QString> ask(const QString &question) override
    {
        const std::lock_guard lock(m_mutex);
        if (!m_terminal)
            return std::nullopt;
        errText += question;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    QString outText;
    QString errText;
    QStringList answers;

private:
    bool m_terminal;
    std::mutex m_mutex;
};

} // namespace velmora::test
