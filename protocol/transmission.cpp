/*
 * Sends hex-text frames through a link and waits after each one while still handling events, so
 * received bytes and timers are served during the gap.
 */
#include "protocol/transmission.h"

#include "link/serial_link.h"
#include "model/command_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace velmora {

void pauseWithEvents(int ms)
{
    if (ms <= 0)
        return;
    QElapsedTimer clock;
    clock.start();
    const qint64 endNs = qint64(ms) * 1000000;
    // The timer only wakes the wait at the end time; events that arrive
    // earlier are handled as they come.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        // Pending events are handled before the end time is checked, so even a pause that is
        // already over serves what is waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 remainingNs = endNs - clock.nsecsElapsed();
        if (remainingNs < 0)
            return;
        if (!wake.isActive())
            wake.start(int(remainingNs / 1000000) + 1);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

Transmission linkTransmission(SerialLink &link)
{
    return { [&link](const std::vector<std::uint8_t> &bytes) { return link.send(bytes); }, pauseWithEvents };
}

SentFrame sendHexFrame(const Transmission &transmission, std::string_view frameText)
{
    SentFrame frame { hexTextToBytes(frameText), {} };
    // A failed send returns its fault at once, with no pause; a sent frame pauses as many
    // milliseconds as its text has characters.
    if (const auto sent = transmission.sendBytes(frame.bytes); !sent)
        frame.fault = sent.reason();
    else
        transmission.pause(int(frameText.size()));
    return frame;
}

} // namespace velmora
