/*
 * Builds a form whose folder text follows the name text until the user takes the folder over. A
 * name change is reduced to a file stem and put under the root; Browse adds the same stem to the
 * folder picked. The flag folderEdited decides whether the name may still rewrite the folder, so
 * the dialog's own writes go through SetFolderQuietly, which keeps them from counting as edits.
 */
#include "app/NewProjectDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/QtConvert.h"
#include "project/PluginFileName.h"

namespace qv::designer {

QString NewProjectFileStem(const QString& name) {
    return ToQt(qv::plugin::FileNameElement(ToQv(name)));
}

// With the stem "Synth", " C:/work/ " gives "C:/work/Synth", and "C:/work/Synth/" gives
// "C:/work/Synth" without a second "Synth". A lone "/" is chopped to nothing and still gives
// "/Synth".
QString NewProjectFolder(const QString& folderText, const QString& stem) {
    QString folder = folderText.trimmed();
    if (folder.isEmpty()) return {};
    while (folder.endsWith('/') || folder.endsWith('\\')) folder.chop(1);
    // Cuts at either kind of separator in turn. A missing one has index -1, so mid(0) keeps the
    // whole text.
    QString last = folder.mid(folder.lastIndexOf('/') + 1);
    last = last.mid(last.lastIndexOf('\\') + 1);
    if (last == stem) return folder;
    return folder + "/" + stem;
}

NewProjectDialog::NewProjectDialog(const QString& root, FolderChooser chooseFolder, QWidget* parent)
    : QDialog(parent), root(root), chooseFolder(std::move(chooseFolder)) {
    setWindowTitle("New Project");
    setModal(true);
    setMinimumWidth(480);
    auto* form = new QFormLayout(this);

    nameEdit = new QLineEdit("Untitled");
    nameEdit->setObjectName("newProjectNameEdit");
    form->addRow("Project name:", nameEdit);

    auto* folderRow = new QHBoxLayout;
    folderEdit = new QLineEdit;
    folderEdit->setObjectName("newProjectFolderEdit");
    browseButton = new QPushButton("Browse...");
    browseButton->setObjectName("newProjectBrowseButton");
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browseButton, 0);
    form->addRow("Project folder:", folderRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    SetFolderQuietly(root + "/" + NewProjectFileStem(nameEdit->text()));
    connect(nameEdit, &QLineEdit::textChanged, this, [this](const QString& name) {
        // The constructor's parameter hides the member of the same name, and only the member lives
        // as long as this connection.
        if (!folderEdited) SetFolderQuietly(this->root + "/" + NewProjectFileStem(name));
    });
    connect(folderEdit, &QLineEdit::textChanged, this, [this] { folderEdited = true; });
    connect(browseButton, &QPushButton::clicked, this, &NewProjectDialog::Browse);
}

void NewProjectDialog::SetTexts(const QString& name, const QString& folder) {
    // This may fire textChanged and rewrite the folder under the old flag, so the given folder is
    // set afterwards.
    nameEdit->setText(name);
    SetFolderQuietly(folder);
    // The comparison is of exact text: even a trailing separator makes the folder count as edited.
    folderEdited = folder != root + "/" + NewProjectFileStem(name);
}

QString NewProjectDialog::NameText() const { return nameEdit->text(); }

QString NewProjectDialog::FolderText() const { return folderEdit->text(); }

void NewProjectDialog::SetFolderQuietly(const QString& text) {
    // Blocks textChanged for this scope; otherwise the first name change would set folderEdited
    // and end the following.
    const QSignalBlocker blocker(folderEdit);
    folderEdit->setText(text);
}

void NewProjectDialog::Browse() {
    if (!chooseFolder) return;
    const QString chosen = chooseFolder("Project Folder", folderEdit->text());
    if (chosen.isEmpty()) return;
    folderEdited = true;
    SetFolderQuietly(NewProjectFolder(chosen, NewProjectFileStem(nameEdit->text())));
}

} // namespace qv::designer
