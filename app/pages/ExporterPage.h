#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/IdeChoice.h"

class QPushButton;
class QVBoxLayout;

namespace qv::designer {

// The exporter page: the supported IDEs found on this machine, the user's
// pick among them, and the sidebar's IDE launch button, which only this page
// sets up (text, icon, tool tip, enabled state).
class ExporterPage : public QWidget {
    Q_OBJECT
public:
    using IdeChoice = qv::designer::IdeChoice;

    explicit ExporterPage(QWidget* parent = nullptr);

    // Not owned; the sidebar keeps it.
    void SetLauncherButton(QPushButton* button);
    void ScanForIdes();
    void RefreshIdeLauncher(const QString& projectFolder);
    // Stores the index as it is; does not emit ideSelected.
    void SetSelectedIndex(int index);
    // Null when nothing installed is selected.
    const IdeChoice* SelectedIde() const;
    // Null outside the list.
    const IdeChoice* IdeAt(int index) const;
    int IndexOfIde(const QString& id) const;
    // False for an index outside the rows.
    bool IsInstalled(int index) const;
    QString DisplayName(const QString& id) const;

signals:
    void ideSelected(int index);

private:
    QList<IdeChoice> choices;
    int selectedIndex = -1;
    QWidget* listWidget = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QPushButton* launcherButton = nullptr;
    QString projectFolder;
};

} // namespace qv::designer
