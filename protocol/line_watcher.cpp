#include "protocol/line_watcher.h"

#include "link/serial_link.h"

#include <QTimer>

namespace velmora {

namespace {

// How often a lost adapter is looked for.
constexpr int kReturnWatchMs = 1000;

} // namespace

LineWatcher::LineWatcher(SerialLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kReturnWatchMs);
    connect(m_timer, &QTimer::timeout, this, &LineWatcher::look);
    connect(&link, &SerialLink::lineLost, this, [this](const QString &device) {
        watchForReturn();
        emit lineLost(device);
    });
}

void LineWatcher::stop()
{
    m_timer->stop();
}

bool LineWatcher::watching() const
{
    return m_timer->isActive();
}

void LineWatcher::watchForReturn()
{
    m_portNumber = m_link.openedPortNumber();
    m_identity = m_link.openedIdentity();
    // Nothing could ever prove that an adapter without identity is back.
    if (!m_identity.known())
        return;
    m_adapterGone = returned().isEmpty();
    m_timer->start();
}

QString LineWatcher::returned() const
{
    const QString device = m_link.resolve(m_portNumber);
    if (device.isEmpty() || !SerialLink::devicePresent(device))
        return {};
    return sameAdapter(m_identity, m_link.identityOf(device)) ? device : QString();
}

void LineWatcher::look()
{
    // Back only once it has been seen gone: an adapter that stayed (a read
    // error, a far end that hung up) has not come back.
    const QString device = returned();
    if (device.isEmpty()) {
        m_adapterGone = true;
        return;
    }
    if (!m_adapterGone)
        return;
    m_timer->stop();
    emit lineBack(device);
}

} // namespace velmora
