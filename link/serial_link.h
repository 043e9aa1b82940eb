#pragma once

// The tool's one serial port (the window's 端口1). While the link is open, a
// reader thread owns the port and performs every read and write; received
// bytes reach the thread that owns the link as one byteReceived per byte.

#include "link/adapter_identity.h"
#include "link/port_resolver.h"
#include "model/result.h"

#include <QObject>

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

class QThread;
class QTimer;

namespace velmora {

// Why a port did not open.
struct StartError {
    enum class Kind {
        NoSuchPort, // the number names no device, or the device is not there
        PortBusy, // another program holds it
        AccessDenied, // this user may not open it
        RateRefused, // the port refuses the rate (0 always)
        NameNotUsable, // the device is there under a name (not UTF-8) that the serial library cannot open
        NotADevice, // what the name leads to is no device at all (a plain file, a folder, a pipe)
        OpenFailed, // anything else the system reported
    };
    Kind kind = Kind::NoSuchPort;
    int portNumber = 0; // the number that was started
    QString device; // the device tried; empty when the number named none
    qint64 holderPid = 0; // PortBusy: the process holding it, where a lock file or the system names it
    int baudRate = 0; // RateRefused: the rate refused
    QString systemText; // AccessDenied, OpenFailed: the system's own words
    // AccessDenied, where the system grants the device to a group: the group,
    // this user, and whether the user is a member whose login does not have
    // it yet (added since the last login).
    QString holderName {}; // PortBusy: that process's name, where the system tells it
    QString group {};
    QString user {};
    bool groupNotYetActive = false;
    QString strangeLockFile {}; // PortBusy: a lock file's path taken by something that is no file
    // PortBusy: the holder is this very process (another of its ports has
    // the device open), or another copy of this program.
    bool heldByThisProcess = false;
    bool heldByThisProgram = false;
    // OpenFailed: the system's reason, where it is known as a code (its
    // words then come from the table of system errors, not systemText).
    std::error_code system {};
};

// Why a send failed.
enum class LineFault {
    NotOpen, // the link was not open
    WriteError, // the system failed the write; the link stays open
    HungUp, // the device went away (adapter unplugged, far end closed); the link has closed itself
    TimedOut, // the line took the bytes too slowly (output stopped, far side not reading); a next
              // send would be held up as long again
    Interrupted, // the program was asked to end during the write (see line_waits.h); the rest of
                 // the bytes was dropped
};

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(PortResolver resolver, QObject *parent = nullptr);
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
    // discarded. A failure leaves the link closed; a rate of 0 is refused
    // without touching the device. A port that another program holds through a
    // lock file of a living process is not opened.
    Result<void, StartError> start();

    // The device the open link reached; empty while closed.
    QString device() const;

    // The port number, device and adapter of the last opening, kept after
    // the line is lost: how the watcher knows the adapter when it returns.
    int openedPortNumber() const { return m_openedNumber; }
    const AdapterIdentity &openedIdentity() const { return m_openedIdentity; }
    // The device port n leads to now, as a start would find it.
    QString resolve(int portNumber) const { return m_resolver ? m_resolver(portNumber) : QString(); }
    // Reads the adapter identity of a device; the system's unless changed.
    void setIdentityReader(IdentityReader reader) { m_identityReader = std::move(reader); }
    AdapterIdentity identityOf(const QString &device) const;

    // Folders searched for other programs' lock files (LCK..<device name>);
    // the system's lock folders unless changed.
    void setLockFolders(const QStringList &folders) { m_lockFolders = folders; }

    // Stops the reader, releases the port and drops received bytes not yet
    // raised. Nothing happens when the link is closed.
    void close();

    // Discards unread input and queued output, writes the bytes and blocks the
    // caller, without dispatching its events, until written or failed. Fails
    // on a closed link, a write error or the write time-out; succeeds for no
    // bytes on an open link (nothing is written).
    Result<void, LineFault> send(const std::vector<std::uint8_t> &bytes);

    // A write of n bytes at the rate fails when not finished within this
    // time: twice what the bytes take on the line (11 bits a byte, the
    // longest character), but never less than kWriteTimeoutFloorMs. A stalled
    // line is found within about half a second for a frame of this protocol
    // at any rate it offers, and the caller is never held much longer.
    static qint64 writeTimeoutMs(std::size_t bytes, int baudRate);
    static constexpr qint64 kWriteTimeoutFloorMs = 500;
    // Replaces that time-out by perByte × n + constant milliseconds.
    void setWriteTimeout(int perByteMs, int constantMs);

    // Received bytes read from the line and not yet raised. While they reach
    // the limit, the reader leaves the rest in the line's own buffers; it
    // reads at most kReadChunk bytes at a time, so the count stays below
    // limit + kReadChunk.
    std::size_t receiveBacklog() const { return m_backlog.load(); }
    void setReceiveBacklogLimit(std::size_t bytes); // 4 MB unless changed
    static constexpr std::size_t kReadChunk = std::size_t(16) << 10;

    // Whether the device is there to be opened (a path that exists, a COM
    // port the system lists): how a lost adapter is seen to come back.
    static bool devicePresent(const QString &device);

signals:
    // One per received byte (0..255), in arrival order, on the link's thread.
    void byteReceived(int value);
    // The open line went away (hang-up, device removed, read error); the link
    // has closed itself. Once per opening, on the link's thread.
    void lineLost(const QString &device);

private:
    class Reader;

    // Reader thread: queue received bytes and wake the link's thread once per batch.
    void enqueue(const char *data, std::size_t size);
    // Link's thread: the reader of that opening lost its device.
    void reportLoss(quint64 opening);
    bool backlogFull() const;
    // Link's thread: one byte of the backlog raised; wakes a waiting reader.
    void releaseBacklog();
    // Link's thread: raise the queued bytes in order, one time slice per
    // turn of the event loop.
    void deliver();

    PortResolver m_resolver;
    int m_portNumber = 1;
    int m_baudRate = 9600;
    std::optional<std::pair<int, int>> m_timeoutOverride; // per byte, constant
    // Counts the openings, so that a loss reported late is not taken for
    // the loss of a later opening.
    quint64 m_opening = 0;
    QStringList m_lockFolders;
    QString m_device;
    int m_openedNumber = 0;
    AdapterIdentity m_openedIdentity;
    IdentityReader m_identityReader;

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
