/*
 * Delivers everything posted to the thread before the call, by queueing a marker behind it and
 * dispatching until the marker runs.
 */
#include "support/posted_events.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace velmora::test {

void deliverPostedEvents()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    while (!reached)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace velmora::test
