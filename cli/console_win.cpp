#include "cli/console.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace velmora::cli {

namespace {

// A console shows UTF-16 as it is; a file or pipe gets UTF-8.
void writeTo(DWORD which, std::FILE *stream, const QString &text)
{
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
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

QPointer<QObject> interruptContext;
std::function<void()> interruptHandler;

BOOL WINAPI onConsoleControl(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT)
        return FALSE;
    // This runs on a thread of its own: the work is handed to the event loop.
    if (QObject *context = interruptContext.data())
        QMetaObject::invokeMethod(
            context, [] { interruptHandler(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void writeOut(const QString &text)
{
    writeTo(STD_OUTPUT_HANDLE, stdout, text);
}

void writeErr(const QString &text)
{
    writeTo(STD_ERROR_HANDLE, stderr, text);
}

bool errIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void watchInterrupts(QObject *context, std::function<void()> onInterrupt)
{
    interruptContext = context;
    interruptHandler = std::move(onInterrupt);
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

} // namespace velmora::cli
