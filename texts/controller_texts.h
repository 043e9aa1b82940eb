#pragma once

// The words for what the controller engine reports as values: its
// operations' questions and messages, and a panel's report. The window
// shows them in its message boxes and feedback box, velmora-cli prints
// them; the words are the same for both.

#include "protocol/controller_operations.h"
#include "protocol/reply_display.h"

#include <QString>

namespace velmora {

struct MessageWords {
    QString text; // line breaks are CR LF
    QString caption; // the box's title
};

MessageWords messageWords(const OperationMessage &message);

// The message of an operation the line failed (OperationMessage::Kind::LineFailed).
QString failureText();

// The lines a panel report adds to the feedback after its bytes, each
// ending in CR LF: the address, then the key mode (an empty line for a
// code no mode has).
QString panelReportText(const PanelReport &report);

} // namespace velmora
