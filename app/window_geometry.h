#pragma once

#include <QRect>
#include <QSize>

namespace velmora {

// The window's outer size in the layout, frame and caption included.
inline constexpr QSize kLayoutOuterSize { 949, 700 };

// The client size for a window frame that adds `frame` to it (outer size
// minus client size): the layout's outer size where the frame leaves room
// for `layout`, the client size the controls and the status bar need;
// otherwise just large enough for them, whatever the title bar's height.
QSize clientSizeForFrame(QSize frame, QSize layout);

// The top left corner of an outer rectangle of `outer` centred in `area`.
QPoint centredPlace(QSize outer, const QRect &area);

} // namespace velmora
