#include "app/window_font.h"

#include <QFontDatabase>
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

// Only the faces that are there: asking for a missing one makes the font
// system search a substitute for it, which costs start-up time.
QStringList installed(const QStringList &faces)
{
    // families() lists what the font system found; hasFamily() would also
    // resolve aliases, a search of its own per face.
    const QStringList families = QFontDatabase::families();
    QStringList out;
    for (const QString &face : faces) {
        if (families.contains(face))
            out << face;
    }
    return out;
}

} // namespace

QFont windowGuiFont()
{
    QFont font;
    font.setFamilies(installed(cjkFaces()));
    // One CJK character is one pixel size wide, and the layout's one-character
    // labels are 10 pixels wide.
    font.setPixelSize(10);
    return font;
}

QFont commandBoxFont()
{
    QFont font;
    font.setFamilies(
        installed(QStringList { QStringLiteral("SimSun"), QStringLiteral("NSimSun") } + cjkFaces()));
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace velmora
