#pragma once

// The command helper's test send (试发): a port (with 端口号's menu of
// present ports) and a rate of its own, a
// button that sends the helper's bytes once to a device wired straight to
// an adapter, and the replies that come back within a few seconds. The
// sending and listening are the engine's (protocol/test_send.h), shared
// with `velmora-cli send`; this is their window front end.

#include "link/port_resolver.h"

#include <QGroupBox>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace velmora {

class ElidedLabel;
class TestSend;
struct TestSendReply;
enum class TestSendEnd;

// The port and rate last chosen, kept for the next helper while the window
// lives.
struct TestSendChoice {
    int port = 0; // 0: none chosen yet
    int rate = 9600;
};

// A test send that went out, for those who judge it (the device library's
// marks): the port's device, the bytes and what came back.
struct TestSendOutcome {
    QString device;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> reply; // every reply's bytes, in order
};

// What the window gives its command helpers for test sends.
struct TestSendPorts {
    PortResolver resolver; // the window's port numbering (端口号); empty: the list's
    PortLister portList; // the present ports, for the port field's menu (as on 端口号); empty: none
    std::function<QString()> controllerDevice; // the device the window's port has open; empty: none
    // The number in the window's 端口号 box, open or not: not offered first.
    std::function<int()> controllerPort;
    std::shared_ptr<TestSendChoice> choice; // shared by the window's helpers; empty: not kept
};

class TestSendPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TestSendPanel(TestSendPorts ports, QWidget *parent = nullptr);
    ~TestSendPanel() override;

    // The bytes the button sends; none while the helper's text does not
    // become a command.
    void setBytes(std::optional<std::vector<std::uint8_t>> bytes);

    bool isListening() const;
    // The last send that went out from this panel; none before one did.
    const std::optional<TestSendOutcome> &lastSend() const { return m_lastSend; }

protected:
    // A hidden helper (closed, accepted, its window gone) stops listening
    // and lets the port go.
    void hideEvent(QHideEvent *event) override;

private:
    void sendOrStop();
    void showReply(const TestSendReply &reply);
    void finished(TestSendEnd end);
    void showPortDevice();
    void showStatus(const QString &text, bool failed);
    void updateButton();
    int firstFreePort() const;
    int portNumber() const; // 0 while the field holds no number

    TestSendPorts m_ports;
    QLineEdit *m_port = nullptr;
    ElidedLabel *m_device = nullptr;
    QComboBox *m_rate = nullptr;
    QPushButton *m_send = nullptr;
    QLabel *m_status = nullptr;
    QTreeWidget *m_replies = nullptr;
    TestSend *m_testSend = nullptr;
    std::optional<std::vector<std::uint8_t>> m_bytes;
    QString m_sentTo; // the port as the status names it
    std::optional<TestSendOutcome> m_lastSend;
};

} // namespace velmora
