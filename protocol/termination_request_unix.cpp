#include "protocol/termination_request.h"

#include "link/line_waits.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// The self-pipe: the handler only writes a byte into it; a notifier reads it
// on the user-interface thread.
int g_wake[2] = { -1, -1 };
QPointer<QSocketNotifier> g_notifier;

void onSignal(int)
{
    const int saved = errno;
    // The thread that would handle the request may be held by a write.
    giveUpLineWaits();
    const char byte = 1;
    // A full pipe already holds a request; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

bool setUp()
{
    if (g_wake[0] >= 0)
        return true;
    if (::pipe(g_wake) != 0)
        return false;
    for (int fd : g_wake) {
        // Programs started from here must not inherit the pipe.
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction before { };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

} // namespace

void onTerminationRequest(QObject *context, std::function<void()> request)
{
    if (!setUp())
        return;
    delete g_notifier.data();
    auto *notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [request = std::move(request)] {
        char bytes[64];
        while (::read(g_wake[0], bytes, sizeof bytes) > 0) { }
        request();
    });
    g_notifier = notifier;
}

} // namespace velmora
