#pragma once

// Where velmora-cli's text goes: the process's standard output and error,
// or, in tests, a recording. One file per system writes to the real ones.

#include <QString>

#include <optional>

namespace velmora::cli {

class Console {
public:
    virtual ~Console() = default;
    virtual void out(const QString &text) = 0;
    virtual void err(const QString &text) = 0;
    // Whether the error stream is a terminal: progress is then redrawn in place.
    virtual bool errIsTerminal() const = 0;
    // Asks a question on a terminal and gives the line typed; none where
    // input is not a terminal (a script, a pipe), which then never waits.
    virtual std::optional<QString> ask(const QString &question)
    {
        (void)question;
        return std::nullopt;
    }
};

// Standard output and error, in the console's own way (UTF-8 to files and
// pipes).
Console &systemConsole();

// A text made for the window's boxes, whose lines end in CR LF, with the
// console's LF line ends.
inline QString consoleLines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// An error's line on the error stream; `port` names the port of a bench
// ("端口 2: ").
inline QString errorLine(const QString &text, const QString &port = {})
{
    return QStringLiteral("velmora-cli: ") + port + consoleLines(text) + QLatin1Char('\n');
}

} // namespace velmora::cli
