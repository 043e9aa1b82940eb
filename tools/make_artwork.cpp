// Draws the window icon, the installed program's icons (resources/icons/)
// and the two DIP-switch pictures of the instructions page into resources/;
// those files are committed, so the build never draws them. With
// --setup-picture it draws only the Windows setup's side picture (its
// welcome and finish pages), which the Windows build makes each time from
// the same artwork.
//
//   velmora-make-artwork [output-folder]     (default: the source tree's resources/)
//   velmora-make-artwork --setup-picture FILE.bmp

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QSvgGenerator>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Shared helpers

// Three passes of a box blur approximate a Gaussian; used for soft shadows.
void boxBlur(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> sums(static_cast<size_t>(std::max(w, h) + 1) * 4);
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        std::vector<QRgb> line(static_cast<size_t>(length));
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < length; ++i)
                line[i] = horizontal ? reinterpret_cast<const QRgb *>(image.constScanLine(l))[i]
                                     : reinterpret_cast<const QRgb *>(image.constScanLine(i))[l];
            // Prefix sums per channel make each output an O(1) window average.
            for (int c = 0; c < 4; ++c)
                sums[c] = 0;
            for (int i = 0; i < length; ++i) {
                const QRgb p = line[i];
                const int v[4] = { qAlpha(p), qRed(p), qGreen(p), qBlue(p) };
                for (int c = 0; c < 4; ++c)
                    sums[(i + 1) * 4 + c] = sums[i * 4 + c] + v[c];
            }
            for (int i = 0; i < length; ++i) {
                const int lo = std::max(0, i - radius);
                const int hi = std::min(length, i + radius + 1);
                const int n = 2 * radius + 1; // outside the image counts as transparent
                int v[4];
                for (int c = 0; c < 4; ++c)
                    v[c] = (sums[hi * 4 + c] - sums[lo * 4 + c]) / n;
                const QRgb out = qRgba(v[1], v[2], v[3], v[0]);
                if (horizontal)
                    reinterpret_cast<QRgb *>(image.scanLine(l))[i] = out;
                else
                    reinterpret_cast<QRgb *>(image.scanLine(i))[l] = out;
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// A soft shadow of a shape, drawn under everything else.
void drawShadow(QImage &target, const QTransform &toPixels, const QPainterPath &shape, QPointF offset,
    double blurRadius, int alpha)
{
    QImage shadow(target.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toPixels);
        p.translate(offset);
        p.fillPath(shape, QColor(0, 0, 0, alpha));
    }
    boxBlur(shadow, std::max(1, qRound(blurRadius * toPixels.m11() / 2)));
    QPainter p(&target);
    p.drawImage(0, 0, shadow);
}

QFont pixelFont(double pixelSize, int weight = QFont::Bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text in logical units: the painter is scaled, so the font is sized in device
// pixels and the painter is unscaled around the text to keep glyphs crisp.
void drawText(QPainter &p, const QRectF &logicalRect, const QString &text, double logicalPixelSize,
    const QColor &color, int flags = Qt::AlignCenter)
{
    const QTransform t = p.transform();
    const double s = t.m11();
    p.save();
    p.resetTransform();
    p.setFont(pixelFont(logicalPixelSize * s));
    p.setPen(color);
    p.drawText(t.mapRect(logicalRect), flags, text);
    p.restore();
}

bool save(const QImage &image, const QString &path)
{
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    if (!straight.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s  %dx%d\n", qPrintable(path), straight.width(), straight.height());
    return true;
}

// ---------------------------------------------------------------------------
// The DIP switches. Drawn on a 220 x 170 logical canvas and scaled to the
// picture's size, so both pictures show the same device.

constexpr double kCanvasW = 220;
constexpr double kCanvasH = 170;

const QRectF kBoard(6, 6, 208, 158);
constexpr double kBodyTop = 30;
constexpr double kBodyW = 86;
constexpr double kBodyH = 110;
constexpr double kRedLeft = 18;
constexpr double kBlueLeft = 116;
constexpr double kSlotOffset[2] = { 13, 49 }; // from the body's left edge
constexpr double kSlotW = 24;
constexpr double kSlotTop = 58;
constexpr double kSlotH = 62;
constexpr double kLeverH = 28;

struct SwitchColours {
    QColor light, mid, dark;
};

void drawBoard(QPainter &p)
{
    QPainterPath board;
    board.addRoundedRect(kBoard, 9, 9);

    QRadialGradient base(QPointF(80, 50), 210);
    base.setColorAt(0, QColor(0x1d, 0x4a, 0x33));
    base.setColorAt(1, QColor(0x0a, 0x22, 0x16));
    p.fillPath(board, base);

    p.save();
    p.setClipPath(board);

    // Fibre-glass grain: a fixed seed keeps the artwork reproducible.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<double> x(kBoard.left(), kBoard.right());
    std::uniform_real_distribution<double> y(kBoard.top(), kBoard.bottom());
    std::uniform_int_distribution<int> a(8, 34);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 1400; ++i) {
        const bool lighter = (i % 3) != 0;
        p.setBrush(lighter ? QColor(120, 200, 150, a(rng)) : QColor(0, 0, 0, a(rng)));
        p.drawEllipse(QPointF(x(rng), y(rng)), 0.55, 0.55);
    }

    // Copper traces under the solder mask, from the pads to the board's edges.
    QPen trace(QColor(0x2e, 0x74, 0x4e), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trace);
    p.setBrush(Qt::NoBrush);
    for (double bodyLeft : { kRedLeft, kBlueLeft }) {
        for (int i = 0; i < 2; ++i) {
            const double cx = bodyLeft + kSlotOffset[i] + kSlotW / 2;
            const double out = (i == 0) ? -1 : 1;
            QPainterPath up;
            up.moveTo(cx, 18);
            up.lineTo(cx, 12);
            up.lineTo(cx + out * 6, 6);
            p.drawPath(up);
            QPainterPath down;
            down.moveTo(cx, 152);
            down.lineTo(cx, 158);
            down.lineTo(cx + out * 6, 164);
            p.drawPath(down);
        }
    }
    p.drawLine(QPointF(110, 48), QPointF(110, 124));
    // Vias between the two switches.
    for (double vy : { 48.0, 86.0, 124.0 }) {
        p.setPen(QPen(QColor(0xc9, 0xa2, 0x4c), 1.4));
        p.setBrush(QColor(0x10, 0x18, 0x12));
        p.drawEllipse(QPointF(110, vy), 2.2, 2.2);
    }
    p.restore();

    // A thin lit edge sells the board's thickness.
    QLinearGradient edge(kBoard.topLeft(), kBoard.bottomRight());
    edge.setColorAt(0, QColor(150, 220, 180, 110));
    edge.setColorAt(1, QColor(0, 0, 0, 120));
    p.setPen(QPen(QBrush(edge), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(kBoard.adjusted(0.6, 0.6, -0.6, -0.6), 8.5, 8.5);
}

void drawPinsAndPads(QPainter &p, double bodyLeft)
{
    for (const double slotOffset : kSlotOffset) {
        const double cx = bodyLeft + slotOffset + kSlotW / 2;
        for (const double padTop : { 16.0, 145.0 }) {
            QLinearGradient solder(0, padTop, 0, padTop + 9);
            solder.setColorAt(0, QColor(0xee, 0xee, 0xe8));
            solder.setColorAt(0.5, QColor(0xb8, 0xb8, 0xb2));
            solder.setColorAt(1, QColor(0x8a, 0x8a, 0x86));
            p.setPen(QPen(QColor(0x6a, 0x5a, 0x30), 0.6));
            p.setBrush(solder);
            p.drawRoundedRect(QRectF(cx - 6.5, padTop, 13, 9), 2.5, 2.5);
        }
        // The legs between pad and body.
        QLinearGradient leg(cx - 3, 0, cx + 3, 0);
        leg.setColorAt(0, QColor(0x9a, 0x9a, 0x98));
        leg.setColorAt(0.4, QColor(0xf4, 0xf4, 0xf2));
        leg.setColorAt(1, QColor(0x80, 0x80, 0x7e));
        p.setPen(Qt::NoPen);
        p.setBrush(leg);
        p.drawRect(QRectF(cx - 3, 19, 6, kBodyTop - 19));
        p.drawRect(QRectF(cx - 3, kBodyTop + kBodyH, 6, 149 - kBodyTop - kBodyH));
    }
}

void drawSwitch(QPainter &p, double bodyLeft, const SwitchColours &colours, bool leversUp)
{
    const QRectF body(bodyLeft, kBodyTop, kBodyW, kBodyH);

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, colours.light);
    fill.setColorAt(0.45, colours.mid);
    fill.setColorAt(1, colours.dark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(body, 5, 5);

    // Soft light from the upper left across the moulded plastic.
    QLinearGradient sheen(body.topLeft(), body.topRight());
    sheen.setColorAt(0, QColor(255, 255, 255, 60));
    sheen.setColorAt(0.35, QColor(255, 255, 255, 14));
    sheen.setColorAt(1, QColor(0, 0, 0, 40));
    p.setBrush(sheen);
    p.drawRoundedRect(body, 5, 5);

    // Bevel: lit top-left rim, shaded bottom-right rim.
    QLinearGradient rim(body.topLeft(), body.bottomRight());
    rim.setColorAt(0, QColor(255, 255, 255, 150));
    rim.setColorAt(0.5, QColor(255, 255, 255, 20));
    rim.setColorAt(1, QColor(0, 0, 0, 140));
    p.setPen(QPen(QBrush(rim), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(0.7, 0.7, -0.7, -0.7), 4.5, 4.5);

    // "ON" above the levers, with a faint emboss shadow.
    const QRectF onRect(bodyLeft, kBodyTop + 4, kBodyW, 24);
    drawText(p, onRect.translated(0.6, 0.8), QStringLiteral("ON"), 19, QColor(0, 0, 0, 90));
    drawText(p, onRect, QStringLiteral("ON"), 19, QColor(0xfb, 0xfb, 0xf6));

    for (int i = 0; i < 2; ++i) {
        const QRectF slot(bodyLeft + kSlotOffset[i], kSlotTop, kSlotW, kSlotH);

        // The recess, darker at the top where the body overhangs it.
        QLinearGradient well(slot.topLeft(), slot.bottomLeft());
        well.setColorAt(0, QColor(0x05, 0x05, 0x06));
        well.setColorAt(1, QColor(0x24, 0x24, 0x26));
        p.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
        p.setBrush(well);
        p.drawRoundedRect(slot, 2.5, 2.5);
        p.setPen(QPen(QColor(255, 255, 255, 70), 0.9));
        p.drawLine(
            QPointF(slot.left() + 2, slot.bottom() + 0.6), QPointF(slot.right() - 2, slot.bottom() + 0.6));

        const double leverTop = leversUp ? slot.top() + 2 : slot.bottom() - 2 - kLeverH;
        const QRectF lever(slot.left() + 2, leverTop, kSlotW - 4, kLeverH);

        // Shadow the lever casts into the recess.
        QPainterPath leverShape;
        leverShape.addRoundedRect(lever, 2, 2);
        p.save();
        p.setClipRect(slot);
        p.setPen(Qt::NoPen);
        for (int k = 3; k >= 1; --k) {
            p.setBrush(QColor(0, 0, 0, 50));
            p.drawRoundedRect(lever.translated(0.5 * k, 1.2 * k), 2, 2);
        }
        p.restore();

        QLinearGradient cap(lever.topLeft(), lever.bottomLeft());
        cap.setColorAt(0, QColor(0xff, 0xfe, 0xf9));
        cap.setColorAt(0.6, QColor(0xec, 0xe8, 0xdf));
        cap.setColorAt(1, QColor(0xc4, 0xbf, 0xb4));
        p.setPen(QPen(QColor(0x8c, 0x86, 0x7a), 0.7));
        p.setBrush(cap);
        p.drawPath(leverShape);

        // Grip ridges across the lever.
        for (int r = 0; r < 3; ++r) {
            const double ry = lever.top() + 9 + r * 5;
            p.setPen(QPen(QColor(0xa4, 0x9e, 0x92), 0.9));
            p.drawLine(QPointF(lever.left() + 3, ry), QPointF(lever.right() - 3, ry));
            p.setPen(QPen(QColor(255, 255, 255, 200), 0.7));
            p.drawLine(QPointF(lever.left() + 3, ry + 0.9), QPointF(lever.right() - 3, ry + 0.9));
        }

        const QRectF numberRect(slot.left() - 4, slot.bottom() + 1, kSlotW + 8, 18);
        drawText(p, numberRect.translated(0.5, 0.7), QString::number(i + 1), 14, QColor(0, 0, 0, 90));
        drawText(p, numberRect, QString::number(i + 1), 14, QColor(0xfb, 0xfb, 0xf6));
    }
}

QImage switchPicture(QSize size, bool redUp)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // Uniform scale, centred, so the switches keep their proportions.
    const double s = std::min(size.width() / kCanvasW, size.height() / kCanvasH);
    QTransform toPixels;
    toPixels.translate((size.width() - kCanvasW * s) / 2, (size.height() - kCanvasH * s) / 2);
    toPixels.scale(s, s);

    QPainterPath board;
    board.addRoundedRect(kBoard, 9, 9);
    drawShadow(image, toPixels, board, QPointF(1.5, 2.5), 4, 150);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setTransform(toPixels);

    drawBoard(p);
    drawPinsAndPads(p, kRedLeft);
    drawPinsAndPads(p, kBlueLeft);

    // Each switch body throws a small shadow onto the board.
    p.setPen(Qt::NoPen);
    for (double left : { kRedLeft, kBlueLeft }) {
        for (int k = 4; k >= 1; --k) {
            p.setBrush(QColor(0, 0, 0, 28));
            p.drawRoundedRect(QRectF(left, kBodyTop, kBodyW, kBodyH).translated(0.6 * k, 0.9 * k), 5, 5);
        }
    }

    drawSwitch(
        p, kRedLeft, { QColor(0xf0, 0x52, 0x46), QColor(0xc8, 0x22, 0x1c), QColor(0x86, 0x10, 0x0e) }, redUp);
    drawSwitch(p, kBlueLeft, { QColor(0x4a, 0x8c, 0xee), QColor(0x1f, 0x58, 0xc0), QColor(0x10, 0x30, 0x78) },
        !redUp);
    return image;
}

// ---------------------------------------------------------------------------
// The window icon: a projection screen lit by a beam from a small controller
// box, on a rounded tile. Bold shapes so that it still reads at 16 pixels.
// Drawn on a 256-unit canvas; the PNGs, the Windows icon and the scalable
// icon are all this one drawing.

QPainterPath iconTile()
{
    QPainterPath tile;
    tile.addRoundedRect(QRectF(10, 10, 236, 236), 54, 54);
    return tile;
}

// Everything above the tile's shadow, on a painter already scaled to the
// 256-unit canvas.
void paintIcon(QPainter &p)
{
    const QRectF tileRect(10, 10, 236, 236);
    const QPainterPath tile = iconTile();
    QLinearGradient tileFill(0, 10, 0, 246);
    tileFill.setColorAt(0, QColor(0x2b, 0x3f, 0x8f));
    tileFill.setColorAt(1, QColor(0x10, 0x15, 0x38));
    p.fillPath(tile, tileFill);
    p.setPen(QPen(QColor(255, 255, 255, 45), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tileRect.adjusted(1.5, 1.5, -1.5, -1.5), 52.5, 52.5);

    p.save();
    p.setClipPath(tile);

    // The beam: a warm cone from the lens up to the screen.
    const QPointF lens(128, 190);
    const QRectF screen(40, 42, 176, 104);
    QPainterPath beam;
    beam.moveTo(lens + QPointF(-7, 0));
    beam.lineTo(screen.left() + 6, screen.bottom() - 6);
    beam.lineTo(screen.right() - 6, screen.bottom() - 6);
    beam.lineTo(lens + QPointF(7, 0));
    beam.closeSubpath();
    QLinearGradient beamFill(lens, QPointF(lens.x(), screen.bottom()));
    beamFill.setColorAt(0, QColor(0xff, 0xd5, 0x6b, 230));
    beamFill.setColorAt(1, QColor(0xff, 0xd5, 0x6b, 70));
    p.setPen(Qt::NoPen);
    p.fillPath(beam, beamFill);

    // The screen, with its frame and the picture on it.
    QPainterPath screenShape;
    screenShape.addRoundedRect(screen, 10, 10);
    QLinearGradient screenFill(screen.topLeft(), screen.bottomLeft());
    screenFill.setColorAt(0, QColor(0xff, 0xff, 0xff));
    screenFill.setColorAt(1, QColor(0xd6, 0xde, 0xee));
    p.fillPath(screenShape, screenFill);
    p.setPen(QPen(QColor(0x0b, 0x10, 0x2a, 140), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(screenShape);

    // A play mark in the middle of the screen.
    const QPointF c = screen.center();
    QPainterPath play;
    play.moveTo(c + QPointF(-20, -28));
    play.lineTo(c + QPointF(30, 0));
    play.lineTo(c + QPointF(-20, 28));
    play.closeSubpath();
    QLinearGradient playFill(c + QPointF(0, -28), c + QPointF(0, 28));
    playFill.setColorAt(0, QColor(0xff, 0xa7, 0x26));
    playFill.setColorAt(1, QColor(0xe8, 0x6a, 0x0c));
    p.setPen(QPen(QColor(0xe8, 0x6a, 0x0c), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(playFill);
    p.drawPath(play);

    // The controller box with its lens and a status light.
    const QRectF box(74, 178, 108, 42);
    QLinearGradient boxFill(box.topLeft(), box.bottomLeft());
    boxFill.setColorAt(0, QColor(0xe9, 0xec, 0xf2));
    boxFill.setColorAt(1, QColor(0x9a, 0xa3, 0xb5));
    p.setPen(QPen(QColor(0x0b, 0x10, 0x2a, 160), 2));
    p.setBrush(boxFill);
    p.drawRoundedRect(box, 10, 10);
    QRadialGradient lensFill(lens + QPointF(-3, -3), 14);
    lensFill.setColorAt(0, QColor(0xff, 0xf4, 0xc8));
    lensFill.setColorAt(0.5, QColor(0xff, 0xc2, 0x3d));
    lensFill.setColorAt(1, QColor(0x8a, 0x4a, 0x06));
    p.setPen(QPen(QColor(0x23, 0x29, 0x3d), 3));
    p.setBrush(lensFill);
    p.drawEllipse(QPointF(lens.x(), box.center().y()), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0xd1, 0x6f));
    p.drawEllipse(QPointF(box.right() - 16, box.center().y()), 4.5, 4.5);
    p.setBrush(QColor(0x23, 0x29, 0x3d));
    p.drawRoundedRect(QRectF(box.left() + 10, box.center().y() - 2.5, 22, 5), 2.5, 2.5);
    p.restore();
}

QImage icon(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double s = side / 256.0;
    QTransform toPixels;
    toPixels.scale(s, s);
    drawShadow(image, toPixels, iconTile(), QPointF(0, 4), 8, 120);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toPixels);
    paintIcon(p);
    return image;
}

// The scalable icon for desktops that draw icons at any size. An SVG from
// Qt has no blur, so the tile's soft shadow becomes a few translucent steps.
bool saveScalableIcon(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRectF(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Velmora"));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    p.setPen(Qt::NoPen);
    for (int step = 6; step >= 1; --step)
        p.fillPath(iconTile().translated(0, step * 1.2), QColor(0, 0, 0, 22));
    paintIcon(p);
    p.end();
    std::printf("%s  scalable\n", qPrintable(path));
    return true;
}

// A Windows icon file holding every size: the small ones as 32-bit bitmaps
// with alpha (which every Windows version reads), 256 as PNG (the form
// Windows expects for that size).
QByteArray icoBitmap(const QImage &image)
{
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    const int w = straight.width();
    const int h = straight.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    s << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32) << quint32(0)
      << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = h - 1; y >= 0; --y) { // bottom-up
        const auto *line = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
        for (int x = 0; x < w; ++x)
            s << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
              << quint8(qAlpha(line[x]));
    }
    // The mask marks the fully transparent pixels, for programs that ignore alpha.
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        s.writeRawData(row.constData(), maskStride);
    }
    return out;
}

bool saveWindowsIcon(const std::vector<QImage> &images, const QString &path)
{
    std::vector<QByteArray> data;
    for (const QImage &image : images) {
        if (image.width() >= 256) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
            data.push_back(png);
        } else {
            data.push_back(icoBitmap(image));
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    QDataStream s(&file);
    s.setByteOrder(QDataStream::LittleEndian);
    const auto count = static_cast<quint16>(images.size());
    s << quint16(0) << quint16(1) << count; // ICONDIR: an icon, `count` images
    quint32 offset = 6 + 16 * count;
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        const auto byte = static_cast<quint8>(side >= 256 ? 0 : side); // 0 stands for 256
        s << byte << byte << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(data[i].size())
          << offset;
        offset += static_cast<quint32>(data[i].size());
    }
    for (const QByteArray &bytes : data)
        s.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    std::printf("%s  %zu sizes\n", qPrintable(path), images.size());
    return s.status() == QDataStream::Ok;
}

// ---------------------------------------------------------------------------
// The setup's side picture: the icon's screen and beam on the tile's night
// blue, the name under it. 164 x 314, the size the setup's welcome and
// finish pages show; a 24-bit bitmap, the only kind the setup reads.

QImage setupPicture()
{
    constexpr int kWidth = 164;
    constexpr int kHeight = 314;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient night(0, 0, 0, kHeight);
    night.setColorAt(0, QColor(0x2b, 0x3f, 0x8f));
    night.setColorAt(1, QColor(0x10, 0x15, 0x38));
    p.fillRect(image.rect(), night);

    // The icon's beam again, widened into a soft glow from the bottom up
    // towards the icon.
    QPainterPath glow;
    glow.moveTo(kWidth / 2.0 - 10, kHeight);
    glow.lineTo(0, 118);
    glow.lineTo(kWidth, 118);
    glow.lineTo(kWidth / 2.0 + 10, kHeight);
    glow.closeSubpath();
    QLinearGradient glowFill(0, kHeight, 0, 118);
    glowFill.setColorAt(0, QColor(0xff, 0xd5, 0x6b, 90));
    glowFill.setColorAt(1, QColor(0xff, 0xd5, 0x6b, 0));
    p.fillPath(glow, glowFill);

    // The icon itself, with its own shadow.
    constexpr int kIconSide = 112;
    p.drawImage((kWidth - kIconSide) / 2, 38, icon(kIconSide));

    p.setPen(QColor(0xff, 0xff, 0xff));
    p.setFont(pixelFont(24));
    p.drawText(QRectF(0, 170, kWidth, 32), Qt::AlignCenter, QStringLiteral("Velmora"));
    QFont subtitle = pixelFont(12, QFont::Normal);
    subtitle.setFamilies({ QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans") });
    p.setFont(subtitle);
    p.setPen(QColor(0xd6, 0xde, 0xee));
    p.drawText(QRectF(0, 204, kWidth, 20), Qt::AlignCenter, QStringLiteral("家庭影院中控配置工具"));
    p.setPen(QPen(QColor(0xff, 0xd5, 0x6b, 160), 1.5));
    p.drawLine(QPointF(kWidth / 2.0 - 24, 232), QPointF(kWidth / 2.0 + 24, 232));
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

bool saveSetupPicture(const QString &path)
{
    const QImage picture = setupPicture();
    if (!picture.save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s  %dx%d\n", qPrintable(path), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Text needs a font database, and the tool needs no display.
    std::vector<char *> args(argv, argv + argc);
    char platformFlag[] = "-platform";
    char offscreen[] = "offscreen";
    args.insert(args.begin() + 1, { platformFlag, offscreen });
    int qtArgc = static_cast<int>(args.size());
    QGuiApplication app(qtArgc, args.data());

    const QStringList rest = QGuiApplication::arguments().mid(1);
    if (rest.value(0) == QStringLiteral("--setup-picture")) {
        if (rest.size() != 2) {
            std::fprintf(stderr, "usage: velmora-make-artwork --setup-picture FILE.bmp\n");
            return 2;
        }
        return saveSetupPicture(rest.at(1)) ? 0 : 1;
    }
    const QDir out(rest.isEmpty() ? QStringLiteral(VELMORA_RESOURCES_DIR) : rest.first());
    if (!out.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", qPrintable(out.path()));
        return 1;
    }

    bool ok = save(switchPicture(QSize(220, 170), true), out.filePath(QStringLiteral("dip_serial.png")));
    ok = save(switchPicture(QSize(442, 336), false), out.filePath(QStringLiteral("dip_typec.png"))) && ok;
    ok = save(icon(256), out.filePath(QStringLiteral("icon.png"))) && ok;

    // The installed program's icons: the freedesktop sizes, the scalable
    // one, and the Windows icon file compiled into the executables.
    if (!out.mkpath(QStringLiteral("icons"))) {
        std::fprintf(stderr, "cannot make %s/icons\n", qPrintable(out.path()));
        return 1;
    }
    for (int side : { 16, 22, 24, 32, 48, 64, 128 })
        ok = save(icon(side), out.filePath(QStringLiteral("icons/velmora-%1.png").arg(side))) && ok;
    ok = saveScalableIcon(out.filePath(QStringLiteral("icons/velmora.svg"))) && ok;
    std::vector<QImage> windowsSizes;
    for (int side : { 16, 20, 24, 32, 40, 48, 64, 128, 256 })
        windowsSizes.push_back(icon(side));
    ok = saveWindowsIcon(windowsSizes, out.filePath(QStringLiteral("icons/velmora.ico"))) && ok;
    return ok ? 0 : 1;
}
