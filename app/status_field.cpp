#include "app/status_field.h"

#include "app/operation_front_end.h"

#include <QMouseEvent>

namespace velmora {

StatusField::StatusField(QWidget *parent)
    : QLabel(parent)
{
    // Whatever room the status line leaves, never more: a long reason must
    // not widen the fixed window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
}

void StatusField::setFullText(const QString &text)
{
    m_text = text;
    setToolTip(text);
    elide();
}

void StatusField::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void StatusField::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && text() != m_text)
        showMessageBox(m_text, QStringLiteral("信息："), false);
}

void StatusField::elide()
{
    setText(fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(contentsRect().width(), 1)));
}

} // namespace velmora
