#include "link/serial_link.h"

#include "link/device_access.h"
#include "link/line_waits.h"
#include "link/lock_files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>

namespace velmora {

namespace {

// How long one turn of the event loop raises received bytes before it lets
// other events in.
constexpr qint64 kDeliverySliceNs = 10'000'000;
// The clock is read once per this many bytes: reading it for every byte
// cost as much as a handler, and a few bytes more overrun the slice by
// microseconds only.
constexpr std::size_t kBytesPerClockRead = 32;

QSerialPort::StopBits stopBitsFromCode(int code)
{
    switch (code) {
    case 2: return QSerialPort::OneAndHalfStop;
    case 3: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

// The time a write may wait for the line: its time-out, cut short to a last
// grace once the program is asked to end. Waited for in slices, so that the
// request is seen however slowly the line takes the bytes.
class WriteWait {
public:
    explicit WriteWait(qint64 timeoutMs)
        : m_deadline(timeoutMs)
    {
    }

    // Why the wait is over; nothing while it may go on.
    std::optional<LineFault> over()
    {
        if (!m_givenUp && lineWaitsGivenUp()) {
            m_givenUp = true;
            if (const QDeadlineTimer grace(kLineWaitGraceMs); grace < m_deadline) {
                m_deadline = grace;
                m_cut = true;
            }
        }
        if (!m_deadline.hasExpired())
            return std::nullopt;
        return m_cut ? LineFault::Interrupted : LineFault::TimedOut;
    }

    QDeadlineTimer slice() const { return std::min(m_deadline, QDeadlineTimer(kLineWaitSliceMs)); }

private:
    QDeadlineTimer m_deadline;
    bool m_givenUp = false;
    bool m_cut = false;
};

// The names this program's copies run under: the window and the command line.
bool isThisProgram(const QString &processName)
{
    return processName == QStringLiteral("velmora") || processName == QStringLiteral("velmora-cli");
}

// Who holds a busy port, as the user is to hear it.
void nameHolder(StartError &error, qint64 pid)
{
    error.holderPid = pid;
    error.holderName = processName(pid);
    error.heldByThisProcess = pid > 0 && pid == QCoreApplication::applicationPid();
    error.heldByThisProgram = error.heldByThisProcess || isThisProgram(error.holderName);
}

} // namespace

// Lives in the reader thread and owns the port there; every call below runs
// in that thread.
class SerialLink::Reader : public QObject {
public:
    Reader(SerialLink &link, quint64 opening)
        : m_link(link)
        , m_opening(opening)
    {
    }

    bool alive() const { return m_alive.load(); }
    bool hungUp() const { return m_hungUp.load(); }

    struct Opened {
        std::optional<StartError::Kind> failure;
        QString why; // the system's words, where it gave some
        AccessAdvice advice {}; // AccessDenied
        std::error_code system {}; // OpenFailed: the system's reason as a code, where known
    };

    Opened open(const QString &device, int baudRate, int stopBitsCode)
    {
        auto port = std::make_unique<QSerialPort>();
        port->setPortName(device);
        if (!port->setBaudRate(baudRate))
            return { StartError::Kind::RateRefused, {} };
        if (!port->setDataBits(QSerialPort::Data8) || !port->setParity(QSerialPort::NoParity)
            || !port->setStopBits(stopBitsFromCode(stopBitsCode))
            || !port->setFlowControl(QSerialPort::NoFlowControl))
            return { StartError::Kind::OpenFailed, port->errorString() };
        // Unlimited by default: a flood would pile up there instead of in
        // the line's own buffers while the window falls behind.
        port->setReadBufferSize(qint64(kReadChunk));
        // open() applies the settings above and fails when the port refuses one.
        if (!port->open(QIODevice::ReadWrite))
            return openFailure(*port, device);
        if (!claimDevice(port->handle()))
            return { StartError::Kind::PortBusy, {} };
        // A pseudo-terminal has no modem lines; an RTS it cannot raise is no
        // reason to refuse the port. DTR stays as the driver has it.
        port->setRequestToSend(true);
        port->clear(QSerialPort::AllDirections);
        port->clearError();
        connect(port.get(), &QSerialPort::readyRead, this, &Reader::readAvailable);
        connect(port.get(), &QSerialPort::errorOccurred, this, &Reader::handleError);
        m_port = std::move(port);
        m_alive = true;
        return {};
    }

    std::optional<LineFault> write(const QByteArray &bytes, qint64 timeoutMs)
    {
        if (!m_alive)
            return m_hungUp ? LineFault::HungUp : LineFault::NotOpen;
        // A reply to an earlier frame that is still unread is lost here.
        // Only the input: the earlier frame has left this end, but on a
        // pseudo-terminal or a virtual port it may still wait in the
        // system's buffers for a far end that reads late, and an output
        // purge would drop it unseen.
        m_port->clear(QSerialPort::Input);
        m_port->clearError();
        // Waiting for the write also reads; with the read buffer full (the
        // window behind) that wait would give up at once. What arrives
        // during one write is little; the limit returns after it.
        m_port->setReadBufferSize(0);
        WriteWait wait(timeoutMs);
        std::optional<LineFault> failure;
        if (m_port->write(bytes) != bytes.size())
            failure = lineFailure(LineFault::WriteError);
        while (!failure && m_port->bytesToWrite() > 0) {
            failure = wait.over();
            if (failure)
                break;
            if (!m_port->waitForBytesWritten(int(wait.slice().remainingTime()))
                && m_port->error() != QSerialPort::TimeoutError)
                failure = lineFailure(LineFault::WriteError);
        }
        while (!failure) {
            failure = wait.over();
            if (failure)
                break;
            const TransmitOutcome outcome = waitUntilTransmitted(m_port->handle(), wait.slice());
            if (outcome == TransmitOutcome::Done)
                break;
            if (outcome == TransmitOutcome::Failed)
                failure = lineFailure(LineFault::WriteError);
            else if (outcome == TransmitOutcome::HungUp)
                failure = LineFault::HungUp;
        }
        if (m_port->isOpen()) {
            // A write that failed or timed out ends there: its rest must not
            // trickle out later, in front of the next frame.
            if (failure)
                m_port->clear(QSerialPort::Output);
            m_port->setReadBufferSize(qint64(kReadChunk));
        }
        if (failure == LineFault::HungUp)
            lose();
        // Bytes that came during the write wait in the port's buffer.
        QMetaObject::invokeMethod(this, &Reader::readAvailable, Qt::QueuedConnection);
        return failure;
    }

    // Reads what the window has room for, one chunk at a time. When the
    // backlog is full the port's buffer fills and stops reading from the
    // line; the link's thread calls again once the window has caught up.
    void readAvailable()
    {
        while (m_port && m_port->isOpen()) {
            if (m_link.backlogFull()) {
                m_link.m_readerWaits = true;
                // Checked again: the window may have caught up in between
                // and seen no one waiting.
                if (m_link.backlogFull())
                    return;
                m_link.m_readerWaits = false;
            }
            // Reading past the buffered bytes re-arms the port's reading.
            const QByteArray data = m_port->read(qint64(kReadChunk));
            if (data.isEmpty())
                return;
            m_link.enqueue(data.constData(), static_cast<std::size_t>(data.size()));
        }
    }

    void shutdown()
    {
        m_alive = false;
        if (m_port)
            m_port->disconnect(this);
        m_port.reset();
    }

private:
    static Opened openFailure(const QSerialPort &port, const QString &device)
    {
        switch (port.error()) {
        case QSerialPort::DeviceNotFoundError: return { StartError::Kind::NoSuchPort, {} };
        case QSerialPort::PermissionError: {
            // The same error for a lock, a second holder and missing rights.
            const auto problem = deviceAccessProblem(device);
            if (!problem)
                return { StartError::Kind::PortBusy, {} };
            return { StartError::Kind::AccessDenied, *problem, deviceAccessAdvice(device) };
        }
        case QSerialPort::UnsupportedOperationError:
            // Also what a device that is no serial port gives; a rate
            // that every port knows is not the reason then.
            if (!QSerialPortInfo::standardBaudRates().contains(port.baudRate()))
                return { StartError::Kind::RateRefused, {} };
            return { StartError::Kind::OpenFailed, port.errorString(), {}, deviceOpenError(device) };
        default: return { StartError::Kind::OpenFailed, port.errorString(), {}, deviceOpenError(device) };
        }
    }

    LineFault lineFailure(LineFault otherwise) const
    {
        return m_hungUp || (m_port && m_port->isOpen() && deviceHungUp(m_port->handle())) ? LineFault::HungUp
                                                                                          : otherwise;
    }

    void handleError(QSerialPort::SerialPortError error)
    {
        // A hung-up device stays readable with nothing to read: left open, the
        // port would wake this thread without end.
        if (!m_alive)
            return;
        const bool lost = error == QSerialPort::ResourceError
            || (error == QSerialPort::ReadError && deviceHungUp(m_port->handle()));
        if (lost)
            lose();
    }

    void lose()
    {
        if (!m_alive)
            return;
        m_hungUp = true;
        m_alive = false;
        // The link hears of it on its own thread; the context drops the
        // call when the link is gone first.
        QMetaObject::invokeMethod(
            &m_link, [link = &m_link, opening = m_opening] { link->reportLoss(opening); },
            Qt::QueuedConnection);
        // Not inside the port's own signal: closing there would pull its
        // notifier from under it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_port)
                    m_port->close();
            },
            Qt::QueuedConnection);
    }

    SerialLink &m_link;
    const quint64 m_opening;
    std::unique_ptr<QSerialPort> m_port;
    std::atomic<bool> m_alive { false };
    std::atomic<bool> m_hungUp { false };
};

SerialLink::SerialLink(PortResolver resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(std::move(resolver))
    , m_lockFolders(systemLockFolders())
    , m_resume(new QTimer(this))
{
    m_resume->setSingleShot(true);
    m_resume->setInterval(0);
    connect(m_resume, &QTimer::timeout, this, &SerialLink::deliver);
}

SerialLink::~SerialLink()
{
    close();
}

void SerialLink::setPortNumber(int n)
{
    m_portNumber = std::max(n, 1);
}

void SerialLink::setBaudRate(int rate)
{
    m_baudRate = std::max(rate, 0);
}

void SerialLink::setWriteTimeout(int perByteMs, int constantMs)
{
    m_timeoutOverride = std::pair(std::max(perByteMs, 0), std::max(constantMs, 0));
}

qint64 SerialLink::writeTimeoutMs(std::size_t bytes, int baudRate)
{
    constexpr qint64 kBitsPerByte = 11; // start, 8 data, parity, 2 stop: the longest a byte takes
    const qint64 lineMs = qint64(bytes) * kBitsPerByte * 1000 / std::max(baudRate, 1);
    return std::max(kWriteTimeoutFloorMs, 2 * lineMs);
}

AdapterIdentity SerialLink::identityOf(const QString &device) const
{
    return m_identityReader ? m_identityReader(device) : systemAdapterIdentity(device);
}

bool SerialLink::devicePresent(const QString &device)
{
    return deviceIsPresent(device);
}

void SerialLink::reportLoss(quint64 opening)
{
    if (opening != m_opening || !m_reader)
        return;
    emit lineLost(m_device);
}

bool SerialLink::isOpen() const
{
    return m_reader && m_reader->alive();
}

QString SerialLink::device() const
{
    return isOpen() ? m_device : QString();
}

void SerialLink::setReceiveBacklogLimit(std::size_t bytes)
{
    m_backlogLimit = std::max<std::size_t>(bytes, 1);
}

bool SerialLink::backlogFull() const
{
    return m_backlog.load() >= m_backlogLimit.load();
}

Result<void, StartError> SerialLink::start()
{
    close();
    m_device.clear();
    m_openedNumber = 0;
    m_openedIdentity = {};
    StartError error { StartError::Kind::NoSuchPort, m_portNumber, {}, 0, m_baudRate, {} };
    // Some USB-serial drivers bring the machine down on a rate of 0: it never
    // reaches the driver.
    if (m_baudRate <= 0) {
        error.kind = StartError::Kind::RateRefused;
        return failure(error);
    }
    error.device = m_resolver ? m_resolver(m_portNumber) : QString();
    if (error.device.isEmpty())
        return failure(error);
    // Never another device than the name means: the library would open a
    // name that is not UTF-8 as a different one.
    const auto name = serialLibraryName(error.device);
    if (!name) {
        error.kind = name.reason();
        return failure(error);
    }
    error.device = name.value();
    // A pin to a plain file would otherwise fail in the serial library's
    // English words, after its lock file was made.
    if (!isDeviceNode(error.device)) {
        error.kind = StartError::Kind::NotADevice;
        return failure(error);
    }
    // Checked here, not left to QSerialPort: its own lock takes a lock older
    // than 30 s, or one it cannot parse, as stale and replaces it.
    if (const qint64 holder = lockFileHolder(error.device, m_lockFolders, &error.strangeLockFile);
        holder != 0) {
        error.kind = StartError::Kind::PortBusy;
        if (holder > 0)
            nameHolder(error, holder);
        return failure(error);
    }

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("serial reader"));
    m_reader = new Reader(*this, ++m_opening);
    m_reader->moveToThread(m_thread);
    m_thread->start();

    Reader::Opened opened;
    QMetaObject::invokeMethod(
        m_reader,
        [reader = m_reader, device = error.device, rate = m_baudRate, code = stopBits()] {
            return reader->open(device, rate, code);
        },
        Qt::BlockingQueuedConnection, &opened);
    if (!opened.failure) {
        m_device = error.device;
        m_openedNumber = m_portNumber;
        m_openedIdentity = identityOf(m_device);
        return {};
    }
    close();
    error.kind = *opened.failure;
    error.systemText = opened.why;
    error.system = opened.system;
    if (error.kind == StartError::Kind::PortBusy) {
        // The one that took the device's lock is the one in the way; any
        // other process that has it open (a simulator keeping its terminal)
        // only where none did.
        const qint64 locker = deviceLockHolder(error.device);
        nameHolder(error, locker > 0 ? locker : deviceHolder(error.device));
    }
    error.group = opened.advice.group;
    error.user = opened.advice.user;
    error.groupNotYetActive = opened.advice.memberNotYetActive;
    return failure(error);
}

void SerialLink::close()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader] { reader->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // The thread has ended: nothing runs in it any more.
    delete m_reader;
    m_reader = nullptr;
    delete m_thread;
    m_thread = nullptr;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.clear();
        m_wakePending = false;
    }
    m_backlog = 0;
    m_readerWaits = false;
    m_delivering.clear();
    m_deliverPos = 0;
}

Result<void, LineFault> SerialLink::send(const std::vector<std::uint8_t> &bytes)
{
    if (!isOpen())
        return failure(m_reader && m_reader->hungUp() ? LineFault::HungUp : LineFault::NotOpen);
    if (bytes.empty())
        return {};
    const QByteArray data(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    const qint64 timeoutMs = m_timeoutOverride
        ? qint64(m_timeoutOverride->first) * static_cast<qint64>(bytes.size())
            + qint64(m_timeoutOverride->second)
        : writeTimeoutMs(bytes.size(), m_baudRate);
    std::optional<LineFault> fault;
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader, data, timeoutMs] { return reader->write(data, timeoutMs); },
        Qt::BlockingQueuedConnection, &fault);
    if (fault)
        return failure(*fault);
    return {};
}

void SerialLink::enqueue(const char *data, std::size_t size)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.insert(m_queue.end(), bytes, bytes + size);
        m_backlog += size;
        if (m_wakePending)
            return;
        m_wakePending = true;
    }
    // The link as context: a wake-up still queued when it is destroyed is
    // discarded with it. One that outlives a close finds the queue emptied.
    QMetaObject::invokeMethod(
        this, [this] { deliver(); }, Qt::QueuedConnection);
}

void SerialLink::deliver()
{
    // Under a steady flood the list never runs empty: without dropping the
    // bytes already raised it would keep the whole stream.
    if (m_deliverPos > m_delivering.size() / 2) {
        m_delivering.erase(m_delivering.begin(), m_delivering.begin() + std::ptrdiff_t(m_deliverPos));
        m_deliverPos = 0;
    }
    {
        std::lock_guard lock(m_queueMutex);
        if (m_delivering.empty())
            m_delivering.swap(m_queue);
        else
            m_delivering.insert(m_delivering.end(), m_queue.begin(), m_queue.end());
        m_queue.clear();
        m_wakePending = false;
    }
    // A delivery that used up its slice goes on from its timer, after the
    // timers that are due; a wake-up for a newer batch must not jump ahead.
    if (m_resume->isActive())
        return;
    const QPointer<SerialLink> self(this);
    QElapsedTimer slice;
    slice.start();
    while (m_deliverPos < m_delivering.size()) {
        const std::uint8_t value = m_delivering[m_deliverPos++];
        releaseBacklog();
        emit byteReceived(value);
        // A handler may destroy the link; one that restarts it empties the
        // list through close().
        if (!self)
            return;
        // A flood (megabytes queued while the handlers were busy) must not
        // hold the thread: after one slice the rest waits its turn behind
        // timers, input and repaints, still in order.
        if (m_deliverPos % kBytesPerClockRead == 0 && m_deliverPos < m_delivering.size()
            && slice.nsecsElapsed() > kDeliverySliceNs) {
            m_resume->start();
            return;
        }
    }
    m_delivering.clear();
    m_deliverPos = 0;
}

void SerialLink::releaseBacklog()
{
    const std::size_t left = --m_backlog;
    if (left >= m_backlogLimit.load() || !m_readerWaits.load() || !m_readerWaits.exchange(false))
        return;
    // Its port has stopped reading from the line: read on.
    QMetaObject::invokeMethod(m_reader, &Reader::readAvailable, Qt::QueuedConnection);
}

} // namespace velmora
