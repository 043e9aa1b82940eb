/*
 * Sends the console's text to the standard streams of a Windows process. When a handle is a
 * console, the UTF-16 text is written to it as it is; when it is a file or a pipe, the text is
 * written as UTF-8 bytes. Questions are asked only when standard input and standard error are both
 * consoles. One StandardStreams object lives for the whole process and is shared through
 * systemConsole().
 */
#include "cli/console.h"

#include <cstdio>
#include <iterator>
#include <windows.h>

namespace velmora::cli {

namespace {

// A console shows UTF-16 as it is; a file or pipe gets UTF-8.
void writeTo(DWORD which, std::FILE *stream, const QString &text)
{
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so it tells a console apart from a
    // redirected file or pipe.
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(
            handle, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

class StandardStreams : public Console {
public:
    void out(const QString &text) override { writeTo(STD_OUTPUT_HANDLE, stdout, text); }
    void err(const QString &text) override { writeTo(STD_ERROR_HANDLE, stderr, text); }
    bool errIsTerminal() const override
    {
        DWORD mode = 0;
        return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }
    std::optional<QString> ask(const QString &question) override
    {
        HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        // Input that is not a console (a pipe or a file) gives none, so a script is never left
        // waiting for an answer.
        if (input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode) || !errIsTerminal())
            return std::nullopt;
        err(question);
        // The console gives the line as typed, in UTF-16, with its CR LF.
        wchar_t buffer[256];
        DWORD read = 0;
        // One read takes at most 256 UTF-16 units. A failed read gives an empty answer, and the
        // callers take that as not agreeing.
        if (!::ReadConsoleW(input, buffer, DWORD(std::size(buffer)), &read, nullptr))
            return QString();
        // trimmed() removes the CR LF the console returns with the line.
        return QString::fromWCharArray(buffer, int(read)).trimmed();
    }
};

} // namespace

Console &systemConsole()
{
    static StandardStreams console;
    return console;
}

} // namespace velmora::cli
