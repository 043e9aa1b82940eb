#pragma once

// The permanent field at the right of the status bar. The status bar keeps
// the height of one line, so a text longer than the field shows its start
// with "…"; the whole text is its tool tip, and a click shows it in a box.

#include "app/elided_label.h"

namespace velmora {

class StatusField : public ElidedLabel {
    Q_OBJECT
public:
    explicit StatusField(QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace velmora
