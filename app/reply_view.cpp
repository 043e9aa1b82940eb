/*
 * Routes the session's reply text and panel reports into the feedback box, and when a report
 * carries a key mode, selects the matching entry of the sequencer-rate list.
 */
#include "app/reply_view.h"

#include "app/feedback_box.h"
#include "protocol/controller_session.h"
#include "texts/controller_texts.h"

#include <QComboBox>

#include <algorithm>

namespace velmora {

void showReplies(ControllerSession &session, FeedbackBox *feedback, QComboBox *sequencerRates)
{
    QObject::connect(&session, &ControllerSession::replyText, feedback, &FeedbackBox::appendText);
    QObject::connect(&session, &ControllerSession::panelReported, feedback,
        [feedback, sequencerRates](const PanelReport &report) {
            feedback->appendText(panelReportText(report));
            // A report without a mode only adds its text and leaves the rate list as it stands.
            if (!report.mode)
                return;
            // An index past the last item selects the last item.
            sequencerRates->setCurrentIndex(
                std::min(sequencerRateIndex(*report.mode), sequencerRates->count() - 1));
        });
}

} // namespace velmora
