#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace qv::designer {

// The file stem of a new project: the project model's file-name element of
// the name, so no name can step out of the folder it is put in.
QString NewProjectFileStem(const QString& name);

// The folder of a new project from a typed or chosen folder and the file
// stem: trimmed and without trailing separators, it is used as it is when
// its last element already is the stem, and gets the stem as a sub-folder
// otherwise. Empty for a folder text of blanks.
QString NewProjectFolder(const QString& folderText, const QString& stem);

// The New Project dialog: a name and a folder that follows the name under
// the default root until the user edits it or picks one with Browse.
class NewProjectDialog : public QDialog {
    Q_OBJECT

public:
    // Asked for a folder by Browse (title, start folder); empty for none.
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;

    NewProjectDialog(const QString& root, FolderChooser chooseFolder, QWidget* parent = nullptr);

    // Starts the dialog from earlier texts; the folder keeps following the
    // name only when it is still the one the name gives.
    void SetTexts(const QString& name, const QString& folder);

    QString NameText() const;
    QString FolderText() const;
    bool FolderEdited() const { return folderEdited; }

private:
    void SetFolderQuietly(const QString& text);
    void Browse();

    QString root;
    FolderChooser chooseFolder;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* browseButton = nullptr;
    bool folderEdited = false;
};

} // namespace qv::designer
