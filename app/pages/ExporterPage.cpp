/*
 * Finds the supported IDEs on this machine, lists them as rows to pick from, and keeps the
 * sidebar's launch button in step with the pick. ScanForIdes fills the list through the path
 * finders, drops a pick that is no longer installed, and hands over to RefreshIdeLauncher. That
 * method rebuilds the rows and the button from the choices, the selected index and the project
 * folder, so changes of state end in a call to it. The constructor builds only the frame of the
 * page: the list stays empty until the first scan.
 */
#include "app/pages/ExporterPage.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/ShellEnvironment.h"
#include "app/pages/PlainToolTip.h"

namespace qv::designer {

namespace {

using Folder = ShellEnvironment::Folder;

// Milliseconds the scan may block while it waits for the installer's query tool to finish.
constexpr int kInstallerQueryLimitMs = 5000;

struct BadgeColour {
    const char* id;
    const char* colour;
};

// The ids must equal those ScanForIdes gives its choices; an id without an entry gets the grey of
// MakeIdeIcon.
constexpr BadgeColour kBadgeColours[] = {{"vs2026", "#5c2d91"}, {"vscode", "#007acc"}, {"xcode", "#147ce5"}};

// Folder names as they stand on disk, in order of preference: within one version the first edition
// found wins.
constexpr const char* kVisualStudioEditions[] = {"Community", "Professional", "Enterprise", "BuildTools"};

// A folder of the environment, or empty when the platform has none; a
// relative one would be read against the working folder, so it counts as none.
QString AbsoluteFolder(Folder folder) {
    const QString path = ShellEnvironment::Current().StandardFolder(folder);
    return QDir::isAbsolutePath(path) ? path : QString();
}

// False for a folder as well as for a missing path, so it does not suit macOS bundles, which are
// folders.
bool IsFile(const QString& path) {
    return QFileInfo(path).isFile();
}

// Asks the installer's vswhere tool for an installation path and returns the devenv.exe below it.
// Any failure gives an empty string, on which ScanForIdes turns to VisualStudioFromFolders.
QString VisualStudioFromInstaller() {
    const QString programFiles = AbsoluteFolder(Folder::ProgramFilesX86);
    if (programFiles.isEmpty()) return {};
    const QString tool = programFiles + "/Microsoft Visual Studio/Installer/vswhere.exe";
    if (!IsFile(tool)) return {};
    QProcess process;
    process.start(tool, {"-latest", "-requires", "-property", "installationPath"});
    // Also false when the tool could not be started. The wait after the kill lets the process end
    // before the QProcess is destroyed.
    if (!process.waitForFinished(kInstallerQueryLimitMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // The tool ends its output with a line break, which would otherwise become part of the path.
    const QString installation = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (installation.isEmpty() || !QDir::isAbsolutePath(installation)) return {};
    const QString devenv = installation + "/Common7/IDE/devenv.exe";
    return IsFile(devenv) ? devenv : QString();
}

// Looks for <version>/<edition>/Common7/IDE/devenv.exe without the installer's help. Versions are
// tried in name order, and the first file found ends the search.
QString VisualStudioFromFolders() {
    const QString programFiles = AbsoluteFolder(Folder::ProgramFiles);
    if (programFiles.isEmpty()) return {};
    const QString base = programFiles + "/Microsoft Visual Studio";
    const QStringList versions = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& version : versions) {
        for (const char* edition : kVisualStudioEditions) {
            const QString devenv = base + "/" + version + "/" + edition + "/Common7/IDE/devenv.exe";
            if (IsFile(devenv)) return devenv;
        }
    }
    return {};
}

// Tries the search path first, then the per-user Windows folder, then the applications folder. The
// result is something MakeIdeIcon can take an icon from: the editor or its bundle, not a launcher
// script.
QString VisualStudioCode() {
    const QStringList searchPath = ShellEnvironment::Current().ExecutableSearchPath();
    // Qt falls back to the process's own PATH when given no folders.
    const QString found =
        searchPath.isEmpty() ? QString() : QStandardPaths::findExecutable("code", searchPath);
    if (!found.isEmpty()) {
        // On Windows "code" on the PATH is a launcher script in a "bin"
        // folder beside the editor itself.
        const QFileInfo editor(QFileInfo(found).absolutePath() + "/../Code.exe");
        // Resolves the "..": a script at "X/bin/code.cmd" leads to "X/bin/../Code.exe", which is
        // returned as "X/Code.exe".
        if (editor.exists()) return editor.canonicalFilePath();
        // A script with no editor beside it is not an answer, so the search goes on in the fixed
        // folders below.
        if (QFileInfo(found).suffix().compare("exe", Qt::CaseInsensitive) == 0) return found;
    }
    const QString home = AbsoluteFolder(Folder::Home);
    if (!home.isEmpty()) {
        const QString perUser = home + "/AppData/Local/Programs/Microsoft VS Code/Code.exe";
        if (QFileInfo::exists(perUser)) return perUser;
    }
    const QString applications = AbsoluteFolder(Folder::UserApplications);
    if (!applications.isEmpty()) {
        // A bundle is a folder, hence the test for existence instead of IsFile.
        const QString bundle = applications + "/Visual Studio Code.app";
        if (QFileInfo::exists(bundle)) return bundle;
    }
    return {};
}

QString Xcode() {
    const QString applications = AbsoluteFolder(Folder::SystemApplications);
    if (applications.isEmpty()) return {};
    const QString bundle = applications + "/Xcode.app";
    return QFileInfo::exists(bundle) ? bundle : QString();
}

// Tries three sources in turn: the icon the platform shows for the file, the file read as an icon
// itself, and a drawn tile with the badge text. An IDE that is not installed has an empty path and
// goes straight to the tile.
QIcon MakeIdeIcon(const QString& id, const QString& path, const QString& badge) {
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const QIcon platform = QFileIconProvider().icon(QFileInfo(path));
        if (!platform.isNull()) return platform;
        const QIcon own(path);
        if (!own.isNull()) return own;
    }
    QString colour = "#5a5a5f";
    for (const BadgeColour& entry : kBadgeColours) {
        if (id == QLatin1String(entry.id)) colour = entry.colour;
    }
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(colour));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    QFont font("Segoe UI");
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, badge);
    // Painting has to end before the icon takes the pixmap, as the two then share its data.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The child widgets belong to their Qt parents, so nothing here needs deleting. No scan runs and
// no launcher button is known yet.
ExporterPage::ExporterPage(QWidget* parent) : QWidget(parent) {
    setStyleSheet("QWidget { background:#ffffff; }");
    // A QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter);
    layout->setContentsMargins(24, 40, 24, 24);
    layout->setSpacing(18);

    auto* title = new QLabel("Exporter", this);
    title->setStyleSheet("color:#202123; font-size:22px; font-weight:600;");
    layout->addWidget(title);
    auto* hint =
        new QLabel("Pick an installed IDE. Clicking its logo in the sidebar exports the plugin into its "
                   "project folder (Plugin Setup) and opens the IDE on it.",
                   this);
    hint->setStyleSheet("color:#8a8a8f; font-size:14px;");
    layout->addWidget(hint);

    auto* card = new QFrame(this);
    card->setMaximumWidth(560);
    // QLabel derives from QFrame, so without the second rule the card's border and background
    // would also be drawn around the heading.
    card->setStyleSheet("QFrame { background:#f7f7f8; border:1px solid #d9d9e0; border-radius:14px; }"
                        "QLabel { border:none; background:transparent; }");
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(10);
    auto* heading = new QLabel("INSTALLED IDEs", card);
    heading->setStyleSheet("color:#6e6e6e; font-size:11px; font-weight:700;");
    cardLayout->addWidget(heading);
    // The rows get a widget and a layout of their own, so RefreshIdeLauncher can empty that layout
    // without touching the heading or the Rescan button.
    listWidget = new QWidget(card);
    listLayout = new QVBoxLayout(listWidget);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    cardLayout->addWidget(listWidget);
    auto* rescan = new QPushButton("Rescan", card);
    rescan->setCursor(Qt::PointingHandCursor);
    rescan->setStyleSheet(
        "QPushButton { background:#ffffff; color:#202123; border:1px solid #d9d9e0; "
        "border-radius:8px; padding:8px; font-size:13px; }QPushButton:hover { background:#f0f0f3; }");
    connect(rescan, &QPushButton::clicked, this, &ExporterPage::ScanForIdes);
    cardLayout->addWidget(rescan);
    layout->addWidget(card);

    layout->addStretch();
}

// Only stores the pointer; the button shows the current pick after the next RefreshIdeLauncher.
// Until a button is set, refreshing rebuilds just the rows.
void ExporterPage::SetLauncherButton(QPushButton* button) {
    launcherButton = button;
}

// Blocks while the installer tool runs. Replacing the choices invalidates pointers got earlier
// from SelectedIde or IdeAt.
void ExporterPage::ScanForIdes() {
    choices.clear();
    QString visualStudio = VisualStudioFromInstaller();
    if (visualStudio.isEmpty()) visualStudio = VisualStudioFromFolders();
    const QString code = VisualStudioCode();
    const QString xcode = Xcode();
    // IDEs that were not found are listed too, in a fixed order, so an index means the same IDE
    // after each scan: 0 Visual Studio, 1 Visual Studio Code, 2 Xcode.
    choices.append({"Visual Studio", "vs2026", visualStudio, "VS", !visualStudio.isEmpty()});
    choices.append({"Visual Studio Code", "vscode", code, "<>", !code.isEmpty()});
    choices.append({"Xcode", "xcode", xcode, "XC", !xcode.isEmpty()});

    // A pick survives a rescan while its IDE is still installed. Otherwise it falls back to -1,
    // without an ideSelected signal.
    if (selectedIndex < 0 || selectedIndex >= choices.size() || !choices[selectedIndex].installed)
        selectedIndex = -1;
    RefreshIdeLauncher(projectFolder);
}

// Rebuilds all rows instead of updating them, then sets the launcher button. Calls from within the
// class pass projectFolder itself, so the assignment below may be a self-assignment, which QString
// allows.
void ExporterPage::RefreshIdeLauncher(const QString& folder) {
    projectFolder = folder;

    // A row may be the button whose click is being handled, so rows go at the
    // next return to the event loop.
    while (QLayoutItem* item = listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        // Deleting the layout item leaves its widget alive, which is why the widget is scheduled
        // separately above.
        delete item;
    }
    for (int i = 0; i < choices.size(); ++i) {
        const IdeChoice& choice = choices[i];
        auto* row = new QPushButton(listWidget);
        row->setCursor(Qt::PointingHandCursor);
        row->setCheckable(true);
        // A click toggles a checkable button, so clicking the picked row would untick it; the
        // rebuild sets the tick from selectedIndex again.
        row->setChecked(i == selectedIndex && choice.installed);
        row->setStyleSheet(
            "QPushButton { text-align:left; border:1px solid #d9d9e0; border-radius:8px; padding:10px 12px; "
            "font-size:14px; color:#202123; background:#ffffff; }QPushButton:hover { background:#f0f0f3; }"
            "QPushButton:checked { background:#e8f7f1; border:1px solid #10a37f; }");
        row->setIcon(MakeIdeIcon(choice.id, choice.path, choice.badge));
        row->setIconSize(QSize(22, 22));
        row->setText(
            QString("%1   %2").arg(choice.name, choice.installed ? "  ✓ found" : "  (not installed)"));
        row->setEnabled(choice.installed);
        // The row keeps its index, not a reference, because a scan replaces the choices; the index
        // is therefore checked again at the click. The signal comes last, so receivers that call
        // SelectedIde already see the new pick.
        connect(row, &QPushButton::clicked, this, [this, i] {
            if (i >= choices.size() || !choices[i].installed) return;
            selectedIndex = i;
            RefreshIdeLauncher(projectFolder);
            emit ideSelected(i);
        });
        listLayout->addWidget(row);
    }

    if (!launcherButton) return;
    if (const IdeChoice* chosen = SelectedIde()) {
        launcherButton->setIcon(MakeIdeIcon(chosen->id, chosen->path, chosen->badge));
        launcherButton->setIconSize(QSize(20, 20));
        launcherButton->setText(QString("Launch %1").arg(chosen->name));
        // The two-argument arg fills both places in one pass, so a folder name that contains "%2"
        // is kept as it is.
        launcherButton->setToolTip(PlainToolTip(
            projectFolder.isEmpty() ? QString("Export and open %1").arg(chosen->name)
                                    : QString("Export to %1 and open %2").arg(projectFolder, chosen->name)));
        launcherButton->setEnabled(true);
    } else {
        launcherButton->setIcon(QIcon());
        launcherButton->setText("No IDE selected");
        launcherButton->setToolTip("Open the Exporter page and pick an installed IDE");
        launcherButton->setEnabled(false);
    }
}

// May be called before the first scan: the index then waits, and ScanForIdes keeps it if that IDE
// turns out to be installed. Meanwhile SelectedIde returns null and the launcher button stays
// disabled.
void ExporterPage::SetSelectedIndex(int index) {
    selectedIndex = index;
    RefreshIdeLauncher(projectFolder);
}

// The pointer leads into the list and holds only until the next scan.
const ExporterPage::IdeChoice* ExporterPage::SelectedIde() const {
    if (selectedIndex < 0 || selectedIndex >= choices.size()) return nullptr;
    const IdeChoice& choice = choices[selectedIndex];
    return choice.installed ? &choice : nullptr;
}

const ExporterPage::IdeChoice* ExporterPage::IdeAt(int index) const {
    return index >= 0 && index < choices.size() ? &choices[index] : nullptr;
}

// Compares ids exactly, case included. Gives -1 for an unknown id and before the first scan, a
// value that IsInstalled and IdeAt accept.
int ExporterPage::IndexOfIde(const QString& id) const {
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].id == id) return i;
    }
    return -1;
}

bool ExporterPage::IsInstalled(int index) const {
    return index >= 0 && index < choices.size() && choices[index].installed;
}

// The scanned list answers first. The fixed names serve ids asked for before a scan, and an
// unknown id comes back unchanged.
QString ExporterPage::DisplayName(const QString& id) const {
    for (const IdeChoice& choice : choices) {
        if (choice.id == id) return choice.name;
    }
    if (id == "vscode") return "Visual Studio Code";
    if (id == "vs2026") return "Visual Studio 2026";
    if (id == "xcode") return "Xcode";
    return id;
}

} // namespace qv::designer
