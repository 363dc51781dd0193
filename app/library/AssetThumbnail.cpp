/*
 * Keeps its own copy of a view item and paints it in layers: a dark ground, a shape picked by the
 * item's kind, then a grey frame, so an unknown kind still shows an empty framed tile.
 */
#include "app/library/AssetThumbnail.h"

#include <QPainter>

#include "app/QtConvert.h"
#include "app/pages/PlainToolTip.h"

namespace qv::designer {

namespace {

// Alpha sits in the top byte but QColor takes it last: 0x80FF0000 becomes red 255 with alpha 128.
QColor FromArgb(uint32_t argb) {
    return QColor((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, (argb >> 24) & 0xff);
}

enum Kind { kPanel = 0, kLabel = 1, kSlider = 2, kButton = 3, kKnob = 4 };

} // namespace

AssetThumbnail::AssetThumbnail(const ViewItem& shown, QWidget* parent) : QWidget(parent), item(shown) {
    setFixedSize(72, 72);
    setToolTip(PlainToolTip(ToQt(item.text)));
}

void AssetThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor(32, 32, 32));
    const QRect inner(8, 8, w - 16, h - 16);
    const QColor background = FromArgb(item.background);
    const QColor foreground = FromArgb(item.foreground);
    switch (item.kind) {
    case kPanel:
        painter.fillRect(inner, background);
        break;
    case kLabel:
    case kButton:
        painter.fillRect(inner, background);
        painter.setPen(foreground);
        painter.drawText(inner, Qt::AlignCenter, ToQt(item.text));
        break;
    case kSlider:
        painter.fillRect(inner, background);
        // Half of the 56-pixel inner width, so 28 pixels are filled whatever the slider's value.
        painter.fillRect(QRect(inner.topLeft(), QSize(inner.width() / 2, inner.height())), foreground);
        break;
    case kKnob:
        painter.setBrush(background);
        painter.setPen(foreground);
        painter.drawEllipse(inner);
        break;
    default:
        break;
    }
    // The knob leaves its brush set, and drawRect would then fill the whole tile over the drawing.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(80, 80, 80));
    // The outline reaches one pixel past the rectangle's corner at 70, ending on the last pixel,
    // 71.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
}

} // namespace qv::designer
