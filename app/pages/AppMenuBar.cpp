/*
 * Builds the File, View, Project, Licencing and Help menus on a given menu bar and turns their
 * entries into signals. The recent projects live in one vector; AddRecentProject changes it and
 * then has RefreshRecentMenu build the submenu anew from it, so the menu never needs patching
 * entry by entry. A chosen recent entry hands its path back through recentProjectSelected, and the
 * list itself changes only when AddRecentProject is called. The About box is the one entry handled
 * here.
 */
#include "app/pages/AppMenuBar.h"

#include <algorithm>

#include <QAction>
#include <QMessageBox>
#include <QWidget>

#include "app/QtConvert.h"

namespace qv::designer {

namespace {

constexpr size_t kMaxRecentProjects = 8;
// The position of a title is the index that pageSelected sends, from 0 for Designer to 4 for
// Exporter, so a change of order here changes what each index means to the receivers.
constexpr const char* kPageTitles[] = {"Designer", "Plugin Setup", "Assets", "AI Provider", "Exporter"};

} // namespace

AppMenuBar::AppMenuBar(QMenuBar* bar, QObject* parent) : QObject(parent) {
    bar->setStyleSheet(
        "QMenuBar { background:#f7f7f8; spacing:2px; padding:2px 8px; }QMenuBar::item { background:transparent; "
        "padding:4px 12px; color:#333338; border-radius:6px; }QMenuBar::item:selected { background:#e6e6ea; }"
        "QMenu { background:#ffffff; border:1px solid #d9d9e0; padding:4px; }QMenu::item { padding:5px 24px; "
        "border-radius:4px; }QMenu::item:selected { background:#eef0fe; }");

    QMenu* file = bar->addMenu("File");
    connect(file->addAction("New Project"), &QAction::triggered, this, &AppMenuBar::newProjectRequested);
    connect(file->addAction("Open Project"), &QAction::triggered, this, &AppMenuBar::openProjectRequested);
    recentMenu = file->addMenu("Open Recent");
    file->addSeparator();
    connect(file->addAction("Save"), &QAction::triggered, this, &AppMenuBar::saveProjectRequested);
    connect(file->addAction("Save As"), &QAction::triggered, this, &AppMenuBar::saveProjectAsRequested);
    file->addSeparator();
    connect(file->addAction("Close Project"), &QAction::triggered, this, &AppMenuBar::closeProjectRequested);
    // Runs once recentMenu exists, so the submenu starts with its placeholder instead of being
    // empty.
    RefreshRecentMenu();

    QMenu* view = bar->addMenu("View");
    int index = 0;
    for (const char* title : kPageTitles) {
        // The index is captured by value: captured by reference, it would be read only after the
        // loop and the constructor had ended.
        connect(view->addAction(title), &QAction::triggered, this, [this, index]() { emit pageSelected(index); });
        ++index;
    }

    QMenu* project = bar->addMenu("Project");
    connect(project->addAction("Export Build Bundle"), &QAction::triggered, this, &AppMenuBar::exportRequested);

    QMenu* licencing = bar->addMenu("Licencing");
    connect(licencing->addAction("License Plugin"), &QAction::triggered, this,
            &AppMenuBar::licensePluginRequested);

    QMenu* help = bar->addMenu("Help");
    connect(help->addAction("About Quorvel Designer"), &QAction::triggered, this, [this]() {
        QObject* host = this->parent();
        // The cast is made only for a parent that is a widget; otherwise the box opens without an
        // owner.
        QWidget* owner = host && host->isWidgetType() ? static_cast<QWidget*>(host) : nullptr;
        QMessageBox::about(owner, "About Quorvel Designer",
                           "Quorvel Designer\n\nA reference host that drives the generation UI and persists a "
                           "plugin project (.qvproj).");
    });
}

// Adding a known path moves it to the front instead of listing it twice: A, B, C becomes C, A, B
// when C is added. A ninth path pushes out the oldest, and an empty path changes nothing.
void AppMenuBar::AddRecentProject(const qv::Path& path) {
    if (path.Text().empty()) return;
    recentProjects.erase(std::remove(recentProjects.begin(), recentProjects.end(), path), recentProjects.end());
    recentProjects.insert(recentProjects.begin(), path);
    if (recentProjects.size() > kMaxRecentProjects) recentProjects.resize(kMaxRecentProjects);
    RefreshRecentMenu();
}

void AppMenuBar::RefreshRecentMenu() {
    if (!recentMenu) return;
    recentMenu->clear();
    if (recentProjects.empty()) {
        recentMenu->addAction("(no recent projects)")->setEnabled(false);
        return;
    }
    for (const qv::Path& path : recentProjects) {
        const QString text = ToQt(path.ToString(qv::PathStyle::Generic));
        // A menu reads "&" as a mnemonic mark; the path must show as written.
        QString shown = text;
        // A folder named R&D becomes R&&D here, which the menu displays as R&D.
        shown.replace('&', "&&");
        QAction* action = recentMenu->addAction(shown);
        action->setData(text);
        // Sends the path as it was before the doubling of "&", since the shown text would name
        // another file.
        connect(action, &QAction::triggered, this, [this, text]() { emit recentProjectSelected(text); });
    }
}

} // namespace qv::designer
