#include "app/drop_down_list.h"

#include <QAbstractItemView>

namespace velmora {

DropDownList::DropDownList(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
}

void DropDownList::showPopup()
{
    QComboBox::showPopup();
    QWidget *popup = view()->window();
    if (popup == window())
        return; // no list of its own to size
    // Qt sizes the list by its item count; the layout wants one height. The
    // list stays on the side Qt chose: below the control, or above it where
    // the screen has no room below.
    const int listHeight = kDroppedHeight - height();
    const QRect control(mapToGlobal(QPoint(0, 0)), size());
    QRect rect = popup->geometry();
    if (rect.center().y() >= control.center().y())
        rect = QRect(rect.left(), control.bottom() + 1, rect.width(), listHeight);
    else
        rect = QRect(rect.left(), control.top() - listHeight, rect.width(), listHeight);
    popup->setGeometry(rect);
    view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
}

} // namespace velmora
