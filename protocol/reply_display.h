#pragma once

// Turns every received byte into text, two hex digits and a space, one line
// per reply. A reply is what arrives within one quiet-timer period after its
// first byte. A four-byte panel report (address, 77, 88, key mode) is also
// decoded into words, and its key mode chooses the sequencer port's baud
// rate. The display knows no box: it hands out the text to append and the
// rate to choose, and the front end shows them (the window's feedback box,
// the command line's output).

#include <QByteArray>
#include <QObject>
#include <QString>

#include <span>

namespace velmora {

class QuietTimer;

inline constexpr int kQuietPeriodMs = 11;

struct PanelMode {
    const char *code; // the key-mode code as received, two hex digits
    QString text; // the line appended after the address line
    int selectionIndex; // the sequencer's rate item; past the last item means the last
};

std::span<const PanelMode> panelModeTable();

class ReplyDisplay : public QObject {
    Q_OBJECT
public:
    // The timer cuts the stream into replies; its ticks must reach endReply.
    explicit ReplyDisplay(QuietTimer &timer, QObject *parent = nullptr);

    void showReceivedByte(int value);
    void endReply();

    // The reply being received, three characters per byte.
    const QByteArray &replyBuffer() const { return m_reply; }

signals:
    // Text for the end of the feedback; line breaks are CR LF.
    void appended(const QString &text);
    // A panel report's key mode: the item for the sequencer port's rate list.
    void sequencerRateChosen(int index);
    // A reply has ended (after its text).
    void replyEnded();

private:
    QuietTimer &m_timer;
    QByteArray m_reply;
};

} // namespace velmora
