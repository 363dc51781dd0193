/*
 * Runs the project dialogs and turns each outcome into a plain value for the caller. The questions
 * block until the user answers, and whatever is not a clear yes comes back as the answer that
 * changes nothing: Cancel, false, no value or an empty string. Nothing is remembered between calls
 * except the parent window.
 */
#include "app/ProjectPrompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/NewProjectDialog.h"

namespace qv::designer {

// Every text here may carry a project name or a path, which Qt would
// otherwise take for markup when it looks like some.
ProjectPrompt::ProjectPrompt(QWidget* window) : window(window) {}

ProjectPrompt::~ProjectPrompt() = default;

ProjectPrompt::UnsavedAnswer ProjectPrompt::AskUnsavedChanges(const QString& projectName) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                    QStringLiteral("\"%1\" has changes that are not saved. Save them first?").arg(projectName),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    // Escape and the title bar's close button count as Cancel, because the box has a Cancel
    // button.
    switch (box.exec()) {
    case QMessageBox::Save: return UnsavedAnswer::Save;
    case QMessageBox::Discard: return UnsavedAnswer::Discard;
    default: return UnsavedAnswer::Cancel;
    }
}

bool ProjectPrompt::AskReplaceDesign(const QString& variationName) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Replace Design"),
                    QStringLiteral("The design holds controls that no variation has, such as imported slices or "
                                   "later edits. Replace it with %1?")
                        .arg(variationName),
                    QMessageBox::Cancel, window);
    box.setTextFormat(Qt::PlainText);
    // A button added by text has no standard code that exec could return, so the clicked button is
    // compared by pointer, while the box that owns it still exists.
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    // Enter must not replace the design by accident.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == replace;
}

std::optional<ProjectPrompt::NewProjectAnswer> ProjectPrompt::AskNewProject(
    const QString& root, const std::optional<NewProjectAnswer>& typed) {
    // Browse comes back through the virtual ChooseFolder, so a subclass that overrides it also
    // answers for the dialog. The captured this is enough, as the dialog ends with this call.
    NewProjectDialog dialog(root, [this](const QString& title, const QString& start) {
        return ChooseFolder(title, start);
    }, window);
    // Replaces the default name and folder that the constructor filled in.
    if (typed) dialog.SetTexts(typed->name, typed->folder);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The folder is handed over as it stands in the field: only Browse and the name following add
    // the stem, so a typed folder may lack it or carry blanks.
    return NewProjectAnswer{dialog.NameText(), dialog.FolderText()};
}

QString ProjectPrompt::ChooseFolder(const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(window, title, start, QFileDialog::ShowDirsOnly);
}

QString ProjectPrompt::ChooseOpenFile(const QString& title, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(window, title, start, filter);
}

QString ProjectPrompt::ChooseSaveFile(const QString& title, const QString& start, const QString& filter) {
    // Qt's save dialog itself asks before an existing file is chosen, unless told not to.
    return QFileDialog::getSaveFileName(window, title, start, filter);
}

bool ProjectPrompt::AskYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, window);
    box.setTextFormat(Qt::PlainText);
    // Closing the box without a choice counts as No, the only button with a rejecting role.
    return box.exec() == QMessageBox::Yes;
}

void ProjectPrompt::Warn(const QString& title, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

} // namespace qv::designer
