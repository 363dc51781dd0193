/*
 * Shows the modal questions and warnings of the export and the IDE launch, and one progress
 * dialog. Each question blocks until it is answered and turns the clicked button into an enum
 * value or a bool, with the harmless answer as the fallback. The progress dialog lives from
 * BeginProgress to EndProgress, and calls outside that span do nothing.
 */
#include "app/LaunchPrompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace qv::designer {

LaunchPrompt::LaunchPrompt(QWidget* window) : window(window) {}

LaunchPrompt::~LaunchPrompt() {
    // Closes a dialog left open; during destruction this calls the version of this class, not an
    // override.
    EndProgress();
}

QString LaunchPrompt::ChooseFolder(const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(window, title, start, QFileDialog::ShowDirsOnly);
}

LaunchPrompt::FolderConflictAnswer LaunchPrompt::AskFolderConflict(const QString& title, const QString& text,
                                                                   const QString& continueLabel,
                                                                   const QString& switchLabel) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, window);
    QPushButton* continueButton = box.addButton(continueLabel, QMessageBox::AcceptRole);
    QPushButton* switchButton = box.addButton(switchLabel, QMessageBox::ActionRole);
    QPushButton* newFolderButton =
        box.addButton(QStringLiteral("New Project Folder..."), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // The box owns its buttons, so the pointers are compared before it goes out of scope. Escape
    // or closing the box ends as Cancel.
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == continueButton) return FolderConflictAnswer::Continue;
    if (clicked == switchButton) return FolderConflictAnswer::Switch;
    if (clicked == newFolderButton) return FolderConflictAnswer::NewFolder;
    return FolderConflictAnswer::Cancel;
}

LaunchPrompt::ExtensionsAnswer LaunchPrompt::AskInstallExtensions(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, window);
    QPushButton* installButton = box.addButton(QStringLiteral("Install All"), QMessageBox::AcceptRole);
    // The reject role makes this the answer to Escape, so closing the box never counts as "Don't
    // ask again".
    box.addButton(QStringLiteral("Skip"), QMessageBox::RejectRole);
    QPushButton* dismissButton = box.addButton(QStringLiteral("Don't ask again"), QMessageBox::ActionRole);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == installButton) return ExtensionsAnswer::InstallAll;
    if (clicked == dismissButton) return ExtensionsAnswer::DontAskAgain;
    return ExtensionsAnswer::Skip;
}

bool LaunchPrompt::ConfirmSdkFolders(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel, window);
    QPushButton* useButton = box.addButton(QStringLiteral("Use These Folders"), QMessageBox::AcceptRole);
    // Enter then cancels, and accepting the folders takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == useButton;
}

void LaunchPrompt::Warn(const QString& title, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

void LaunchPrompt::BeginProgress(const QString& title, int maximum) {
    // Keeps at most one progress dialog alive.
    EndProgress();
    progress = new QProgressDialog(window);
    progress->setWindowTitle(title);
    // The installs run a nested event loop for minutes; meanwhile the window
    // must take no command (New, Open, a generation, another launch).
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setCancelButton(nullptr);
    progress->setRange(0, maximum);
    progress->setMinimumDuration(0);
    // By default the dialog resets and hides on reaching its maximum; with a maximum of 3, the
    // value 3 would close it before EndProgress.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    progress->show();
}

void LaunchPrompt::SetProgress(const QString& label, int value) {
    if (!progress) return;
    // An empty label keeps the text already shown.
    if (!label.isEmpty()) progress->setLabelText(label);
    // On a modal dialog Qt processes events in here, so other handlers can run before this
    // returns.
    progress->setValue(value);
}

void LaunchPrompt::EndProgress() {
    if (!progress) return;
    progress->close();
    // Deleting clears the QPointer, as does the window when it destroys the dialog as its child,
    // so a second call finds null and returns.
    delete progress.data();
}

} // namespace qv::designer
