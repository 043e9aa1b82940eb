#include "cli/console.h"

#include <cstdio>
#include <unistd.h>

namespace velmora::cli {

namespace {

void writeTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

class StandardStreams : public Console {
public:
    void out(const QString &text) override { writeTo(stdout, text); }
    void err(const QString &text) override { writeTo(stderr, text); }
    bool errIsTerminal() const override { return ::isatty(STDERR_FILENO) == 1; }
};

} // namespace

Console &systemConsole()
{
    static StandardStreams console;
    return console;
}

} // namespace velmora::cli
