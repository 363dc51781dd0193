#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

namespace qv::designer {

// The column left of the pages: the logo, one button per page and the IDE
// launch button. It only reports clicks; the window switches pages.
class SidebarWidget : public QWidget {
    Q_OBJECT

public:
    explicit SidebarWidget(QWidget* parent);

    // Checks exactly the button of that page; any other index unchecks all.
    void SetCurrentPage(int index);

signals:
    void pageSelected(int index);
    void launchIdeRequested();

private:
    QPushButton* NavButton(const QString& text, QWidget* parent);

    QList<QPushButton*> navButtons;

public:
    // The exporter page alone sets its text, icon, tool tip and state.
    QPushButton* launchButton = nullptr;
};

} // namespace qv::designer
