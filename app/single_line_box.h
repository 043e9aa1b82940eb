#pragma once

// The window's single-line boxes: the port number, the baud rate and the
// 79 command boxes. A line break can never stand in one of them (the saved
// file and the frames have no room for it), so one that is pasted, dropped
// or put in by an input method becomes a single space, as it already
// looks. The boxes take text of any length.

#include "app/test_send_panel.h"

#include <QLineEdit>

namespace velmora {

class SingleLineBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SingleLineBox(const QString &text = {}, QWidget *parent = nullptr);

protected:
    // The text as the box keeps it: what the user put in, cleaned.
    virtual QString cleaned(const QString &text) const;

private:
    void clean(const QString &text);
};

// A command box: letters typed or pasted also become capitals as they
// enter; text the program puts in stays as it is. Hovering shows the bytes
// the box sends and their ASCII reading; a text whose last digit has no
// partner carries a warning mark. F2 and the context menu open the command
// helper on the box.
class CommandBox : public SingleLineBox {
    Q_OBJECT
public:
    explicit CommandBox(QWidget *parent = nullptr);

    // Opens the command helper, modal to the window, on the box's text; OK
    // replaces the text as typing would (undo brings the old one back).
    void openCommandHelper();

    // What hovering the box shows.
    QString hint() const;

    // The window's ports, for the helper's test send.
    void setTestSendPorts(TestSendPorts ports) { m_testSendPorts = std::move(ports); }

protected:
    QString cleaned(const QString &text) const override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void markOddDigits();
    QString slotCaption() const;

    QAction *m_oddMark = nullptr;
    TestSendPorts m_testSendPorts;
};

} // namespace velmora
