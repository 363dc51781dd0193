/*
 * Shows an element sheet centred in the widget and lets the mouse select and drag the controls
 * drawn over it. Scale and Offset map sheet pixels to the view; painting applies them forwards and
 * SheetPixel backwards, so drawing and hit tests agree at any widget size. A press picks a control
 * and sets dragMode, moves then edit that control, and a release ends the drag. The list and the
 * selection are reached through the caller's pointers, so both must outlive their use here.
 */
#include "app/library/SliceCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace qv::designer {
namespace {

const QColor kBackground("#18181c");
const QColor kSelectedBox("#ffb042");
const QColor kBox("#40c8ff");
const QColor kName("#b4e6ff");
const QColor kPivot("#ff5050");
constexpr double kPivotReach = 10.0; // view pixels
constexpr double kPivotArm = 6.0;    // view pixels

// Keeps one coordinate inside [0, limit - 1]; a sheet of one pixel or less
// along that axis leaves only 0.
int ClampToSheet(int value, int limit) {
    if (limit <= 1) return 0;
    return std::clamp(value, 0, limit - 1);
}

} // namespace

SliceCanvas::SliceCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(480, 320);
    // Moves now arrive with no button held as well; mouseMoveEvent drops those because dragMode is
    // 0.
    setMouseTracking(true);
}

void SliceCanvas::SetSheet(const QPixmap& shown, QSize sheetSize) {
    pixmap = shown;
    // Scale divides by this size, so both sides must be positive whenever a picture is shown.
    sheet = shown.isNull() ? QSize() : sheetSize;
    update();
}

void SliceCanvas::SetControls(std::vector<SliceControl>* list, int* selection) {
    controls = list;
    selected = selection;
    update();
}

double SliceCanvas::Scale() const {
    if (pixmap.isNull()) return 1.0;
    // The smaller ratio lets the whole sheet fit. A 1920 x 640 sheet in a 960 x 640 view gives
    // min(0.5, 1) = 0.5, and Offset then leaves 160 view pixels above and below it.
    return std::min(static_cast<double>(width()) / sheet.width(), static_cast<double>(height()) / sheet.height());
}

QPointF SliceCanvas::Offset() const {
    const double s = Scale();
    // Without a picture the offset is the middle of the view, and boxes are drawn from there at
    // scale 1.
    const double w = pixmap.isNull() ? 0 : sheet.width();
    const double h = pixmap.isNull() ? 0 : sheet.height();
    return {(width() - s * w) / 2, (height() - s * h) / 2};
}

QPoint SliceCanvas::SheetPixel(const QPointF& position) const {
    const QPointF offset = Offset();
    const double s = Scale();
    // At scale 0.5 and a top offset of 160, a view y of 200.4 rounds to 200 and gives sheet row
    // 80. Points beside the sheet give values outside it, which a drag has to clamp.
    const double x = (std::round(position.x()) - offset.x()) / s;
    const double y = (std::round(position.y()) - offset.y()) / s;
    return {static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))};
}

void SliceCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (!controls) return;
    const double s = Scale();
    const QPointF offset = Offset();
    if (!pixmap.isNull())
        painter.drawPixmap(QRectF(offset.x(), offset.y(), sheet.width() * s, sheet.height() * s), pixmap,
                           QRectF(pixmap.rect()));
    for (size_t i = 0; i < controls->size(); ++i) {
        const SliceControl& control = (*controls)[i];
        const bool isSelected = selected && *selected == static_cast<int>(i);
        const QRectF view(offset.x() + control.box.x() * s, offset.y() + control.box.y() * s,
                          control.box.width() * s, control.box.height() * s);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(isSelected ? kSelectedBox : kBox, isSelected ? 2 : 1, Qt::SolidLine, Qt::SquareCap,
                            Qt::BevelJoin));
        painter.drawRect(view);
        painter.setPen(isSelected ? kSelectedBox : kName);
        painter.drawText(view.topLeft() + QPointF(2, 12), control.name);
        if (control.hasPivot) {
            const QPointF centre(offset.x() + control.pivot.x() * s, offset.y() + control.pivot.y() * s);
            painter.setPen(QPen(kPivot, 1.5));
            painter.drawLine(centre - QPointF(kPivotArm, 0), centre + QPointF(kPivotArm, 0));
            painter.drawLine(centre - QPointF(0, kPivotArm), centre + QPointF(0, kPivotArm));
            painter.drawEllipse(centre, kPivotArm, kPivotArm);
        }
    }
}

void SliceCanvas::mousePressEvent(QMouseEvent* event) {
    if (!controls || !selected || pixmap.isNull()) return;
    const QPoint p = SheetPixel(event->position());
    // Divided by the scale so the reach stays the same on screen: at scale 0.5 it is 20 sheet
    // pixels.
    const double reach = kPivotReach / Scale();
    const auto select = [this](int index) {
        *selected = index;
        update();
        emit changed(index);
    };
    // Pivots before boxes: a pivot usually lies inside its own box, and
    // inside the boxes of overlapping neighbours.
    for (size_t i = 0; i < controls->size(); ++i) {
        const SliceControl& control = (*controls)[i];
        if (!control.hasPivot) continue;
        // The two distances are added, so the reach is a diamond: with a reach of 20, a press 12
        // across and 9 down misses. The first pivot within reach wins, not the nearest.
        const double distance = std::abs(static_cast<double>(p.x()) - control.pivot.x()) +
                                std::abs(static_cast<double>(p.y()) - control.pivot.y());
        if (distance <= reach) {
            select(static_cast<int>(i));
            dragMode = 2;
            return;
        }
    }
    // The box drawn last lies on top.
    for (size_t i = controls->size(); i-- > 0;) {
        const SliceControl& control = (*controls)[i];
        if (control.box.contains(p)) {
            select(static_cast<int>(i));
            dragMode = 1;
            // Remembers where the box was grabbed, so it does not jump to the pointer. The control
            // is still read after changed was emitted, so a receiver must not add or remove
            // controls.
            grabOffset = p - control.box.topLeft();
            return;
        }
    }
    select(-1);
}

void SliceCanvas::mouseMoveEvent(QMouseEvent* event) {
    // The list and selection can change between press and move, so the index is checked again at
    // each step.
    if (dragMode == 0 || !controls || !selected || *selected < 0 ||
        *selected >= static_cast<int>(controls->size()))
        return;
    const QPoint p = SheetPixel(event->position());
    const int w = sheet.width();
    const int h = sheet.height();
    SliceControl& control = (*controls)[static_cast<size_t>(*selected)];
    if (dragMode == 2) {
        control.pivot = QPoint(ClampToSheet(p.x(), w), ClampToSheet(p.y(), h));
        control.hasPivot = true;
    } else {
        const auto place = [](int wanted, int limit, int extent) {
            if (limit - extent <= 0) return 0;
            // Keeps the far edge on the sheet too: with a limit of 100 and an extent of 30, a
            // wanted 90 becomes 70. A box as large as the sheet or larger stays at 0.
            return std::min(ClampToSheet(wanted, limit), limit - extent);
        };
        // The pivot follows the step the box really made after clamping, not the pointer's, so the
        // old corner is needed before the move.
        const QPoint before = control.box.topLeft();
        const QPoint after(place(p.x() - grabOffset.x(), w, control.box.width()),
                           place(p.y() - grabOffset.y(), h, control.box.height()));
        control.box.moveTopLeft(after);
        // A pivot may lie as far from the sheet as its box, on the other
        // side: it moves along but stops at the limit.
        const auto along = [](int value, int from, int to) {
            return static_cast<int>(std::clamp<int64_t>(int64_t{value} + to - from, -kSliceCoordinateLimit,
                                                        kSliceCoordinateLimit));
        };
        if (control.hasPivot)
            control.pivot = QPoint(along(control.pivot.x(), before.x(), after.x()),
                                   along(control.pivot.y(), before.y(), after.y()));
    }
    update();
    emit changed(*selected);
}

void SliceCanvas::mouseReleaseEvent(QMouseEvent*) { dragMode = 0; }

} // namespace qv::designer
