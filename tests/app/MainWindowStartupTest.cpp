/*
 * Checks that a window which puts off making its hidden pages ends up showing the same as one that
 * makes them with itself. ShownOnPages flattens the pages of both windows into string lists that
 * are compared. Three events that bring the late pages into being are covered: the first frame, a
 * ShowPage call, and a first click or key. The last test is separate and compares the menu bar's
 * overflow icon with that of the Fusion style.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "app/MainWindow.h"
#include "app/library/AssetsPage.h"
#include "app/pages/ExporterPage.h"
#include "app/pages/ProviderPage.h"
#include "app/pages/SetupPage.h"
#include "app/pages/SidebarWidget.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

// What a user reads on the widgets below `root`, in their order.
QStringList Shown(const QWidget* root) {
    QStringList shown;
    // findChildren descends through the whole tree, so nested widgets are listed too. Widgets of
    // other types are skipped, but their children still appear.
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        QString line = w->objectName();
        if (auto* label = qobject_cast<const QLabel*>(w)) line += " label " + label->text();
        else if (auto* edit = qobject_cast<const QLineEdit*>(w)) line += " edit " + edit->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            line += " button " + button->text() + (button->isChecked() ? " checked" : "") + " " + button->toolTip();
        else if (auto* combo = qobject_cast<const QComboBox*>(w)) line += " combo " + combo->currentText();
        else continue;
        // isVisibleTo asks whether the widget would show if `root` were shown. Plain isVisible
        // would be false for everything on a page that is not on screen, and differences in hidden
        // widgets would be lost.
        shown << line + (w->isEnabled() ? "" : " disabled") + (w->isVisibleTo(root) ? "" : " hidden");
    }
    return shown;
}

QStringList ShownOnPages(const MainWindow& window) {
    const QWidget* pages[] = {window.findChild<SetupPage*>(), window.findChild<AssetsPage*>(),
                              window.findChild<ProviderPage*>(), window.findChild<ExporterPage*>(),
                              window.findChild<SidebarWidget*>()};
    QStringList shown;
    for (const QWidget* page : pages) {
        // A missing page gives this one line instead of a null dereference in Shown, so a
        // comparison with a complete window fails with a readable reason.
        if (!page) return {"a page is missing"};
        shown << Shown(page);
    }
    return shown << window.windowTitle() << window.statusBar()->currentMessage();
}

TEST(MainWindowStartupTest, PagesMadeAfterTheFirstFrameShowWhatPagesMadeWithTheWindowShow) {
    MainWindow eager;
    MainWindow later(nullptr, MainWindow::HiddenPages::AfterFirstFrame);
    // Only the designer's page is made before the window is on screen.
    EXPECT_EQ(later.findChild<SetupPage*>(), nullptr);
    EXPECT_EQ(later.findChild<ExporterPage*>(), nullptr);
    later.resize(1280, 800);
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    // The pages are made while the event loop runs, hence the wait. ExporterPage stands for all of
    // them here; if another were still missing, ShownOnPages would say so in the next check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.findChild<ExporterPage*>() != nullptr; }, 10000));
    EXPECT_EQ(ShownOnPages(later), ShownOnPages(eager));
    auto* stack = later.findChild<QStackedWidget*>();
    ASSERT_EQ(stack->count(), 5);
    // Adding pages behind the current one must not switch away from the designer.
    EXPECT_EQ(stack->currentIndex(), 0);
    later.ShowPage(1);
    EXPECT_EQ(stack->currentWidget(), later.findChild<SetupPage*>());
}

TEST(MainWindowStartupTest, AHiddenPageAskedForBeforeTheFirstFrameIsMadeAtOnce) {
    MainWindow window(nullptr, MainWindow::HiddenPages::AfterFirstFrame);
    // The window was never shown and no event loop runs before the checks, so the pages must exist
    // when ShowPage returns. All five are made, not just the one asked for.
    window.ShowPage(3);
    auto* stack = window.findChild<QStackedWidget*>();
    ASSERT_EQ(stack->count(), 5);
    ASSERT_NE(window.findChild<ProviderPage*>(), nullptr);
    EXPECT_EQ(stack->currentWidget(), window.findChild<ProviderPage*>());
    MainWindow eager;
    eager.ShowPage(3);
    EXPECT_EQ(ShownOnPages(window), ShownOnPages(eager));
}

TEST(MainWindowStartupTest, TheFirstClickOrKeyMakesTheHiddenPagesBeforeItIsHandled) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*act)(QWidget*);
    };
    const Case kCases[] = {
        {"click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
        {"key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MainWindow window(nullptr, MainWindow::HiddenPages::AfterFirstFrame);
        ASSERT_EQ(window.findChild<ProviderPage*>(), nullptr);
        // The window is never shown, so no first frame can have made the pages; only the click or
        // key sent here can.
        c.act(window.findChild<SidebarWidget*>());
        EXPECT_NE(window.findChild<ProviderPage*>(), nullptr);
        EXPECT_EQ(window.findChild<QStackedWidget*>()->count(), 5);
    }
}

TEST(MainWindowStartupTest, MenuBarOverflowButtonShowsFusionsOwnIcon) {
    MainWindow window;
    // Qt creates this button inside the menu bar without an accessor for it, so it is found by its
    // internal object name.
    auto* overflow = window.menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
    ASSERT_NE(overflow, nullptr);
    // The factory hands ownership of the new style to the caller.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
    const QIcon expected = fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon shown = overflow->icon();
    // Without any sizes the loop below would run zero times and prove nothing.
    ASSERT_FALSE(expected.availableSizes().isEmpty());
    EXPECT_EQ(shown.availableSizes(), expected.availableSizes());
    for (const QSize& size : expected.availableSizes()) {
        SCOPED_TRACE(size.width());
        // Both images are brought to one format because images in different formats compare
        // unequal even when they look the same.
        EXPECT_EQ(shown.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace
} // namespace qv::designer
