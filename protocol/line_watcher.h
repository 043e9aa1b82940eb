#pragma once

// Hot-plug on a session's line: when the open line goes away (hang-up,
// device removed, read error; the link has closed itself) the watcher says
// so and then looks once a second for the device's return, which it reports
// once the device has been seen gone and is there again (the same device
// path, on Windows the same COM name). Nothing reopens the line; the next
// start ends the watch.

#include <QObject>
#include <QString>

class QTimer;

namespace velmora {

class SerialLink;

class LineWatcher : public QObject {
    Q_OBJECT
public:
    explicit LineWatcher(SerialLink &link, QObject *parent = nullptr);

    // A start comes: the lost device is no longer looked for.
    void stop();

signals:
    void lineLost(const QString &device);
    void lineBack(const QString &device);

private:
    void watchForReturn(const QString &device);
    void look();

    QTimer *m_timer;
    QString m_device;
    bool m_deviceGone = false;
};

} // namespace velmora
