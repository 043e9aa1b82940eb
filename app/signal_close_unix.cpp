#include "app/signal_close.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// The self-pipe: the handler only writes a byte into it; the notifier reads
// it on the user-interface thread, where closing the window is safe.
int g_wake[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

bool makePipe()
{
    if (::pipe(g_wake) != 0)
        return false;
    for (int fd : g_wake) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

void closeOnTerminationSignals(QObject *context, std::function<void()> close)
{
    if (g_wake[0] >= 0 || !makePipe())
        return;
    auto *notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [close = std::move(close)] {
        char bytes[64];
        while (::read(g_wake[0], bytes, sizeof bytes) > 0) { }
        close();
    });

    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGHUP, SIGINT }) {
        // Started under nohup or in the background of a script: keep
        // ignoring what the caller chose to ignore.
        struct sigaction before { };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace velmora
