#pragma once

// A test send (试发): a command sent once to a device wired straight to an
// adapter (a projector's own RS-232, not the controller), and what the
// device answers within a few seconds, reply by reply with the time since
// the bytes had left. It has a serial link of its own, apart from the
// controller session's: its own port, no quiet timer, no feedback box. The
// window's command helper and `velmora-cli send` both run it, so that they
// cannot differ.

#include "link/port_resolver.h"
#include "link/serial_link.h"
#include "model/result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace velmora {

// How long a test send listens unless told: a device answers a command
// within a second or two.
inline constexpr int kTestSendListenMs = 3000;

struct TestSendRequest {
    int portNumber = 1;
    int baudRate = 9600;
    std::vector<std::uint8_t> bytes; // sent exactly, once
    int listenMs = kTestSendListenMs; // how long replies are collected after the bytes have left
};

struct TestSendReply {
    qint64 ms = 0; // from the moment the bytes had left to the reply's first byte
    std::vector<std::uint8_t> bytes;
};

// Why nothing, or not all, was sent.
struct TestSendFailure {
    enum class Kind {
        ControllerPort, // the port is the one the controller session has open: refused, nothing opened
        NotOpened, // the port did not open (`start` says why)
        NotSent, // the port opened but the bytes did not go out whole (`fault` says why)
        NothingToSend, // no bytes given
    };
    Kind kind = Kind::NotOpened;
    StartError start; // the port number and the device it resolved to, whatever the kind
    LineFault fault = LineFault::NotOpen;
};

// How the listening ended.
enum class TestSendEnd {
    TimeUp, // the listening time passed
    Stopped, // stop() was called
    HungUp, // the device went away (adapter unplugged)
};

class TestSend : public QObject {
    Q_OBJECT
public:
    explicit TestSend(PortResolver resolver, QObject *parent = nullptr);
    ~TestSend() override; // closes the port

    // The device the controller session has open, asked at every start: a
    // test send to it is refused (device bytes must not go into the
    // controller). Unset: nothing is refused.
    void setControllerDevice(std::function<QString()> device) { m_controllerDevice = std::move(device); }

    // Opens the port, sends the bytes and starts listening. Blocks only
    // while the port opens and the bytes go out; replies and the end come
    // as signals. A running test send is stopped first. On failure the port
    // is closed and no signal follows.
    Result<void, TestSendFailure> start(const TestSendRequest &request);

    bool isListening() const;
    // The device the running test send opened; empty when none runs.
    QString device() const;

    // Ends the listening now: the reply under way is reported, the port
    // closed, and finished(Stopped) emitted. Nothing happens when idle.
    void stop();

    // How long a pause in the bytes ends a reply at this rate: 3.5
    // characters (as Modbus frames are cut), at least the controller's 11 ms.
    static int replyGapMs(int baudRate);

signals:
    void replyReceived(const TestSendReply &reply);
    // The port is closed when this is emitted.
    void finished(TestSendEnd end);

private:
    void receive(int value);
    void endReply();
    void finish(TestSendEnd end);

    PortResolver m_resolver;
    std::function<QString()> m_controllerDevice;
    SerialLink *m_link = nullptr;
    QTimer *m_gap = nullptr;
    QTimer *m_listen = nullptr;
    QTimer *m_watch = nullptr;
    QElapsedTimer m_since;
    TestSendReply m_reply;
};

} // namespace velmora
