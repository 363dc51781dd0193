/*
 * Paints one of four things, scaled to fit and centred: an animated mosaic while loading, a
 * picture, an empty frame labelled with its proportions, or the items of a view model. The setters
 * only store state and ask for a repaint; paintEvent then picks the first that applies, in that
 * order. Loading therefore covers whatever is set meanwhile until StopLoading is called. The timer
 * runs only between StartLoading and StopLoading and moves the phase from which the mosaic's
 * colours are computed.
 */
#include "app/pages/PreviewCanvas.h"

#include <algorithm>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QScreen>

#include "app/FrameAspect.h"
#include "app/PictureCache.h"
#include "app/QtConvert.h"

namespace qv::designer {

namespace {

constexpr int kMosaicColumns = 14;

// The final mix of MurmurHash2: cheap, and every input bit reaches the low bits.
uint32_t Mix(uint32_t x) {
    x ^= x >> 13;
    x *= 1540483477u;
    x ^= x >> 15;
    return x;
}

// Largest box of the given width ÷ height, centred in the area. Ratio 1 in 400 x 300 first gives
// 400 x 400, which is too tall, so it becomes 300 x 300 at x 50.
QRectF FitRatio(float ratio, float width, float height) {
    float boxWidth = width;
    float boxHeight = width / ratio;
    if (boxHeight > height) {
        boxWidth = height * ratio;
        boxHeight = height;
    }
    return QRectF((width - boxWidth) * 0.5f, (height - boxHeight) * 0.5f, boxWidth, boxHeight);
}

// FitRatio for height ÷ width, which may be 0 (a box of no height).
QRectF FitTallness(float tallness, float width, float height) {
    float boxWidth = width;
    float boxHeight = width * tallness;
    // Never divides by zero: a tallness of 0 gives a box height of 0, which does not exceed the
    // height.
    if (boxHeight > height) {
        boxWidth = height / tallness;
        boxHeight = height;
    }
    return QRectF((width - boxWidth) * 0.5f, (height - boxHeight) * 0.5f, boxWidth, boxHeight);
}

// The top byte is alpha, which QColor takes last; a value with a zero top byte is fully
// transparent.
QColor FromArgb(uint32_t argb) {
    return QColor((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, (argb >> 24) & 0xff);
}

QPen OutlinePen() {
    QPen pen(QColor("#c8c8ce"), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

// The timer is a child of the canvas and goes with it; it is not started here.
PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(400, 300);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    animTimer = new QTimer(this);
    animTimer->setInterval(120);
    connect(animTimer, &QTimer::timeout, this, &PreviewCanvas::onAnimTick);
}

// Hides the picture and the concept for good, not just while loading: after StopLoading the view
// model is painted unless one of them has been set again. A size that is not positive is replaced
// side by side, by 3 for the width and 2 for the height.
void PreviewCanvas::StartLoading(float w, float h) {
    loading = true;
    imageShown = false;
    conceptShown = false;
    animPhase = 0.0;
    loadingWidth = w > 0 ? w : 3.0f;
    loadingHeight = h > 0 ? h : 2.0f;
    if (!animTimer->isActive()) animTimer->start();
    update();
}

void PreviewCanvas::StopLoading() {
    loading = false;
    if (animTimer->isActive()) animTimer->stop();
    update();
}

// Returns whether a new picture is shown. Empty input removes the current picture, while bytes
// that cannot be decoded leave everything as it was. Neither case nor success ends loading.
bool PreviewCanvas::SetImage(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        imageShown = false;
        image = QImage();
        update();
        return false;
    }
    // Never more than the screen shows: a huge picture is kept as a copy of
    // the screen's size, decoded once for as long as the picture is the same.
    QSize screen(1920, 1200);
    // The screen's size is in logical pixels, so the ratio turns it into real ones: 1280 x 800 at
    // 1.5 gives 1920 x 1200. The lower bound of 1 x 1 keeps the requested size from being empty.
    if (const QScreen* shown = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        screen = (QSizeF(shown->size()) * shown->devicePixelRatio()).toSize().expandedTo(QSize(1, 1));
    QImage decoded = PictureCache::Shared().Thumbnail(bytes, screen, false);
    if (decoded.isNull()) return false;
    image = std::move(decoded);
    imageShown = true;
    conceptShown = false;
    update();
    return true;
}

// Drops the picture and the view items. The panel takes the concept's size, so its proportions
// remain once ClearConcept has run.
void PreviewCanvas::SetAspectConcept(float w, float h) {
    conceptShown = true;
    conceptWidth = w > 0 ? w : 3.0f;
    conceptHeight = h > 0 ? h : 2.0f;
    // Up to six significant digits without trailing zeros: 16 and 9 read "16 × 9", 1.5 stays
    // "1.5".
    conceptLabel = QString::number(conceptWidth, 'g', 6) + " × " + QString::number(conceptHeight, 'g', 6);
    imageShown = false;
    image = QImage();
    viewItems.clear();
    panelWidth = conceptWidth;
    panelHeight = conceptHeight;
    update();
}

void PreviewCanvas::ClearConcept() {
    conceptShown = false;
    conceptLabel.clear();
    viewItems.clear();
    update();
}

// A picture that is shown still covers the model, because paintEvent tests for it first.
void PreviewCanvas::SetViewModel(const DesignerViewModel& model) {
    viewItems = model.items;
    panelWidth = model.width;
    panelHeight = model.height;
    conceptShown = false;
    update();
}

void PreviewCanvas::onAnimTick() {
    // The mosaic uses the whole part of the phase, so its colours change about every third tick:
    // 0.35, 0.70, then 1.05.
    animPhase += 0.35;
    update();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (loading)
        PaintMosaic(painter);
    else if (imageShown && !image.isNull())
        PaintImage(painter);
    else if (conceptShown)
        PaintConcept(painter);
    else
        PaintViewModel(painter);
}

void PreviewCanvas::PaintMosaic(QPainter& painter) {
    static const QColor kPastels[] = {QColor("#f6c9d6"), QColor("#c9e4f6"), QColor("#d6f6cf")};
    painter.fillRect(rect(), Qt::white);
    // Bounded as the generation's frame is, so every frame paints at most
    // 14 x 1400 cells and no row count overflows.
    const float tallness = FrameTallness(loadingWidth, loadingHeight);
    const QRectF box = FitTallness(tallness, static_cast<float>(width()), static_cast<float>(height()));
    // Rows follow the tallness to keep cells roughly square: 0.5625 gives 7.875, cut to 7 rows.
    // Very flat frames still get 4.
    const int rows = std::max(4, static_cast<int>(kMosaicColumns * tallness));
    const double cellWidth = box.width() / kMosaicColumns;
    const double cellHeight = box.height() / rows;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const uint32_t t = static_cast<uint32_t>(animPhase);
    for (uint32_t i = 0; i < static_cast<uint32_t>(rows); ++i) {
        for (uint32_t j = 0; j < kMosaicColumns; ++j) {
            // Unsigned arithmetic wraps, which is fine for a hash. Colours depend only on row,
            // column and t, so a repaint between ticks shows the same mosaic.
            const uint32_t base = (i * 19349663u) ^ (j * 73856093u);
            // One hash changes with every third step of t, the other with every step; only the low
            // byte of the second is mixed in.
            const uint32_t a = Mix(base ^ ((t / 3) * 83492791u));
            const uint32_t b = Mix(base ^ (t * 83492791u));
            const uint32_t k = a ^ (b & 255u);
            // The extra pixel makes neighbours overlap, so fractional cell sizes leave no gaps.
            painter.fillRect(QRectF(box.left() + j * cellWidth, box.top() + i * cellHeight, cellWidth + 1,
                                    cellHeight + 1),
                             kPastels[k % 3]);
        }
    }
    painter.setPen(OutlinePen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 6, 6);
}

void PreviewCanvas::PaintImage(QPainter& painter) {
    const double w = width();
    const double h = height();
    // Fits the width first and falls back to the height: a 1000 x 1000 picture on 400 x 300 starts
    // at 0.4, is then 400 tall, and ends at 0.3. Small pictures are enlarged in the same way.
    double scale = w / image.width();
    if (image.height() * scale > h) scale = h / image.height();
    const double drawnWidth = image.width() * scale;
    const double drawnHeight = image.height() * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF((w - drawnWidth) * 0.5, (h - drawnHeight) * 0.5, drawnWidth, drawnHeight), image,
                      QRectF(image.rect()));
}

void PreviewCanvas::PaintConcept(QPainter& painter) {
    // The height cannot be 0 here, as SetAspectConcept replaces sizes that are not positive.
    const QRectF box =
        FitRatio(conceptWidth / conceptHeight, static_cast<float>(width()), static_cast<float>(height()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(OutlinePen());
    painter.setBrush(QColor("#e6e2df"));
    painter.drawRoundedRect(box, 6, 6);
    QFont font(painter.font().family());
    font.setPointSize(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(80, 80, 86));
    painter.drawText(box, Qt::AlignCenter, conceptLabel);
}

// Draws in the model's own units and lets the painter scale them: a panel of 800 x 600 on a canvas
// of 400 x 400 is drawn at 0.5 and moved down by 50. Items are painted in list order, so later
// ones cover earlier ones.
void PreviewCanvas::PaintViewModel(QPainter& painter) {
    painter.save();
    // A panel without a size would mean dividing by zero, so the items are then drawn unscaled.
    if (panelWidth > 0 && panelHeight > 0) {
        double scale = width() / static_cast<double>(panelWidth);
        if (panelHeight * scale > height()) scale = height() / static_cast<double>(panelHeight);
        painter.translate((width() - panelWidth * scale) * 0.5, (height() - panelHeight * scale) * 0.5);
        painter.scale(scale, scale);
    }
    for (const ViewItem& item : viewItems) {
        const QRectF box(item.x, item.y, item.w, item.h);
        const QColor background = FromArgb(item.background);
        const QColor foreground = FromArgb(item.foreground);
        const QString text = ToQt(item.text);
        switch (item.kind) {
        case 0:
            painter.fillRect(box, background);
            break;
        case 1:
            painter.setPen(foreground);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
            break;
        // A bar whose left half is filled with the foreground, painted over the background.
        case 2:
            painter.fillRect(box, background);
            painter.fillRect(QRectF(box.x(), box.y(), box.width() / 2, box.height()), foreground);
            break;
        case 3:
            painter.fillRect(box, background);
            painter.setPen(foreground);
            painter.drawText(box, Qt::AlignCenter, text);
            break;
        case 4:
            painter.setPen(foreground);
            painter.setBrush(background);
            painter.drawEllipse(box);
            break;
        // Items of an unknown kind are skipped.
        default:
            break;
        }
    }
    painter.setPen(QColor(64, 64, 64));
    // An ellipse leaves its brush set, and the outline would then be filled over the items.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, panelWidth, panelHeight));
    painter.restore();
}

} // namespace qv::designer
