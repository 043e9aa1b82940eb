#include "protocol/line_watcher.h"

#include "link/serial_link.h"

#include <QTimer>

namespace velmora {

namespace {

// How often a lost device is looked for.
constexpr int kReturnWatchMs = 1000;

} // namespace

LineWatcher::LineWatcher(SerialLink &link, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kReturnWatchMs);
    connect(m_timer, &QTimer::timeout, this, &LineWatcher::look);
    connect(&link, &SerialLink::lineLost, this, [this](const QString &device) {
        watchForReturn(device);
        emit lineLost(device);
    });
}

void LineWatcher::stop()
{
    m_timer->stop();
}

void LineWatcher::watchForReturn(const QString &device)
{
    m_device = device;
    m_deviceGone = !SerialLink::devicePresent(device);
    m_timer->start();
}

void LineWatcher::look()
{
    // Back only once it has been seen gone: a device that stayed (a read
    // error, a far end that hung up) has not come back.
    if (!SerialLink::devicePresent(m_device)) {
        m_deviceGone = true;
        return;
    }
    if (!m_deviceGone)
        return;
    m_timer->stop();
    emit lineBack(m_device);
}

} // namespace velmora
