/*
 * Turns vertical wheel movement over a row of slots into horizontal scrolling and shades the ends
 * where more content is hidden. The slots live in a content widget inside a scroll area; an event
 * filter on the viewport moves the horizontal bar, and the bar's signals trigger a repaint. The
 * size hint follows the widgets in the content layout up to a fixed maximum width.
 */
#include "app/pages/VariationStrip.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qv::designer {

namespace {

constexpr int kFadeWidth = 30;

} // namespace

VariationStrip::VariationStrip(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own width instead of being fitted to the viewport, so it can be wider
    // and scroll.
    scrollArea->setWidgetResizable(false);
    scrollArea->setStyleSheet(
        "QScrollArea { background:transparent; border:none; }"
        "QScrollBar:horizontal { height:6px; background:transparent; margin:0px; }"
        "QScrollBar::handle:horizontal { background:#c8c8ce; border-radius:3px; min-width:30px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width:0px; height:0px; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background:transparent; }");
    scrollArea->viewport()->setAutoFillBackground(false);
    layout->addWidget(scrollArea);

    content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet("* { background:transparent; }");
    contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(10);
    contentLayout->setAlignment(Qt::AlignLeft);
    // The scroll area takes ownership of the content, which was created without a parent.
    scrollArea->setWidget(content);

    setAttribute(Qt::WA_TranslucentBackground);
    // The layout starts below this margin, and sizeHint adds it to the height.
    setContentsMargins(0, 60, 0, 0);
    setMaximumWidth(maxWidth);
    scrollArea->viewport()->installEventFilter(this);
    // The fades depend on the bar's value and its maximum, so a change of either needs a repaint.
    connect(scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this]() { update(); });
    connect(scrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this]() { update(); });
}

bool VariationStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            QScrollBar* bar = scrollArea->horizontalScrollBar();
            // One usual wheel notch up gives a delta of 120 and moves the row 60 pixels to the
            // left; setValue clamps at both ends.
            bar->setValue(bar->value() + (-delta / 2));
            // Matched by object name at any depth below the strip, so renaming these buttons where
            // they are made stops them being hidden here.
            for (QPushButton* button : findChildren<QPushButton*>())
                if (button->objectName() == "extractBtn" || button->objectName() == "elementsBtn") button->hide();
            update();
            // Consumed even when the bar is already at its end, so the wheel does not pass on to a
            // surrounding scroll area.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Three slots 100 wide with spacing 10 add up to 330, less the trailing spacing 320; ten would
// need 1090 and are capped at 770. The row counts as at least 68 high, so with the top margin of
// 60 the hint is never below 128.
QSize VariationStrip::sizeHint() const {
    int width = 0;
    int tallest = 0;
    const int spacing = contentLayout->spacing();
    for (int i = 0; i < contentLayout->count(); ++i) {
        QWidget* widget = contentLayout->itemAt(i)->widget();
        if (!widget) continue;
        width += widget->sizeHint().width() + spacing;
        tallest = std::max(tallest, widget->sizeHint().height());
    }
    if (contentLayout->count() > 0) width -= spacing;
    const QMargins m = contentsMargins();
    width = std::min(width + m.left() + m.right(), maxWidth);
    return {width, m.top() + m.bottom() + std::max(68, tallest)};
}

QSize VariationStrip::minimumSizeHint() const { return sizeHint(); }

void VariationStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QScrollBar* bar = scrollArea->horizontalScrollBar();
    if (bar->value() > 0) {
        QLinearGradient fade(0, 0, kFadeWidth, 0);
        fade.setColorAt(0, QColor(255, 255, 255, 200));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(QRect(0, 0, kFadeWidth, height()), fade);
    }
    // Content remains to the right. In a viewport 770 wide the fade runs from x = 740,
    // transparent, to 770, nearly opaque white.
    if (bar->value() < bar->maximum()) {
        const int v = scrollArea->viewport()->width();
        QLinearGradient fade(v - kFadeWidth, 0, v, 0);
        fade.setColorAt(0, QColor(255, 255, 255, 0));
        fade.setColorAt(1, QColor(255, 255, 255, 200));
        painter.fillRect(QRect(v - kFadeWidth, 0, kFadeWidth, height()), fade);
    }
}

} // namespace qv::designer
