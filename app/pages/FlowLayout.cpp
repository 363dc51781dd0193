/*
 * Arranges layout items in one of three ways, chosen in DoLayout from the public fields: masonry
 * when columns is at least 1, else wrapping columns or wrapping rows. The same pass serves two
 * purposes: setGeometry runs it to move the items, heightForWidth runs it with testOnly set to
 * measure without moving them. Spacings below zero are replaced through SmartSpacing at each pass.
 * Positions come from the items' size hints, and the margins are taken off the rectangle before a
 * mode's method sees it.
 */
#include "app/pages/FlowLayout.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QWidget>

namespace qv::designer {

// A negative spacing means "ask SmartSpacing"; zero is a real spacing of no gap.
FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing(hSpacing), vSpacing(vSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

// The layout owns its items. Deleting a widget's item does not delete the widget, which belongs to
// its parent.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setSpacing(int spacing) {
    hSpacing = spacing;
    vSpacing = spacing;
}

// Takes ownership; QLayout::addWidget also arrives here, with the widget wrapped in an item.
void FlowLayout::addItem(QLayoutItem* item) { items.append(item); }

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

// Items can wrap, so the largest one decides the size. Items of 80 x 20 and 50 x 40 with margins
// of 10 need 80 + 20 by 40 + 20, which is 100 x 60.
QSize FlowLayout::minimumSize() const {
    int width = -1;
    int height = -1;
    for (const QLayoutItem* item : items) {
        const QSize size = item->minimumSize();
        width = std::max(width, size.width());
        height = std::max(height, size.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    DoLayout(rect, false);
}

// Qt walks a layout by index until it gets null, so an index past the end must return null and not
// fail.
QLayoutItem* FlowLayout::itemAt(int index) const {
    if (index < 0 || index >= items.size()) return nullptr;
    return items.at(index);
}

// Hands ownership to the caller.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items.size()) return nullptr;
    return items.takeAt(index);
}

int FlowLayout::count() const { return static_cast<int>(items.size()); }

bool FlowLayout::hasHeightForWidth() const { return true; }

// The zero height does no harm to rows and masonry, which do not read the bottom edge.
int FlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), true); }

QSize FlowLayout::sizeHint() const { return minimumSize(); }

// Uses the spacing of the parent widget's layout when it is set, else the metric of the
// application's style.
int FlowLayout::SmartSpacing(QStyle::PixelMetric pm) const {
    QWidget* widget = parentWidget();
    if (widget && widget->layout() && widget->layout()->spacing() >= 0) return widget->layout()->spacing();
    return QApplication::style()->pixelMetric(pm, nullptr, widget);
}

int FlowLayout::DoLayout(const QRect& rect, bool testOnly) const {
    const int h = hSpacing >= 0 ? hSpacing : SmartSpacing(QStyle::PM_LayoutHorizontalSpacing);
    const int v = vSpacing >= 0 ? vSpacing : SmartSpacing(QStyle::PM_LayoutVerticalSpacing);
    const QMargins m = contentsMargins();
    const int left = rect.left() + m.left();
    const int top = rect.top() + m.top();
    // QRect's right and bottom are the last pixels inside: a rectangle 200 wide at 0 with margins
    // of 10 gives left 10 and right 189, so 180 usable pixels.
    const int right = rect.right() - m.right();
    const int bottom = rect.bottom() - m.bottom();
    if (columns >= 1) return DoMasonry(left, top, right, h, v, testOnly);
    if (verticalFlow) return DoColumns(left, top, bottom, h, v, testOnly);
    return DoRows(left, top, right, h, v, testOnly);
}

// Puts each item into the column that is shortest so far; on a tie the leftmost wins. With two
// columns, top 0, v 10 and heights 50, 30, 40, the third item goes into the second column at y 40,
// and the tallest column ends at 80.
int FlowLayout::DoMasonry(int left, int top, int right, int h, int v, bool testOnly) const {
    const QMargins m = contentsMargins();
    int columnWidth = 0;
    for (const QLayoutItem* item : items) columnWidth = std::max(columnWidth, item->sizeHint().width());
    if (horizontalAlignment == Qt::AlignHCenter) {
        const int freeWidth = (right - left + 1) - (columns * columnWidth + (columns - 1) * h);
        if (freeWidth >= 2) left += freeWidth / 2;
    }
    // For each column, the y at which its next item starts.
    std::vector<int> bottoms(static_cast<size_t>(columns), top);
    for (QLayoutItem* item : items) {
        size_t column = 0;
        for (size_t i = 1; i < bottoms.size(); ++i)
            if (bottoms[i] < bottoms[column]) column = i;
        const int height = item->sizeHint().height();
        if (!testOnly) {
            const int x = left + static_cast<int>(column) * (columnWidth + h);
            item->setGeometry(QRect(x, bottoms[column], columnWidth, height));
        }
        bottoms[column] += height + v;
    }
    // Each bottom includes the gap after its last item, so one v is taken off again below.
    const int largest = std::max(top, *std::max_element(bottoms.begin(), bottoms.end()));
    return m.top() + (largest - v - top) + m.bottom();
}

int FlowLayout::DoRows(int left, int top, int right, int h, int v, bool testOnly) const {
    const QMargins m = contentsMargins();
    if (items.isEmpty()) return m.bottom();
    // Centring reads back the geometry just set, which a test pass does not set; it shifts items
    // sideways and cannot change the height.
    const bool centre = horizontalAlignment == Qt::AlignHCenter && !testOnly;
    std::vector<QLayoutItem*> row;
    const auto centreRow = [&]() {
        if (!centre || row.empty()) return;
        const QRect last = row.back()->geometry();
        // With right 99 and a last item at x 50 of width 30, 20 pixels are free and the row moves
        // by 10.
        const int freeWidth = (right + 1) - (last.x() + last.width());
        const int offset = freeWidth >= 2 ? freeWidth / 2 : 0;
        for (QLayoutItem* item : row) item->setGeometry(item->geometry().translated(offset, 0));
    };
    int x = left;
    int y = top;
    int lineHeight = 0;
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        const int w = std::min(hint.width(), right - left);
        // The first item of a row never wraps, or an item as wide as the row would leave an empty
        // row above it.
        if (x > left && x + w - 1 > right) {
            centreRow();
            row.clear();
            y += lineHeight + v;
            x = left;
            lineHeight = 0;
        }
        if (!testOnly) item->setGeometry(QRect(x, y, w, hint.height()));
        row.push_back(item);
        x += w + h;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The last row has no wrap after it that would centre it.
    centreRow();
    return y + lineHeight - top + m.bottom();
}

// DoRows turned on its side: items run down, wrap at the bottom edge, and the result is a width.
// With top 0, bottom 99 and v 10, an item of 60 followed by one of 50 would end at 119, so the
// second starts a new column.
int FlowLayout::DoColumns(int left, int top, int bottom, int h, int v, bool testOnly) const {
    const QMargins m = contentsMargins();
    if (items.isEmpty()) return m.left() + m.right();
    int x = left;
    int y = top;
    int columnWidth = 0;
    int widest = 0;
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        const int height = std::min(hint.height(), bottom - top);
        if (y > top && y + height - 1 > bottom) {
            widest = std::max(widest, x - left + columnWidth);
            x += columnWidth + h;
            columnWidth = 0;
            y = top;
        }
        if (!testOnly) item->setGeometry(QRect(x, y, hint.width(), height));
        y += height + v;
        columnWidth = std::max(columnWidth, hint.width());
    }
    // The last column is not closed by a wrap, so it is counted here.
    return std::max(widest, x - left + columnWidth) + m.left() + m.right();
}

} // namespace qv::designer
