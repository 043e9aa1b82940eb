#pragma once

// Hot-plug on a session's line: when the open line goes away (hang-up,
// device removed, read error; the link has closed itself) the watcher says
// so and then looks once a second for the adapter's return, which it
// reports once the adapter has been seen gone and the port number that was
// opened leads to the same adapter again. A device name alone proves
// nothing: the system hands a freed /dev/ttyUSB0 or /dev/pts/3 to whatever
// comes next, so a line whose adapter had no identity (a pseudo-terminal,
// a computer's own port) is never reported back. Nothing reopens the line;
// the next start ends the watch.

#include "link/adapter_identity.h"

#include <QObject>
#include <QString>

class QTimer;

namespace velmora {

class SerialLink;

class LineWatcher : public QObject {
    Q_OBJECT
public:
    explicit LineWatcher(SerialLink &link, QObject *parent = nullptr);

    // A start comes: the lost adapter is no longer looked for.
    void stop();

    // Whether the lost adapter is being looked for.
    bool watching() const;

signals:
    void lineLost(const QString &device);
    // The lost adapter is there again; `device` is where its port number
    // leads now.
    void lineBack(const QString &device);

private:
    void watchForReturn();
    // Where the port number leads now, when that is the lost adapter; empty
    // otherwise.
    QString returned() const;
    void look();

    SerialLink &m_link;
    QTimer *m_timer;
    int m_portNumber = 0;
    AdapterIdentity m_identity;
    bool m_adapterGone = false;
};

} // namespace velmora
