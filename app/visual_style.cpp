/*
 * Installs the application style: for colour schemes 1 to 3 a FlatStyle proxy over Fusion, for any
 * other scheme plain Fusion. FlatStyle takes over the panels and frames of buttons, line edits,
 * menus and tab widgets, and draws check boxes, progress bars, tabs, combo boxes, scroll bars and
 * group boxes itself, with one-pixel frames in the scheme colour and flat fills; arrows, text and
 * everything else come from Fusion. Every fill and frame helper shares m_frame, set once when the
 * style is built.
 */
#include "app/visual_style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace velmora {

namespace {

// Frame colours indexed by scheme minus one; flatFrameColor keeps the index within these three.
constexpr QRgb kSchemeFrames[] = {
    qRgb(127, 157, 185), // 1: blue
    qRgb(164, 185, 127), // 2: olive
    qRgb(165, 172, 178), // 3: silver
};

// Draws the standard controls flat: a one-pixel frame in the scheme colour,
// plain fills, and the base style for everything else (arrows, text, focus).
class FlatStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it wraps.
    explicit FlatStyle(QColor frame)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , m_frame(frame)
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        switch (element) {
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
        // Command, bevel and tool buttons all get the same framed fill, shaded by state in
        // buttonFill.
        case PE_PanelButtonTool: fillFramed(painter, option->rect, buttonFill(option)); return;
        case PE_PanelLineEdit:
            // A line edit with a frame width gets a framed base fill; a frameless one gets only
            // the base colour, so no line is drawn around it.
            if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
                frame && frame->lineWidth > 0)
                fillFramed(painter, option->rect, option->palette.color(QPalette::Base));
            else
                painter->fillRect(option->rect, option->palette.color(QPalette::Base));
            return;
        case PE_FrameLineEdit:
        case PE_Frame:
        case PE_FrameTabWidget:
        // Each of these frames becomes a single one-pixel rectangle in the scheme colour, with no
        // fill.
        case PE_FrameMenu: frameRect(painter, option->rect); return;
        case PE_IndicatorCheckBox: drawCheckBox(option, painter); return;
        default: QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        switch (element) {
        case CE_ProgressBarGroove:
            fillFramed(painter, option->rect, option->palette.color(QPalette::Base));
            return;
        case CE_ProgressBarContents: drawProgress(option, painter); return;
        case CE_TabBarTabShape: drawTab(option, painter); return;
        default: QProxyStyle::drawControl(element, option, painter, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override
    {
        switch (control) {
        case CC_ComboBox: drawComboBox(option, painter, widget); return;
        case CC_ScrollBar: drawScrollBar(option, painter, widget); return;
        case CC_GroupBox: drawGroupBox(option, painter, widget); return;
        default: QProxyStyle::drawComplexControl(control, option, painter, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
        const QWidget *widget) const override
    {
        if (control == CC_GroupBox && part == SC_GroupBoxLabel) {
            if (const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option))
                return groupBoxCaption(*box);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        // A dropped list opens below its control (above it where the screen
        // has no room), not over it around the current item.
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_DefaultFrameWidth:
        // Frames are one pixel wide to match frameRect, and pressed buttons do not shift their
        // contents.
        case PM_ComboBoxFrameWidth: return 1;
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    void frameRect(QPainter *painter, const QRect &rect) const
    {
        painter->save();
        painter->setPen(m_frame);
        painter->setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so it is shrunk by one on the right and bottom to stay inside.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    void fillFramed(QPainter *painter, const QRect &rect, const QColor &fill) const
    {
        painter->fillRect(rect, fill);
        frameRect(painter, rect);
    }

    QColor buttonFill(const QStyleOption *option) const
    {
        const QColor face = option->palette.color(QPalette::Button);
        // A disabled button keeps the plain face whatever else its state says; pressed or checked
        // wins over hover.
        if (!(option->state & State_Enabled))
            return face;
        if (option->state & (State_Sunken | State_On))
            return face.darker(110);
        if (option->state & State_MouseOver)
            return face.lighter(106);
        return face;
    }

    void drawCheckBox(const QStyleOption *option, QPainter *painter) const
    {
        fillFramed(painter, option->rect, option->palette.color(QPalette::Base));
        // Checked and partly checked boxes draw the same tick.
        if (!(option->state & (State_On | State_NoChange)))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option->palette.color(QPalette::Text), 1.6));
        // The tick runs from the middle of the left edge down to 40% along the bottom, then up to
        // the top-right corner, inside a 3-pixel margin.
        const QRectF r = QRectF(option->rect).adjusted(3, 3, -3, -3);
        const QPointF points[] = { { r.left(), r.center().y() }, { r.left() + r.width() * 0.4, r.bottom() },
            { r.right(), r.top() } };
        painter->drawPolyline(points, 3);
        painter->restore();
    }

    void drawProgress(const QStyleOption *option, QPainter *painter) const
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
        // An empty or inverted range draws no contents, so nothing is divided by zero.
        if (!bar || bar->maximum <= bar->minimum)
            return;
        // E.g. progress 30 in 0..120 gives 0.25, so the fill covers a quarter of the inner width,
        // one pixel inside the groove frame.
        const double fraction = double(bar->progress - bar->minimum) / double(bar->maximum - bar->minimum);
        QRect fill = option->rect.adjusted(1, 1, -1, -1);
        fill.setWidth(int(fill.width() * fraction));
        painter->fillRect(fill, m_frame);
    }

    void drawTab(const QStyleOption *option, QPainter *painter) const
    {
        const QColor face = option->palette.color(QPalette::Window);
        QRect rect = option->rect;
        // An unselected tab sits two pixels lower and slightly darker, so the selected one stands
        // up; the bottom edge of each tab is left open.
        if (!(option->state & State_Selected))
            rect.adjust(0, 2, 0, 0);
        painter->fillRect(rect, (option->state & State_Selected) ? face.lighter(104) : face.darker(103));
        painter->save();
        painter->setPen(m_frame);
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->restore();
    }

    void drawComboBox(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
    {
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        if (!combo) {
            QProxyStyle::drawComplexControl(CC_ComboBox, option, painter, widget);
            return;
        }
        fillFramed(painter, option->rect, option->palette.color(QPalette::Base));
        // The arrow area is inset one pixel so its frame sits inside the combo's frame, and the
        // arrow itself gets a further three pixels of margin.
        const QRect arrowArea = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
        // Only the plain part: the arrow button is drawn as a primitive.
        QStyleOption button = static_cast<const QStyleOption &>(*option);
        button.rect = arrowArea.adjusted(1, 1, -1, -1);
        fillFramed(painter, button.rect, buttonFill(option));
        QStyleOption arrow = button;
        arrow.rect = button.rect.adjusted(3, 3, -3, -3);
        // proxy() sends the arrow through this style's drawPrimitive, whose default case hands it
        // to Fusion.
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }

    void drawScrollBar(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar) {
            QProxyStyle::drawComplexControl(CC_ScrollBar, option, painter, widget);
            return;
        }
        painter->fillRect(option->rect, option->palette.color(QPalette::Window).lighter(103));
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // The slider has no arrow; PE_CustomBase marks the piece whose arrow drawing is skipped.
        const struct {
            SubControl part;
            PrimitiveElement arrow;
        } parts[] = {
            { SC_ScrollBarSubLine, horizontal ? PE_IndicatorArrowLeft : PE_IndicatorArrowUp },
            { SC_ScrollBarAddLine, horizontal ? PE_IndicatorArrowRight : PE_IndicatorArrowDown },
            { SC_ScrollBarSlider, PE_CustomBase },
        };
        for (const auto &part : parts) {
            const QRect r = subControlRect(CC_ScrollBar, bar, part.part, widget);
            if (r.isEmpty())
                continue;
            // Only the plain part: each piece is drawn as a primitive.
            QStyleOption piece = static_cast<const QStyleOption &>(*option);
            piece.rect = r;
            // Only the piece being pressed is drawn sunken; for every other piece the copied
            // sunken flag is cleared.
            if (bar->activeSubControls & part.part && bar->state & State_Sunken)
                piece.state |= State_Sunken;
            else
                piece.state &= ~State_Sunken;
            fillFramed(painter, r, buttonFill(&piece));
            if (part.arrow != PE_CustomBase) {
                piece.rect = r.adjusted(3, 3, -3, -3);
                proxy()->drawPrimitive(part.arrow, &piece, painter, widget);
            }
        }
        // The outer frame is drawn last, over the piece frames at the edges.
        frameRect(painter, option->rect);
    }

    static QRect groupBoxCaption(const QStyleOptionGroupBox &box)
    {
        // The caption starts 7 pixels in and one pixel above the box top, 4 pixels wider than the
        // text and one line tall; subControlRect returns this same rectangle, so the label's place
        // and its drawing agree.
        return QRect(box.rect.left() + 7, box.rect.top() - 1, box.fontMetrics.horizontalAdvance(box.text) + 4,
            box.fontMetrics.height());
    }

    // A caption on the frame line, as the layout's places expect: the frame
    // runs through the middle of the caption, and children placed a little
    // below the top edge do not cover it.
    void drawGroupBox(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (!box) {
            QProxyStyle::drawComplexControl(CC_GroupBox, option, painter, widget);
            return;
        }
        const QFontMetrics &metrics = option->fontMetrics;
        const QRect rect = option->rect;
        // E.g. with an ascent of 12 the frame's top line sits 6 pixels below the box top.
        const int frameTop = rect.top() + metrics.ascent() / 2;
        const QRect caption = groupBoxCaption(*box);
        painter->save();
        // The caption rectangle is clipped out so the frame lines stop at the caption; an empty
        // title clips nothing.
        painter->setClipRegion(QRegion(rect).subtracted(box->text.isEmpty() ? QRegion() : QRegion(caption)));
        const QRect frame(rect.left(), frameTop, rect.width() - 1, rect.bottom() - frameTop);
        painter->setPen(option->palette.color(QPalette::Mid));
        // A Mid-coloured outline with a Light one offset by a pixel gives an etched line.
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(frame.adjusted(1, 1, 0, 0));
        painter->setClipping(false);
        painter->setPen(
            box->textColor.isValid() ? box->textColor : option->palette.color(QPalette::WindowText));
        painter->drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, box->text);
        painter->restore();
    }

    QColor m_frame;
};

} // namespace

QColor flatFrameColor(int scheme)
{
    // Any scheme outside 1 to 3 gives an invalid colour, which applyVisualStyle takes as plain
    // Fusion.
    if (scheme < 1 || scheme > 3)
        return {};
    return QColor(kSchemeFrames[scheme - 1]);
}

void applyVisualStyle(int scheme)
{
    const QColor frame = flatFrameColor(scheme);
    // QApplication takes ownership of the style it is given.
    if (frame.isValid())
        QApplication::setStyle(new FlatStyle(frame));
    else
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace velmora
