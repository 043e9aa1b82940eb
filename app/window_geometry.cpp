/*
 * Sizes the window's client area from its frame, and centres an outer rectangle in an area.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace velmora {

QSize clientSizeForFrame(QSize frame, QSize layout)
{
    // A frame of 16×39 gives 933×661, unless the layout needs more.
    const QSize fitted = kLayoutOuterSize - frame;
    return { std::max(fitted.width(), layout.width()), std::max(fitted.height(), layout.height()) };
}

QPoint centredPlace(QSize outer, const QRect &area)
{
    QRect rect(QPoint(), outer);
    rect.moveCenter(area.center());
    return rect.topLeft();
}

} // namespace velmora
