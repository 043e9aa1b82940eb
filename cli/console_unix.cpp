/*
 * Sends the console's text to the standard streams of a Unix process, encoded as UTF-8, and asks
 * questions only when both standard input and standard error are terminals. One StandardStreams
 * object lives for the whole process and is shared through systemConsole().
 */
#include "cli/console.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace velmora::cli {

namespace {

void writeTo(std::FILE *stream, const QString &text)
{
    // Each write is flushed at once, so output and error text interleave on the screen in the
    // order they were written.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

class StandardStreams : public Console {
public:
    void out(const QString &text) override { writeTo(stdout, text); }
    void err(const QString &text) override { writeTo(stderr, text); }
    bool errIsTerminal() const override { return ::isatty(STDERR_FILENO) == 1; }
    std::optional<QString> ask(const QString &question) override
    {
        // Both streams must be terminals: the question goes to standard error and the answer comes
        // from standard input.
        if (::isatty(STDIN_FILENO) != 1 || !errIsTerminal())
            return std::nullopt;
        writeTo(stderr, question);
        std::string line;
        // Reads byte by byte up to the newline; end of input with nothing typed gives an empty
        // answer, not none.
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
            line += char(c);
        return QString::fromUtf8(line.data(), qsizetype(line.size())).trimmed();
    }
};

} // namespace

Console &systemConsole()
{
    static StandardStreams console;
    return console;
}

} // namespace velmora::cli
