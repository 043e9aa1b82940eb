#include "protocol/termination_request.h"

#include "link/line_waits.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <mutex>
#include <windows.h>

namespace velmora {

namespace {

// The console's handler runs on a thread of its own; the request is handed
// to the event loop of the context's thread.
std::mutex g_mutex;
QPointer<QObject> g_context;
std::function<void()> g_request;

BOOL WINAPI onConsoleControl(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT)
        return FALSE;
    // The thread that would handle the request may be held by a write.
    giveUpLineWaits();
    std::lock_guard lock(g_mutex);
    if (QObject *context = g_context.data())
        QMetaObject::invokeMethod(context, g_request, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

// The window runs without a console, so nothing reaches it here: the end of
// a Windows session arrives as the session manager's commit-data request.
void onTerminationRequest(QObject *context, std::function<void()> request)
{
    {
        std::lock_guard lock(g_mutex);
        g_context = context;
        g_request = std::move(request);
    }
    static const bool installed = ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
    static_cast<void>(installed);
}

} // namespace velmora
