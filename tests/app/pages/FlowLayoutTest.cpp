/*
 * Checks where FlowLayout puts its items in its three modes: wrapped rows by default, masonry when
 * columns is set, and top-to-bottom columns when verticalFlow is set. Each test sets the mode and
 * alignment first, adds items of known size, calls setGeometry to run the layout, and then reads
 * the geometry each item was given. The mode must be set before setGeometry, since the positions
 * are worked out in that call.
 */
#include "app/pages/FlowLayout.h"

#include <vector>

#include <QSpacerItem>
#include <gtest/gtest.h>

namespace qv::designer {
namespace {

// Items of fixed size hints whose geometry the layout sets.
std::vector<QSpacerItem*> AddItems(FlowLayout& layout, const std::vector<QSize>& sizes) {
    // The layout takes ownership of the items. The returned pointers are for reading geometry and
    // are good only while the layout lives and still holds them.
    std::vector<QSpacerItem*> items;
    for (const QSize& size : sizes) {
        auto* item = new QSpacerItem(size.width(), size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout.addItem(item);
        items.push_back(item);
    }
    return items;
}

TEST(FlowLayoutTest, MasonryFillsTheShortestColumnWithTheWidestItemsWidth) {
    FlowLayout layout(nullptr, 0, 6, 6);
    layout.columns = 3;
    auto items = AddItems(layout, {{20, 10}, {40, 30}, {20, 10}, {20, 10}, {30, 10}});
    layout.setGeometry(QRect(0, 0, 300, 200));
    // Columns are 40 wide, the widest item, so they start at 0, 46 and 92. After three items they
    // are 10, 30 and 10 high: the fourth takes the left one of the two shortest at y 10 + 6 = 16,
    // which leaves 26, 30 and 10, so the fifth goes to the third column.
    const int expectedX[] = {0, 46, 92, 0, 92};
    const int expectedY[] = {0, 0, 0, 16, 16};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->geometry().x(), expectedX[i]);
        EXPECT_EQ(items[i]->geometry().y(), expectedY[i]);
        EXPECT_EQ(items[i]->geometry().width(), 40);
    }
}

TEST(FlowLayoutTest, MasonryCentresOnlyWithTwoOrMoreFreePixels) {
    struct Case {
        int width;
        int shift;
    };
    // Three 40-wide columns with spacing 6 need 132 pixels.
    constexpr Case kCases[] = {{133, 0}, {137, 2}, {132, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        FlowLayout layout(nullptr, 0, 6, 6);
        layout.columns = 3;
        layout.horizontalAlignment = Qt::AlignHCenter;
        auto items = AddItems(layout, {{40, 10}});
        layout.setGeometry(QRect(0, 0, c.width, 100));
        EXPECT_EQ(items[0]->geometry().x(), c.shift);
    }
}

TEST(FlowLayoutTest, RowsWrapOnlyWhenTheNextItemEndsBeyondTheRight) {
    FlowLayout layout(nullptr, 0, 10, 5);
    auto items = AddItems(layout, {{45, 20}, {45, 30}, {45, 20}, {200, 10}});
    layout.setGeometry(QRect(0, 0, 100, 200));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 45, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(55, 0, 45, 30)); // ends exactly at the right edge
    // The new row starts below the tallest item of the one before: 30 + 5 = 35. The last item
    // follows at 35 + 20 + 5 = 60 and ends at 70, the height reported below.
    EXPECT_EQ(items[2]->geometry(), QRect(0, 35, 45, 20));
    // Wider than the working width: one pixel less than it.
    EXPECT_EQ(items[3]->geometry(), QRect(0, 60, 99, 10));
    EXPECT_EQ(layout.heightForWidth(100), 70);
}

TEST(FlowLayoutTest, RowsCentreOnlyForTheExactCentreAlignment) {
    struct Case {
        int alignment;
        int firstX;
    };
    // The row is 20 + 10 + 30 = 60 wide, so 50 of the 110 pixels are free and centring shifts it
    // by 25. Adding AlignTop to the flags turns centring off.
    constexpr Case kCases[] = {{Qt::AlignHCenter, 25}, {Qt::AlignHCenter | Qt::AlignTop, 0}, {Qt::AlignLeft, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.alignment);
        FlowLayout layout(nullptr, 0, 10, 5);
        layout.horizontalAlignment = c.alignment;
        auto items = AddItems(layout, {{20, 10}, {30, 10}});
        layout.setGeometry(QRect(0, 0, 110, 50));
        EXPECT_EQ(items[0]->geometry().x(), c.firstX);
        EXPECT_EQ(items[1]->geometry().x(), c.firstX + 30);
    }
}

TEST(FlowLayoutTest, HeightForWidthCountsTheTopMarginOnlyInMasonry) {
    FlowLayout rows(nullptr, 10, 6, 6);
    AddItems(rows, {{20, 20}});
    EXPECT_EQ(rows.heightForWidth(100), 30);
    FlowLayout masonry(nullptr, 10, 6, 6);
    masonry.columns = 2;
    AddItems(masonry, {{20, 20}});
    EXPECT_EQ(masonry.heightForWidth(100), 40);
}

TEST(FlowLayoutTest, ColumnsWrapAtTheBottomAndReportTheWidth) {
    FlowLayout layout(nullptr, 0, 6, 6);
    layout.verticalFlow = true;
    auto items = AddItems(layout, {{30, 40}, {30, 40}, {30, 40}});
    layout.setGeometry(QRect(0, 0, 200, 100));
    EXPECT_EQ(items[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(items[1]->geometry().topLeft(), QPoint(0, 46));
    EXPECT_EQ(items[2]->geometry().topLeft(), QPoint(36, 0));
    // Two columns of 30 with 6 between them; in this mode the result is the width used, not a
    // height.
    EXPECT_EQ(layout.DoLayout(QRect(0, 0, 200, 100), true), 66);
}

TEST(FlowLayoutTest, EmptyLayoutAndOutOfRangeIndices) {
    FlowLayout layout(nullptr, 4, 6, 6);
    // Both margins of 4 less 1: a default QSize is -1 × -1, and the margins are added to it.
    EXPECT_EQ(layout.minimumSize(), QSize(7, 7));
    EXPECT_EQ(layout.itemAt(0), nullptr);
    EXPECT_EQ(layout.itemAt(-1), nullptr);
    EXPECT_EQ(layout.takeAt(0), nullptr);
    AddItems(layout, {{10, 10}, {20, 20}});
    QLayoutItem* taken = layout.takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->sizeHint(), QSize(10, 10));
    // takeAt hands the item over to the caller, so it has to be deleted here.
    delete taken;
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(layout.itemAt(0)->sizeHint(), QSize(20, 20));
}

} // namespace
} // namespace qv::designer
