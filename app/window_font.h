#pragma once

#include <QFont>

namespace velmora {

// The window's GUI font: a CJK face at a pixel size that lets every caption
// of the layout fit its control (the narrowest, "开" and "关", are 10 pixels
// wide for one character).
QFont windowGuiFont();

// The command boxes' font: 10 pixels, normal weight, a GB2312 face.
QFont commandBoxFont();

} // namespace velmora
