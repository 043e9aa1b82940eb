#pragma once

// Turns every received byte into text, two hex digits and a space, one line
// per reply. A reply is what arrives within one quiet-timer period after its
// first byte. A four-byte panel report (address, 77, 88, key mode) is also
// handed out decoded, as a value that the front ends put into words
// (texts/controller_texts.h); its key mode chooses the sequencer port's baud
// rate. The display knows no box: it hands out the text to append and the
// report, and the front end shows them (the window's feedback box, the
// command line's output).

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace velmora {

class QuietTimer;

inline constexpr int kQuietPeriodMs = 11;

// The key modes a panel reports, by their codes 00 to 05.
enum class PanelKeyMode { CustomA, CustomAB, FixedA, FixedAB, Modbus, SingleDouble };

struct PanelReport {
    std::uint8_t address = 0;
    std::uint8_t modeCode = 0;
    std::optional<PanelKeyMode> mode; // none: a code no mode has

    bool operator==(const PanelReport &) const = default;
};

// The sequencer port's rate item a key mode chooses (as kPortRateNames);
// past the last item means the last.
int sequencerRateIndex(PanelKeyMode mode);

class ReplyDisplay : public QObject {
    Q_OBJECT
public:
    // The timer cuts the stream into replies; its ticks must reach endReply.
    explicit ReplyDisplay(QuietTimer &timer, QObject *parent = nullptr);

    void showReceivedByte(int value);
    void endReply();

signals:
    // Text for the end of the feedback; line breaks are CR LF.
    void appended(const QString &text);
    // A panel report, after its reply's line.
    void panelReported(const velmora::PanelReport &report);
    // A reply has ended (after its text and report).
    void replyEnded();

private:
    QuietTimer &m_timer;
    // The reply under way: how many bytes, and the first four of them, all
    // a panel report needs.
    std::array<std::uint8_t, 4> m_head {};
    qsizetype m_length = 0;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::PanelReport)
