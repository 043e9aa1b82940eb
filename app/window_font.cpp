#include "app/window_font.h"

#include <QStringList>

namespace velmora {

namespace {

// Faces that hold the whole of GB2312, in order of preference: the ones
// Debian's CJK font packages install, then those of Windows and macOS.
QStringList cjkFaces()
{
    return { QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("PingFang SC") };
}

} // namespace

QFont windowGuiFont()
{
    QFont font;
    font.setFamilies(cjkFaces());
    // One CJK character is one pixel size wide, and the layout's one-character
    // labels are 10 pixels wide.
    font.setPixelSize(10);
    return font;
}

QFont commandBoxFont()
{
    QFont font;
    font.setFamilies(QStringList { QStringLiteral("SimSun"), QStringLiteral("NSimSun") } + cjkFaces());
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace velmora
