#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace qv::designer {

// The dialogs of the project lifecycle: the question about unsaved changes,
// the New Project dialog, the file and folder choosers, the overwrite
// question and the warnings. Tests replace it with one that answers at once.
class ProjectPrompt {
public:
    enum class UnsavedAnswer { Save, Discard, Cancel };

    // The two texts of an accepted New Project dialog, as typed.
    struct NewProjectAnswer {
        QString name;
        QString folder;
    };

    // The window parents every dialog.
    explicit ProjectPrompt(QWidget* window);
    virtual ~ProjectPrompt();
    ProjectPrompt(const ProjectPrompt&) = delete;
    ProjectPrompt& operator=(const ProjectPrompt&) = delete;

    // Asked before the open project is replaced or the window closes while
    // the project has changes that are not in a file.
    virtual UnsavedAnswer AskUnsavedChanges(const QString& projectName);
    // Asked before a variation replaces a design that holds work no
    // variation holds; true only for Replace.
    virtual bool AskReplaceDesign(const QString& variationName);
    // Empty when cancelled; `root` is the default parent of new projects.
    // `typed`, when given, is what the dialog opens with: the texts of an
    // answer that could not be used, so the user can put it right.
    virtual std::optional<NewProjectAnswer> AskNewProject(const QString& root,
                                                          const std::optional<NewProjectAnswer>& typed = {});
    // An existing folder, or empty when cancelled.
    virtual QString ChooseFolder(const QString& title, const QString& start);
    // A project file to open, or empty when cancelled.
    virtual QString ChooseOpenFile(const QString& title, const QString& start, const QString& filter);
    // A file name to save under, or empty when cancelled.
    virtual QString ChooseSaveFile(const QString& title, const QString& start, const QString& filter);
    // True only for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text);
    // A warning with only an OK button; the details, when given, are offered
    // beneath the text.
    virtual void Warn(const QString& title, const QString& text, const QString& details = {});

protected:
    QWidget* Window() const { return window; }

private:
    QWidget* window;
};

} // namespace qv::designer
