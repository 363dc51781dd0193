#pragma once

#include <vector>

#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

namespace qv::designer {

// How far from the sheet a control's coordinates may lie: well inside int,
// so that a box's far edge (origin plus size) and a pivot moved along with
// its box stay there.
inline constexpr int kSliceCoordinateLimit = 1 << 29;

// One control of a slice manifest as the review edits it, in sheet pixels.
struct SliceControl {
    QString name;
    QString type;
    QRect box;
    QPoint pivot;
    bool hasPivot = false;
};

// The element sheet with the boxes and pivots of the review's controls drawn
// over it; dragging moves a box (with its pivot) or a pivot alone. It edits
// the dialog's list and selection in place.
class SliceCanvas : public QWidget {
    Q_OBJECT

public:
    explicit SliceCanvas(QWidget* parent = nullptr);

    // The sheet shown through a smaller picture of it; boxes, pivots and
    // drags stay in the sheet's own pixels.
    void SetSheet(const QPixmap& shown, QSize sheetSize);
    void SetControls(std::vector<SliceControl>* list, int* selection);

signals:
    // After every press, with the new selection (-1 for none), and after
    // every drag step, with the selected index.
    void changed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double Scale() const;
    QPointF Offset() const;
    QPoint SheetPixel(const QPointF& position) const;

    QPixmap pixmap;
    QSize sheet;
    std::vector<SliceControl>* controls = nullptr;
    int* selected = nullptr;
    int dragMode = 0; // 0 none, 1 moving a box, 2 moving a pivot
    QPoint grabOffset;
};

} // namespace qv::designer
