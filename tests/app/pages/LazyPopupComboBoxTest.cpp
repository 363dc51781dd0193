/*
 * Compares LazyPopupComboBox with a plain QComboBox given the same items, style sheet and parent
 * window. The lazy box must put off making its popup list, yet look the same as Qt's own box both
 * closed and open. One test looks at the boxes before opening, one opens both and compares the
 * popups, and one has the popup made early and opened later.
 */
#include "app/pages/LazyPopupComboBox.h"

#include <QAbstractItemView>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::designer {
namespace {

// The 12 px font is set on the box and has to reach the popup, while the 280 px minimum applies to
// the list view alone.
constexpr const char* kSheet = "QComboBox { padding:3px 8px; font-size:12px; }"
                               "QComboBox QAbstractItemView { min-width:280px; }";

// A plain combo box and a lazy one, alike, made in one styled window as
// the designer makes its pickers.
class LazyPopupComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setStyleSheet("background:transparent;");
        plain = new QComboBox(&window);
        lazy = new LazyPopupComboBox(&window);
        for (QComboBox* box : {static_cast<QComboBox*>(plain), static_cast<QComboBox*>(lazy)}) {
            box->addItems({"Model: first", "Model: second with a longer name", "Model: third"});
            box->setStyleSheet(kSheet);
        }
        plain->move(0, 0);
        lazy->move(0, 60);
        window.resize(400, 200);
        window.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // unexposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    // Both boxes are children of the window, which deletes them; these pointers own nothing.
    QComboBox* plain = nullptr;
    LazyPopupComboBox* lazy = nullptr;
};

TEST_F(LazyPopupComboBoxTest, ThePopupIsNotMadeBeforeItIsFirstShown) {
    // Guards the premise of the comparison. The search uses findChildren because calling view()
    // would itself make the popup.
    EXPECT_FALSE(plain->findChildren<QAbstractItemView*>().isEmpty()) << "Qt's own box no longer makes it early";
    EXPECT_TRUE(lazy->findChildren<QAbstractItemView*>().isEmpty());
    EXPECT_EQ(lazy->sizeHint(), plain->sizeHint());
    EXPECT_EQ(lazy->font(), plain->font());
}

TEST_F(LazyPopupComboBoxTest, TheShownPopupHasTheBoxsFontAndSize) {
    for (QComboBox* box : {static_cast<QComboBox*>(plain), static_cast<QComboBox*>(lazy)}) {
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
    }
    // The view sits inside a separate popup window, and the font has to be right on both.
    QWidget* plainPopup = plain->view()->window();
    QWidget* lazyPopup = lazy->view()->window();
    EXPECT_EQ(lazyPopup->font(), plainPopup->font());
    EXPECT_EQ(lazyPopup->font().pixelSize(), 12);
    EXPECT_EQ(lazy->view()->font(), plain->view()->font());
    EXPECT_EQ(lazyPopup->size(), plainPopup->size());
    EXPECT_EQ(lazy->view()->visualRect(lazy->model()->index(1, 0)),
              plain->view()->visualRect(plain->model()->index(1, 0)));
    for (QComboBox* box : {static_cast<QComboBox*>(plain), static_cast<QComboBox*>(lazy)}) box->hidePopup();
}

// A popup someone asked for early, without opening it, still gets the font
// when it opens.
TEST_F(LazyPopupComboBoxTest, APopupMadeEarlyTakesTheFontWhenItOpens) {
    // This call to view() is what makes the popup early; it is not merely a null check.
    ASSERT_NE(lazy->view(), nullptr);
    lazy->showPopup();
    QTRY_VERIFY(lazy->view()->isVisible());
    EXPECT_EQ(lazy->view()->window()->font().pixelSize(), 12);
    lazy->hidePopup();
}

} // namespace
} // namespace qv::designer
