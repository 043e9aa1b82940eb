#pragma once

// The command helper (命令助手): turns a command as a device's manual prints
// it (PWR ON<CR>, <STX>PON<ETX>, hex with a checksum to append) into the hex
// text of a command box, showing live what the box will hold and marking
// what cannot become bytes. The reading and the checksums are the core's
// (model/command_notation.h); this is their window front end. Its test
// send proves the bytes on the device itself before they go into a box.

#include "app/test_send_panel.h"
#include "model/command_notation.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace velmora {

class ElidedLabel;

class CommandHelperDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on a box's text: its bytes in mixed notation, or the text itself
    // in hex mode where it does not read as whole bytes (a fault, an odd
    // digit). `caption` names the box's slot; it may be empty. `ports` are
    // the window's, for the test send.
    CommandHelperDialog(
        const QString &boxText, const QString &caption, TestSendPorts ports = {}, QWidget *parent = nullptr);

    // The hex text for the box (upper case, one space between bytes), input
    // and checksum together. Meaningful while the result is offered.
    QString hexText() const;
    // The last test send that went out from the helper; none before one did.
    std::optional<TestSendOutcome> lastTestSend() const;

private:
    void refresh();
    // The user set the checksum or its range: it is meant for the input as
    // it stands.
    void rangeChosen();
    std::optional<ChecksumRequest> checksumRequest() const;
    InputNotation notation() const;
    QString markedInput(const CommandBuild &build) const;

    QButtonGroup *m_mode = nullptr;
    QLabel *m_notationHelp = nullptr;
    QLineEdit *m_input = nullptr;
    QLabel *m_problems = nullptr;
    QLabel *m_rangeNote = nullptr;
    QLabel *m_hex = nullptr;
    QLabel *m_checksumHex = nullptr;
    QLabel *m_count = nullptr;
    ElidedLabel *m_ascii = nullptr;
    QComboBox *m_checksum = nullptr;
    QSpinBox *m_from = nullptr;
    QSpinBox *m_to = nullptr;
    TestSendPanel *m_testSend = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    CommandBuild m_build;
    // How many bytes the input read as when the range was last chosen; none
    // while it was chosen on an input without bytes.
    std::optional<std::size_t> m_rangeChosenFor;
};

} // namespace velmora
