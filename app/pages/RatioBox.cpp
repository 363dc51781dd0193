/*
 * Paints a checkable button as a white box in the preset's proportions with its label fitted
 * inside. BoxSize works out the box, sizeHint reserves room for it or for two text lines, and
 * paintEvent centres it in the widget. The checked state shows only in the text colour.
 */
#include "app/pages/RatioBox.h"

#include <algorithm>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRectF>

namespace qv::designer {

namespace {

constexpr int kBoxWidth = 86;
constexpr int kBoxMaxHeight = 160;

QFont LabelFont(QFont font) {
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

RatioBox::RatioBox(const QString& label, float width, float height, QWidget* parent)
    : QPushButton(parent), label(label), ratioWidth(width), ratioHeight(height) {
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setText(label);
}

// Tries the full width of 86 first and switches to the full height only when the result is too
// tall. 16:9 gives 86 x 48; 1:4 would be 344 high, so it becomes 40 x 160. A side of zero or less
// gives a square.
QSize RatioBox::BoxSize() const {
    if (ratioWidth <= 0 || ratioHeight <= 0) return {kBoxWidth, kBoxWidth};
    const float ratio = ratioWidth / ratioHeight;
    const int height = static_cast<int>(kBoxWidth / ratio);
    if (height <= kBoxMaxHeight) return {kBoxWidth, std::max(1, height)};
    return {std::max(1, static_cast<int>(ratio * kBoxMaxHeight)), kBoxMaxHeight};
}

QSize RatioBox::sizeHint() const {
    int boxHeight = kBoxWidth;
    if (ratioWidth > 0 && ratioHeight > 0)
        boxHeight = std::clamp(static_cast<int>(kBoxWidth / (ratioWidth / ratioHeight)), 1, kBoxMaxHeight);
    const int textHeight = 2 * QFontMetrics(LabelFont(font())).height();
    return {98, std::max(boxHeight, textHeight) + 12};
}

void RatioBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QSize size = BoxSize();
    const QRectF box((width() - size.width()) * 0.5, (height() - size.height()) * 0.5, size.width(),
                     size.height());
    painter.setPen(QPen(QColor("#c8c8ce"), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 4, 4);

    QString first = label;
    QString second;
    // Splits "Story (9:16)" into "Story" and "(9:16)". A label that begins with " (" stays on one
    // line.
    const qsizetype split = label.lastIndexOf(" (");
    if (split > 0 && label.endsWith(')')) {
        first = label.left(split);
        second = label.mid(split + 1);
    }
    QFont font = LabelFont(painter.font());
    const QFontMetrics metrics(font);
    const int lineWidth = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
    const int available = std::max(1, size.width() - 4);
    // Text width grows roughly with pixel size: 120 wide in 82 available gives 82 * 10 / 120 = 6.
    // Below 6 it is not shrunk further.
    if (lineWidth > available) font.setPixelSize(std::max(6, available * 10 / lineWidth));
    painter.setFont(font);
    painter.setPen(isChecked() ? QColor("#0e8e6d") : QColor(80, 80, 86));
    if (second.isEmpty()) {
        painter.drawText(box, Qt::AlignCenter, first);
        return;
    }
    const int lineHeight = QFontMetrics(font).height();
    const int centre = static_cast<int>(box.top() + box.height() * 0.5);
    painter.drawText(QRectF(box.left(), centre - lineHeight, box.width(), lineHeight), Qt::AlignCenter, first);
    painter.drawText(QRectF(box.left(), centre, box.width(), lineHeight), Qt::AlignCenter, second);
}

} // namespace qv::designer
