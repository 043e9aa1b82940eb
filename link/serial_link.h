#pragma once

// The tool's one serial port (the window's 端口1). While the link is open, a
// reader thread owns the port and performs every read and write; received
// bytes reach the thread that owns the link as one byteReceived per byte.

#include "link/port_resolver.h"

#include <QObject>

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class QThread;
class QTimer;

namespace velmora {

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(PortResolver resolver = defaultPortResolver(), QObject *parent = nullptr);
    ~SerialLink() override; // closes the link

    // Stored for the next start; an open port is not touched.
    void setPortNumber(int n); // below 1 is stored as 1
    int portNumber() const { return m_portNumber; }
    void setBaudRate(int rate); // negative is stored as 0
    int baudRate() const { return m_baudRate; }
    int dataBits() const { return 8; }
    int stopBits() const { return 1; } // code: 1 = one, 2 = one and a half, 3 = two
    bool parityCheck() const { return false; }

    // True while the port is open and its device is still there.
    bool isOpen() const;

    // Closes the link, then opens port portNumber exclusively at baudRate, 8N1,
    // RTS asserted, DTR as the driver has it, no flow control, both directions
    // discarded. False leaves the link closed; a rate of 0 is refused without
    // touching the device. A port that another program holds through a lock
    // file of a living process is not opened.
    bool start();

    enum class StartFailure { None, NoSuchPort, PortBusy, RateRefused, OpenFailed };
    // Why the latest start() failed; None after a success.
    StartFailure lastStartFailure() const { return m_startFailure; }
    // The same as a sentence for the user, naming the port number, the device
    // when known and, for OpenFailed, the system's reason; empty after a success.
    QString lastStartReason() const { return m_startReason; }

    // Folders searched for other programs' lock files (LCK..<device name>);
    // the system's lock folders unless changed.
    void setLockFolders(const QStringList &folders) { m_lockFolders = folders; }

    // Stops the reader, releases the port and drops received bytes not yet
    // raised. Nothing happens when the link is closed.
    void close();

    // Discards unread input and queued output, writes the bytes and blocks the
    // caller, without dispatching its events, until written or failed. False on
    // a closed link, a write error or the write time-out; true for no bytes on
    // an open link (nothing is written).
    bool send(const std::vector<std::uint8_t> &bytes);

    // HungUp: the device went away (adapter unplugged, far end closed) and
    // the link has closed itself; TimedOut: the line took the bytes too
    // slowly (output stopped, far side not reading) and the link stays open.
    enum class SendFailure { None, NotOpen, WriteError, HungUp, TimedOut };
    // Why the latest send() failed; None after a success.
    SendFailure lastSendFailure() const { return m_sendFailure; }
    // Open, and the latest send did not time out with bytes left unsent: a
    // stalled line would block the next send for its whole time-out again.
    bool acceptsBytes() const;

    // A write of n bytes fails when not finished within perByte × n + constant
    // milliseconds (1000 and 1000 unless changed).
    void setWriteTimeout(int perByteMs, int constantMs);

    // Received bytes read from the line and not yet raised. While they reach
    // the limit, the reader leaves the rest in the line's own buffers; it
    // reads at most kReadChunk bytes at a time, so the count stays below
    // limit + kReadChunk.
    std::size_t receiveBacklog() const { return m_backlog.load(); }
    void setReceiveBacklogLimit(std::size_t bytes); // 4 MB unless changed
    static constexpr std::size_t kReadChunk = std::size_t(16) << 10;

signals:
    // One per received byte (0..255), in arrival order, on the link's thread.
    void byteReceived(int value);

private:
    class Reader;

    // Reader thread: queue received bytes and wake the link's thread once per batch.
    void enqueue(const char *data, std::size_t size);
    void failStart(StartFailure failure, const QString &reason);
    bool backlogFull() const;
    // Link's thread: one byte of the backlog raised; wakes a waiting reader.
    void releaseBacklog();
    // Link's thread: raise the queued bytes in order, one time slice per
    // turn of the event loop.
    void deliver();

    PortResolver m_resolver;
    int m_portNumber = 1;
    int m_baudRate = 9600;
    int m_timeoutPerByteMs = 1000;
    int m_timeoutConstantMs = 1000;
    QStringList m_lockFolders;
    StartFailure m_startFailure = StartFailure::None;
    QString m_startReason;
    SendFailure m_sendFailure = SendFailure::None;

    QThread *m_thread = nullptr;
    Reader *m_reader = nullptr;

    // Shared with the reader: the system's only lock guards these two.
    std::mutex m_queueMutex;
    std::vector<std::uint8_t> m_queue;
    bool m_wakePending = false;

    // Shared with the reader without the lock: bytes queued or being raised,
    // its limit, and whether the reader waits for the count to drop.
    std::atomic<std::size_t> m_backlog { 0 };
    std::atomic<std::size_t> m_backlogLimit { 4u << 20 };
    std::atomic<bool> m_readerWaits { false };

    // Link's thread only: bytes taken from the queue and not yet raised. A
    // handler that dispatches events may deliver a later batch nested inside
    // this one; appending here keeps the order.
    std::vector<std::uint8_t> m_delivering;
    std::size_t m_deliverPos = 0;
    // Resumes a delivery that used up its slice; a timer, so that the
    // other timers (the quiet timer among them) are due in the same turn.
    QTimer *m_resume = nullptr;
};

} // namespace velmora
