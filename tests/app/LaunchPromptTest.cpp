/*
 * Works the real dialogs of LaunchPrompt without a user. The two questions block in a modal event
 * loop, so a zero timer is queued before each call. It fires inside that loop, notes what the
 * active box shows and presses a button, which lets the call return its answer. The progress
 * dialog does not block, so it is looked up among the top-level widgets and checked directly.
 */
#include "app/LaunchPrompt.h"

#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

// Presses the first button whose text matches exactly. With no match the box is rejected, as if
// the user had closed it; the "none: closed" cases rely on this, and the modal loop ends either
// way.
void Click(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text) return button->click();
    box.reject();
}

TEST(LaunchPromptTest, FolderConflictBoxOffersItsFourWays) {
    LaunchPrompt prompt(nullptr);
    struct Case {
        const char* button;
        LaunchPrompt::FolderConflictAnswer answer;
    };
    const Case kCases[] = {
        {"Continue in Xcode", LaunchPrompt::FolderConflictAnswer::Continue},
        {"Switch to Visual Studio", LaunchPrompt::FolderConflictAnswer::Switch},
        {"New Project Folder...", LaunchPrompt::FolderConflictAnswer::NewFolder},
        {"none: closed", LaunchPrompt::FolderConflictAnswer::Cancel},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        // Filled inside the timer callback and compared after the call. If the callback found no
        // box it stays empty and the comparison fails.
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen << box->windowTitle() << box->text();
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text() + " " + QString::number(box->buttonRole(button));
            // The platform's style decides the order on screen.
            buttons.sort();
            seen << buttons;
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            Click(*box, c.button);
        });
        // Blocks until the callback has closed the box, so the timer must be set up before this
        // line.
        EXPECT_EQ(prompt.AskFolderConflict("Title", "Text", "Continue in Xcode", "Switch to Visual Studio"),
                  c.answer);
        // In alphabetical order to match the sorted list. The role numbers are built from the
        // enum, so the test does not depend on their values.
        EXPECT_EQ(seen, QStringList({"Title", "Text", "Cancel " + QString::number(QMessageBox::RejectRole),
                                     "Continue in Xcode " + QString::number(QMessageBox::AcceptRole),
                                     "New Project Folder... " + QString::number(QMessageBox::ActionRole),
                                     "Switch to Visual Studio " + QString::number(QMessageBox::ActionRole)}));
    }
}

TEST(LaunchPromptTest, ExtensionsQuestionAnswers) {
    LaunchPrompt prompt(nullptr);
    struct Case {
        const char* button;
        LaunchPrompt::ExtensionsAnswer answer;
    };
    // Closing the box gives the same answer as Skip. Only a click on the third button gives
    // DontAskAgain.
    const Case kCases[] = {
        {"Install All", LaunchPrompt::ExtensionsAnswer::InstallAll},
        {"Skip", LaunchPrompt::ExtensionsAnswer::Skip},
        {"Don't ask again", LaunchPrompt::ExtensionsAnswer::DontAskAgain},
        {"none: closed", LaunchPrompt::ExtensionsAnswer::Skip},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            for (QAbstractButton* button : box->buttons())
                seen << button->text() + " " + QString::number(box->buttonRole(button));
            // Sorted because the order of the buttons depends on the platform's style.
            seen.sort();
            Click(*box, c.button);
        });
        EXPECT_EQ(prompt.AskInstallExtensions("Visual Studio Code extensions", "missing"), c.answer);
        EXPECT_EQ(seen, QStringList({"Don't ask again " + QString::number(QMessageBox::ActionRole),
                                     "Install All " + QString::number(QMessageBox::AcceptRole),
                                     "Skip " + QString::number(QMessageBox::RejectRole)}));
    }
}

TEST(LaunchPromptTest, ProgressShowsAtOnceWithoutCancelAndCloses) {
    LaunchPrompt prompt(nullptr);
    prompt.BeginProgress("Installing VS Code extensions", 3);
    // LaunchPrompt does not hand out its dialog here, so the test searches the application's
    // windows for it.
    QProgressDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QProgressDialog*>(widget)) dialog = found;
    ASSERT_NE(dialog, nullptr);
    // By default a QProgressDialog holds itself back for a few seconds and appears only if the
    // work seems long, so being visible at once has to be arranged by BeginProgress.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Installing VS Code extensions");
    EXPECT_EQ(dialog->maximum(), 3);
    // The cancel button would be a push button child, so finding none means that the user cannot
    // stop the work from here.
    EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 0);
    // The installs run for minutes in a nested event loop: the window behind
    // must take no command meanwhile.
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    // Stays below the maximum of 3, because a QProgressDialog by default resets and hides itself
    // when it reaches it.
    prompt.SetProgress("Installing C/C++ (ms-vscode.cpptools)...", 1);
    EXPECT_EQ(dialog->labelText(), "Installing C/C++ (ms-vscode.cpptools)...");
    EXPECT_EQ(dialog->value(), 1);
    prompt.EndProgress();
    // No events are handled after EndProgress, so the dialog must be deleted within that call and
    // not merely hidden or marked for later deletion.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QProgressDialog*>(widget), nullptr);
}

} // namespace
} // namespace qv::designer
