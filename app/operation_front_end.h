#pragma once

// The window as the controller engine's front end: message boxes without
// owner, modal for the whole program, the progress bar, and the controls
// that must rest while an operation runs.

#include "protocol/controller_operations.h"

#include <array>
#include <functional>
#include <vector>

class QProgressBar;
class QPushButton;
class QWidget;

namespace velmora {

// Shows a message box, modal for the whole program; true only when the user
// chose OK (Cancel, Esc and the close button refuse).
bool showMessageBox(const QString &text, const QString &caption, bool withCancel);

class WindowFrontEnd : public OperationFrontEnd {
public:
    struct Controls {
        QProgressBar *progress = nullptr;
        // Disabled while an operation runs; afterwards usable again while
        // the port is started.
        std::array<QPushButton *, 4> deviceButtons {};
        // Disabled while an operation runs: what would change the line or
        // the table under it (the start button, the open command).
        std::vector<QWidget *> restingWhileBusy;
        // Whether the device buttons are usable when no operation runs: the
        // state the port start left.
        std::function<bool()> portStarted;
        // Whether the window is closing: no further box is shown then.
        std::function<bool()> closing;
    };

    explicit WindowFrontEnd(Controls controls);

    bool ask(const OperationMessage &message) override;
    void tell(const OperationMessage &message) override;
    void setProgress(int position) override;
    void setBusy(bool busy) override;

private:
    bool closingNow() const;

    Controls m_controls;
};

} // namespace velmora
