#pragma once

#include <vector>

#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QString>

#include "core/Path.h"

namespace qv::designer {

// Fills the window's menu bar; every entry only emits the signal of its
// intent. Keeps the recent projects in memory, newest first.
class AppMenuBar : public QObject {
    Q_OBJECT

public:
    AppMenuBar(QMenuBar* bar, QObject* parent);

    void AddRecentProject(const qv::Path& path);
    void RefreshRecentMenu();

    const std::vector<qv::Path>& RecentProjects() const { return recentProjects; }

signals:
    void newProjectRequested();
    void openProjectRequested();
    void saveProjectRequested();
    void saveProjectAsRequested();
    void closeProjectRequested();
    void exportRequested();
    void licensePluginRequested();
    void pageSelected(int index);
    void recentProjectSelected(QString path);

private:
    QMenu* recentMenu = nullptr;
    std::vector<qv::Path> recentProjects;
};

} // namespace qv::designer
