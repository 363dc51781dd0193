#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace qv::designer {

// The dialogs of the export and the IDE launch: folder choices, questions,
// warnings and the progress of the extension installs. Tests replace it with
// one that answers at once.
class LaunchPrompt {
public:
    enum class FolderConflictAnswer { Continue, Switch, NewFolder, Cancel };
    enum class ExtensionsAnswer { InstallAll, Skip, DontAskAgain };

    // The window parents every dialog.
    explicit LaunchPrompt(QWidget* window);
    virtual ~LaunchPrompt();
    LaunchPrompt(const LaunchPrompt&) = delete;
    LaunchPrompt& operator=(const LaunchPrompt&) = delete;

    // An existing folder, or empty when cancelled.
    virtual QString ChooseFolder(const QString& title, const QString& start);
    virtual FolderConflictAnswer AskFolderConflict(const QString& title, const QString& text,
                                                   const QString& continueLabel, const QString& switchLabel);
    virtual ExtensionsAnswer AskInstallExtensions(const QString& title, const QString& text);
    // A question answered Use or Cancel; Cancel unless the user agrees.
    virtual bool ConfirmSdkFolders(const QString& title, const QString& text);
    // A warning with only an OK button; the details, when given, are
    // offered beneath the text.
    virtual void Warn(const QString& title, const QString& text, const QString& details = {});

    // A progress dialog without a cancel button, shown at once.
    virtual void BeginProgress(const QString& title, int maximum);
    virtual void SetProgress(const QString& label, int value);
    virtual void EndProgress();

protected:
    QWidget* Window() const { return window; }

private:
    QWidget* window;
    QPointer<QProgressDialog> progress;
};

} // namespace qv::designer
