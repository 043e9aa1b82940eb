#include "app/elided_label.h"

#include <algorithm>

namespace velmora {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    // Whatever room the layout leaves, never more: a long text must not
    // widen the window it stands in.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text, const QString &tail)
{
    m_text = text;
    m_tail = tail;
    setToolTip(fullText());
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const int room = contentsRect().width() - fontMetrics().horizontalAdvance(m_tail);
    setText(fontMetrics().elidedText(m_text, m_mode, std::max(room, 1)) + m_tail);
}

} // namespace velmora
