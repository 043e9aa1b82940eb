/*
 * Each received byte is emitted at once as ready-made hex text, and the first four bytes of the
 * reply are kept while all bytes are counted. endReply, reached by the quiet timer's tick, closes
 * the line and decodes a panel report when exactly four bytes came. It then resets the count and
 * sets the period to zero.
 */
#include "protocol/reply_display.h"

#include "link/quiet_timer.h"

namespace velmora {

namespace {

// The byte text of each value, made once: the receive path builds none.
const std::array<QString, 256> &byteTexts()
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> out;
        for (int v = 0; v < 256; ++v)
            out[std::size_t(v)] = QStringLiteral("%1 ").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        return out;
    }();
    return texts;
}

constexpr std::array kKeyModes { PanelKeyMode::CustomA, PanelKeyMode::CustomAB, PanelKeyMode::FixedA,
    PanelKeyMode::FixedAB, PanelKeyMode::Modbus, PanelKeyMode::SingleDouble };

} // namespace

int sequencerRateIndex(PanelKeyMode mode)
{
    switch (mode) {
    case PanelKeyMode::CustomA: return 0;
    case PanelKeyMode::CustomAB: return 1;
    case PanelKeyMode::FixedA: return 2;
    case PanelKeyMode::FixedAB: return 3;
    // Both of these modes share the last rate item.
    case PanelKeyMode::Modbus:
    case PanelKeyMode::SingleDouble: return 4;
    }
    return 4;
}

ReplyDisplay::ReplyDisplay(QuietTimer &timer, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
{
}

void ReplyDisplay::showReceivedByte(int value)
{
    const auto byte = std::uint8_t(value & 0xFF);
    emit appended(byteTexts()[byte]);
    // Bytes past the fourth are counted but not stored, so a five-byte reply fails the
    // exact-length check in endReply.
    if (m_length < qsizetype(m_head.size()))
        m_head[std::size_t(m_length)] = byte;
    ++m_length;
    m_timer.setPeriod(kQuietPeriodMs);
}

void ReplyDisplay::endReply()
{
    emit appended(QStringLiteral("\r\n"));
    // A panel report: exactly four bytes, 77 and 88 in the middle.
    if (m_length == qsizetype(m_head.size()) && m_head[1] == 0x77 && m_head[2] == 0x88) {
        PanelReport report;
        report.address = m_head[0];
        report.modeCode = m_head[3];
        // Codes 6 to 255 still give a report, with mode left empty.
        if (report.modeCode < kKeyModes.size())
            report.mode = kKeyModes[report.modeCode];
        emit panelReported(report);
    }
    m_length = 0;
    // The period stays zero between replies until the next byte sets it again.
    m_timer.setPeriod(0);
    emit replyEnded();
}

} // namespace velmora
