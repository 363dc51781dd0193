#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

namespace qv::designer {

// Places its items in wrapping rows, in wrapping columns, or in a fixed number
// of masonry columns of equal width.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing);
    ~FlowLayout() override;

    void setSpacing(int spacing) override;
    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The height needed (rows, masonry) or the width needed (columns); moves
    // the items only when testOnly is false.
    int DoLayout(const QRect& rect, bool testOnly) const;
    int SmartSpacing(QStyle::PixelMetric pm) const;

private:
    QList<QLayoutItem*> items;
    int hSpacing;
    int vSpacing;

public:
    // In free flow: false wraps rows, true wraps columns.
    bool verticalFlow = false;
    // Only the exact value Qt::AlignHCenter (4) centres rows or the masonry block.
    int horizontalAlignment = Qt::AlignLeft;
    // 1 or more: masonry with that many columns; otherwise free flow.
    int columns = 0;

private:
    int DoMasonry(int left, int top, int right, int h, int v, bool testOnly) const;
    int DoRows(int left, int top, int right, int h, int v, bool testOnly) const;
    int DoColumns(int left, int top, int bottom, int h, int v, bool testOnly) const;
};

} // namespace qv::designer
