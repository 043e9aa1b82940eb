/*
 * Shows the whole status text in a message box when a left click lands on the field while its
 * shown text is cut short.
 */
#include "app/status_field.h"

#include "app/operation_front_end.h"

#include <QMouseEvent>

namespace velmora {

StatusField::StatusField(QWidget *parent)
    : ElidedLabel(Qt::ElideRight, parent)
{
}

void StatusField::mouseReleaseEvent(QMouseEvent *event)
{
    ElidedLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && text() != fullText())
        showMessageBox(fullText(), QStringLiteral("信息："), false);
}

} // namespace velmora
