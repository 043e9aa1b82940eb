#pragma once

// The window's single-line boxes: the port number, the baud rate and the
// 79 command boxes. A line break can never stand in one of them (the saved
// file and the frames have no room for it), so one that is pasted, dropped
// or put in by an input method becomes a single space, as it already
// looks. The boxes take text of any length.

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
// enter; text the program puts in stays as it is.
class CommandBox : public SingleLineBox {
    Q_OBJECT
public:
    explicit CommandBox(QWidget *parent = nullptr);

protected:
    QString cleaned(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace velmora
