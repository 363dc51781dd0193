/*
 * Drives a real sidebar and a real menu bar through clicks and action triggers, and checks the
 * texts, states and signals that come back. The helpers find buttons through the Qt object tree
 * and menu entries by their exact text, so a changed caption or button order fails the tests. Each
 * test builds its own widgets, so nothing carries over from one to the next.
 */
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/pages/AppMenuBar.h"
#include "app/pages/SidebarWidget.h"

namespace qv::designer {
namespace {

// The launch button is a push button too and has to be left out, so that position i in the result
// is page i, as the tests index it.
std::vector<QPushButton*> PageButtons(SidebarWidget& sidebar) {
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : sidebar.findChildren<QPushButton*>())
        if (button != sidebar.launchButton) buttons.push_back(button);
    return buttons;
}

std::vector<bool> CheckedStates(SidebarWidget& sidebar) {
    std::vector<bool> states;
    for (QPushButton* button : PageButtons(sidebar)) states.push_back(button->isChecked());
    return states;
}

// Returns the first entry whose text matches exactly, mnemonic marks included, or null. Top-level
// actions without a menu are passed over before their menu is read.
QAction* FindAction(QMenuBar& bar, const QString& menu, const QString& entry) {
    for (QAction* top : bar.actions()) {
        if (top->text() != menu || !top->menu()) continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == entry) return action;
    }
    return nullptr;
}

QMenu* RecentMenu(QMenuBar& bar) {
    QAction* action = FindAction(bar, "File", "Open Recent");
    return action ? action->menu() : nullptr;
}

TEST(SidebarTest, PageButtonsInOrderWithDesignerChecked) {
    SidebarWidget sidebar(nullptr);
    std::vector<QString> texts;
    for (QPushButton* button : PageButtons(sidebar)) texts.push_back(button->text());
    EXPECT_EQ(texts, (std::vector<QString>{"Designer", "Plugin Setup", "Assets", "AI Provider", "Exporter"}));
    EXPECT_EQ(CheckedStates(sidebar), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(sidebar.width(), 248);
    // The built-in logo, 56 pixels high at any device pixel ratio.
    QLabel* logo = sidebar.findChild<QLabel*>();
    ASSERT_NE(logo, nullptr);
    const QPixmap pixmap = logo->pixmap();
    ASSERT_FALSE(pixmap.isNull());
    // QPixmap::height() counts device pixels, so a 112-pixel pixmap at ratio 2 gives 56.
    EXPECT_EQ(qRound(pixmap.height() / pixmap.devicePixelRatio()), 56);
}

TEST(SidebarTest, SetCurrentPageChecksOnlyThatPage) {
    SidebarWidget sidebar(nullptr);
    sidebar.SetCurrentPage(2);
    EXPECT_EQ(CheckedStates(sidebar), (std::vector<bool>{false, false, true, false, false}));
    // Page 7 has no button, and page 2 must not stay checked. An exclusive button group would
    // refuse to uncheck its last checked button.
    sidebar.SetCurrentPage(7);
    EXPECT_EQ(CheckedStates(sidebar), (std::vector<bool>{false, false, false, false, false}));
}

TEST(SidebarTest, ClicksReportThePageIndexAndTheLaunch) {
    SidebarWidget sidebar(nullptr);
    QSignalSpy pages(&sidebar, &SidebarWidget::pageSelected);
    QSignalSpy launches(&sidebar, &SidebarWidget::launchIdeRequested);
    QTest::mouseClick(PageButtons(sidebar)[3], Qt::LeftButton);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 3);
    QTest::mouseClick(sidebar.launchButton, Qt::LeftButton);
    EXPECT_EQ(launches.count(), 1);
}

TEST(AppMenuBarTest, EveryEntryEmitsItsIntent) {
    QMainWindow window;
    AppMenuBar menus(window.menuBar(), &window);
    struct Row {
        const char* menu;
        const char* entry;
        // The SIGNAL() text form lets signals with different parameters share one field. It is
        // resolved at run time, so a misspelt name fails the count below, not the build.
        const char* signal;
        // -1 marks a signal without a page argument; from 0 up it is the index the signal must
        // carry.
        int page;
    };
    const Row kRows[] = {
        {"File", "New Project", SIGNAL(newProjectRequested()), -1},
        {"File", "Open Project", SIGNAL(openProjectRequested()), -1},
        {"File", "Save", SIGNAL(saveProjectRequested()), -1},
        {"File", "Save As", SIGNAL(saveProjectAsRequested()), -1},
        {"File", "Close Project", SIGNAL(closeProjectRequested()), -1},
        {"Project", "Export Build Bundle", SIGNAL(exportRequested()), -1},
        {"Licencing", "License Plugin", SIGNAL(licensePluginRequested()), -1},
        {"View", "Designer", SIGNAL(pageSelected(int)), 0},
        {"View", "Plugin Setup", SIGNAL(pageSelected(int)), 1},
        {"View", "Assets", SIGNAL(pageSelected(int)), 2},
        {"View", "AI Provider", SIGNAL(pageSelected(int)), 3},
        {"View", "Exporter", SIGNAL(pageSelected(int)), 4},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.entry);
        QAction* action = FindAction(*window.menuBar(), row.menu, row.entry);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->shortcut().isEmpty());
        // A fresh spy per row makes the count cover this trigger alone, which matters for the five
        // rows that share pageSelected.
        QSignalSpy spy(&menus, row.signal);
        action->trigger();
        ASSERT_EQ(spy.count(), 1);
        if (row.page >= 0) {
            EXPECT_EQ(spy.at(0).at(0).toInt(), row.page);
        }
    }
    EXPECT_NE(FindAction(*window.menuBar(), "Help", "About Quorvel Designer"), nullptr);
}

TEST(AppMenuBarTest, EmptyRecentListShowsOneDisabledPlaceholder) {
    QMainWindow window;
    AppMenuBar menus(window.menuBar(), &window);
    QMenu* recent = RecentMenu(*window.menuBar());
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text(), "(no recent projects)");
    EXPECT_FALSE(recent->actions()[0]->isEnabled());
    // An empty path is dropped, so the placeholder stays. The menu pointer fetched earlier is used
    // again afterwards, so the submenu has to live on through this call.
    menus.AddRecentProject(qv::Path(""));
    EXPECT_EQ(recent->actions()[0]->text(), "(no recent projects)");
}

TEST(AppMenuBarTest, RecentListKeepsEightNewestWithoutExactDuplicates) {
    QMainWindow window;
    AppMenuBar menus(window.menuBar(), &window);
    // Nine additions with room for eight drop /p/1.
    for (int i = 1; i <= 9; ++i) menus.AddRecentProject(qv::Path("/p/" + std::to_string(i) + ".qvproj"));
    // Adding /p/5 again moves it to the front, which leaves 5, 9, 8, 7, 6, 4, 3, 2.
    menus.AddRecentProject(qv::Path("/p/5.qvproj"));
    // Only the case differs, so this counts as a new path and pushes out /p/2.
    menus.AddRecentProject(qv::Path("/P/5.qvproj"));
    std::vector<std::string> texts;
    for (const qv::Path& path : menus.RecentProjects()) texts.push_back(path.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{"/P/5.qvproj", "/p/5.qvproj", "/p/9.qvproj", "/p/8.qvproj",
                                               "/p/7.qvproj", "/p/6.qvproj", "/p/4.qvproj", "/p/3.qvproj"}));
    EXPECT_EQ(RecentMenu(*window.menuBar())->actions().size(), 8);
}

TEST(AppMenuBarTest, RecentEntryReportsThePathAsShown) {
    QMainWindow window;
    AppMenuBar menus(window.menuBar(), &window);
    menus.AddRecentProject(qv::Path("/home/me/Bass & Drums.qvproj"));
    QSignalSpy spy(&menus, &AppMenuBar::recentProjectSelected);
    QAction* entry = RecentMenu(*window.menuBar())->actions().at(0);
    // A lone "&" would be taken as a mnemonic mark and vanish from the menu.
    EXPECT_EQ(entry->text(), "/home/me/Bass && Drums.qvproj");
    // The signal has to carry the stored path; the doubled ampersand belongs to the menu text
    // alone.
    entry->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/home/me/Bass & Drums.qvproj");
}

} // namespace
} // namespace qv::designer
