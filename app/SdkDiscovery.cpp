/*
 * Locates the VST3, AAX and CLAP SDK folders by looking for marker files in them, and remembers
 * which other folders the user has confirmed. The searches read the application folder, the
 * install tree's top and the variables through ShellEnvironment::Current, so an installed
 * environment steers them all. ApplyDefaultSdkDirs puts the results into a project, and
 * IsTrustedSdkFolder runs the same searches again to recognise a folder that was found here.
 * Confirmed folders are stored in the settings in the form that Comparable gives, and must be
 * looked up in that form.
 */
#include "app/SdkDiscovery.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "project/DesignerController.h"

namespace qv::designer {

namespace {

// The application folder itself is left out: a build tree keeps its SDKs
// beside the program's folder, never inside it.
constexpr int kAncestorsSearched = 6;

// Tried in this order, each appended to the application folder as it stands, hence the leading
// slash. With the program in "/a/b/c", "/../include" means "/a/b/include".
constexpr const char* kClapIncludeBesideApp[] = {
    "/../../../engine/Plugin/third_party/clap/include",
    "/third_party/clap/include",
    "/../third_party/clap/include",
    "/../include",
    "/../../../include",
};

// An empty folder would turn the entry into a path from the root, which is why an unset variable
// is ruled out before these tests.
bool Has(const QString& folder, const char* entry) { return QFileInfo::exists(folder + QLatin1String(entry)); }

// The first "<ancestor>/<relative>" that passes the test, cleaned, or empty;
// no ancestor above the install tree's top is tried.
template <typename Test>
QString FindInAncestors(const QString& relative, Test test) {
    const ShellEnvironment& environment = ShellEnvironment::Current();
    const QString top = environment.InstallTreeTop();
    QDir dir(environment.ApplicationFolder());
    for (int i = 0; i < kAncestorsSearched; ++i) {
        // Tested before the climb, so the top itself is still searched but nothing above it. With
        // the program in "/p/bin" and the top "/p", only "/p/third_party/..." is tried; a program
        // that sits in the top gets no search at all.
        if (!top.isEmpty() && QDir::cleanPath(dir.absolutePath()) == QDir::cleanPath(top)) break;
        // There is no parent to go to at the file system's root.
        if (!dir.cdUp()) break;
        const QString candidate = dir.absoluteFilePath(relative);
        if (test(candidate)) return QDir::cleanPath(candidate);
    }
    return {};
}

} // namespace

QString DownloadedVst3SdkDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvex/third_party/vst3sdk");
}

// Both entries are required, so a folder that holds just one of them does not pass.
bool IsVst3SdkDir(const QString& folder) { return Has(folder, "/CMakeLists.txt") && Has(folder, "/public.sdk"); }

bool IsAaxSdkDir(const QString& folder) { return Has(folder, "/Interfaces/AAX.h"); }

// The folder meant is the one that contains "clap", as an include path needs it, not "clap"
// itself.
bool IsClapIncludeDir(const QString& folder) { return Has(folder, "/clap/clap.h"); }

QString FindVst3SdkDir() {
    const QString candidates[] = {DownloadedVst3SdkDir(), ShellEnvironment::Current().Variable("QV_VST3_SDK_DIR")};
    for (const QString& candidate : candidates)
        if (!candidate.isEmpty() && IsVst3SdkDir(candidate)) return QDir::cleanPath(candidate);
    return FindInAncestors(QStringLiteral("third_party/vst3sdk"), IsVst3SdkDir);
}

void ApplyDefaultSdkDirs(DesignerController& controller) {
    // A reference into the controller's project, so the assignments below change the project
    // directly. When nothing is found the field stays empty.
    qv::ProjectBuildConfig& build = controller.Project().build;
    if (build.vst3SdkDir.empty()) {
        const QString found = FindVst3SdkDir();
        if (!found.isEmpty()) build.vst3SdkDir = ToQv(found);
    }
    if (build.aaxSdkDir.empty()) {
        const QString fromVariable = ShellEnvironment::Current().Variable("QV_AAX_SDK_DIR");
        QString found;
        // A variable that names a folder without the marker file does not end the search; the
        // ancestors are tried next.
        if (!fromVariable.isEmpty() && IsAaxSdkDir(fromVariable))
            found = QDir::cleanPath(fromVariable);
        else
            found = FindInAncestors(QStringLiteral("third_party/aaxsdk"), IsAaxSdkDir);
        if (!found.isEmpty()) build.aaxSdkDir = ToQv(found);
    }
}

namespace {

constexpr const char* kTrustedSdkFolders = "sdk/trustedFolders";

// Gives two spellings of one folder the same text: links and ".." are resolved when the folder
// exists. A folder that does not exist has no canonical path and is only made absolute and
// cleaned.
QString Comparable(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

void TrustSdkFolder(const QString& folder) {
    // Folders already recognised are not stored, which keeps the list free of duplicates and of
    // places that the searches find anyway.
    if (folder.isEmpty() || IsTrustedSdkFolder(folder)) return;
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Designer"));
    QStringList trusted = settings.value(QLatin1String(kTrustedSdkFolders)).toStringList();
    trusted << Comparable(folder);
    settings.setValue(QLatin1String(kTrustedSdkFolders), trusted);
}

bool IsTrustedSdkFolder(const QString& folder) {
    const QString wanted = Comparable(folder);
    const ShellEnvironment& environment = ShellEnvironment::Current();
    // Worked out anew on every call, so the answer follows the variables and the disk as they are
    // now. The match is on the whole folder; a subfolder of one of these does not count.
    const QString found[] = {
        FindVst3SdkDir(),
        DownloadedVst3SdkDir(),
        environment.Variable("QV_VST3_SDK_DIR"),
        environment.Variable("QV_AAX_SDK_DIR"),
        FindInAncestors(QStringLiteral("third_party/aaxsdk"), IsAaxSdkDir),
        ToQt(FindClapIncludeDir()),
        environment.Variable("QV_CLAP_INCLUDE_DIR"),
    };
    for (const QString& candidate : found)
        if (!candidate.isEmpty() && Comparable(candidate) == wanted) return true;
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Designer"));
    return settings.value(QLatin1String(kTrustedSdkFolders)).toStringList().contains(wanted);
}

qv::Path FindClapIncludeDir() {
    const ShellEnvironment& environment = ShellEnvironment::Current();
    const QString fromVariable = environment.Variable("QV_CLAP_INCLUDE_DIR");
    if (!fromVariable.isEmpty() && IsClapIncludeDir(fromVariable)) return ToQvPath(QDir::cleanPath(fromVariable));
    const QString app = environment.ApplicationFolder();
    for (const char* relative : kClapIncludeBesideApp) {
        const QString candidate = app + QLatin1String(relative);
        if (IsClapIncludeDir(candidate)) return ToQvPath(QDir::cleanPath(candidate));
    }
    return {};
}

} // namespace qv::designer
