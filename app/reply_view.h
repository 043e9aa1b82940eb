#pragma once

// Where the window shows what the controller answers: the replies go to the
// end of the feedback box, and a panel report's key mode selects the
// sequencer port's rate.

class QComboBox;

namespace velmora {

class ControllerSession;
class FeedbackBox;

void showReplies(ControllerSession &session, FeedbackBox *feedback, QComboBox *sequencerRates);

} // namespace velmora
