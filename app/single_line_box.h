#pragma once

// The window's single-line boxes: the port number, the baud rate and the
// 79 command boxes. A line break can never stand in one of them (the saved
// file and the frames have no room for it), so one that is pasted, dropped
// or put in by an input method becomes a single space, as it already
// looks. Only what comes in is cleaned: the text already in the box stays
// as it is.
//
// A box holds at most kMaxLength characters, as much as the configuration
// file gives back of a value. The box lays out its whole text at every
// change, so a paste of megabytes would stall the window for seconds; what
// does not fit is cut off and the box reports it (inputRejected).

#include "app/test_send_panel.h"
#include "config/profile_text.h"

#include <QLineEdit>

#include <array>
#include <functional>

class QMenu;

namespace velmora {

struct CommandSlot;

class SingleLineBox : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = int(kProfileValueLimit);

    explicit SingleLineBox(const QString &text = {}, QWidget *parent = nullptr);

protected:
    // What the user put in, as the box keeps it.
    virtual QString cleaned(const QString &inserted) const;

    void keyPressEvent(QKeyEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Runs `edit` as a change that brings back text the box held before
    // (undo, redo, a drag within the box): nothing of it is cleaned again.
    void restoring(const std::function<void()> &edit);

private:
    void clean(const QString &text);

    QString m_before; // the text before the latest edit
    bool m_restoring = false;
};

// A command box: the letters a-z typed or pasted also become capitals as
// they enter (the hexadecimal letters; no other letter changes); text the
// program puts in, or that was in the box before, stays as it is. Hovering shows the bytes
// the box sends and their ASCII reading. A text that 写入数据 would refuse
// (not hex, too long) carries an error mark, one that it sends otherwise
// than it reads (a last digit without a partner; a fault in a box the write
// does not check) a warning mark; the mark's tooltip says why and a click
// on it opens the helper. F2 and the context menu open the command helper
// on the box.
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

    // Adds items of the box's group (the device library's) to the end of
    // its context menu; each item acts on its own.
    void setMenuExtension(std::function<void(QMenu &menu)> extend) { m_extendMenu = std::move(extend); }

protected:
    QString cleaned(const QString &text) const override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Mark { OddDigits, Refused, SentOtherwise };

    void updateMark();
    QAction *mark(Mark kind);
    // The slot whose box this is (by its object name); null for none.
    const CommandSlot *slot() const;
    QString slotCaption() const;

    std::array<QAction *, 3> m_marks {};
    TestSendPorts m_testSendPorts;
    std::function<void(QMenu &menu)> m_extendMenu;
};

} // namespace velmora
