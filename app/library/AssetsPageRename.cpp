// Carrying the extracted backgrounds and element sheets over to a new
// plug-in name: their files are named after it, and only files of the
// current name reach the galleries.
#include <algorithm>
#include <map>
#include <set>

#include <QRegularExpression>

#include "app/QtConvert.h"
#include "app/library/AssetsPage.h"
#include "app/library/AssetsReload.h"
#include "core/File.h"
#include "core/Json.h"

namespace qv::designer {

namespace {

constexpr const char* kManifestSuffix = ".manifest.json";
constexpr const char* kAnalyzeSuffix = "_analyze.png";

struct Numbered {
    int number = 0;
    QString extension;
};

// The numbered pictures of one stem in a folder, by file name.
std::vector<Numbered> NumberedFiles(const std::vector<qv::Path>& entries, const QString& prefix) {
    const QRegularExpression pattern("^" + QRegularExpression::escape(prefix) + "([1-9][0-9]*)\\.(png|jpg)$");
    std::vector<Numbered> found;
    for (const qv::Path& entry : entries) {
        const QRegularExpressionMatch match = pattern.match(ToQt(entry.Filename()));
        if (match.hasMatch()) found.push_back({match.captured(1).toInt(), match.captured(2)});
    }
    std::sort(found.begin(), found.end(), [](const Numbered& a, const Numbered& b) {
        return a.number != b.number ? a.number < b.number : a.extension < b.extension;
    });
    return found;
}

// Rewrites the manifest's sheet name when it names the old sheet; a
// manifest that does not parse is moved as it is.
void FollowSheetName(const qv::Path& manifest, const QString& oldSheet, const QString& newSheet) {
    auto text = qv::File::ReadAllText(manifest);
    if (!text.ok) return;
    auto document = qv::Json::Parse(text.value);
    if (!document.ok || document.value.kind != qv::Json::Kind::Object) return;
    const qv::Json* source = qv::FindOfKind(document.value, "source", qv::Json::Kind::String);
    if (!source || ToQt(source->stringValue) != oldSheet) return;
    document.value.Set("source", qv::Json(ToQv(newSheet)));
    (void)qv::File::WriteAllTextAtomically(manifest, document.value.Dump(true));
}

} // namespace

bool AssetsPage::FollowRename(const QString& newName) {
    if (newName == projectName) return false;
    const std::string oldStem = ProjectStem();
    const QString oldName = projectName;
    projectName = newName;
    const std::string newStem = ProjectStem();
    if (newStem == oldStem) return true;

    QStringList failed;
    // A renamed file keeps its size and time, so the next reload takes its
    // version over under the new name instead of reading and decoding it.
    auto carried = versions ? std::make_shared<assets::VersionMap>(*versions) : nullptr;
    const auto move = [&](const qv::Path& folder, const QString& from, const QString& to) {
        const qv::Path source = folder.Child(ToQv(from));
        if (!qv::File::Exists(source)) return true;
        const qv::Path target = folder.Child(ToQv(to));
        // Nothing of the new name is ever replaced.
        if (!qv::File::Exists(target) && qv::File::Rename(source, target).ok) {
            if (carried)
                if (auto version = carried->take(assets::VersionKey(source)))
                    carried->insert(assets::VersionKey(target), std::move(version));
            return true;
        }
        failed << from;
        return false;
    };
    struct Section {
        qv::Path folder;
        const char* infix;
        bool sheets;
    };
    const Section sections[] = {{UiBackgroundsDir(), "-bg-", false}, {UiElementsDir(), "-el-", true}};
    for (const Section& section : sections) {
        if (section.folder.Text().empty()) continue;
        auto entries = qv::File::ListDirectory(section.folder);
        if (!entries.ok) continue;
        const QString from = ToQt(oldStem) + section.infix;
        const QString to = ToQt(newStem) + section.infix;
        // Numbers the new name already uses stay its own; a picture that
        // would land on one takes the next number after all of them.
        std::set<int> taken;
        for (const Numbered& file : NumberedFiles(entries.value, to)) taken.insert(file.number);
        std::map<int, int> renumbered;
        int next = taken.empty() ? 1 : *taken.rbegin() + 1;
        for (const Numbered& file : NumberedFiles(entries.value, from)) {
            // A ".png" and a ".jpg" of one number keep sharing it.
            auto [target, isNew] = renumbered.emplace(file.number, file.number);
            if (isNew) {
                if (taken.count(file.number)) target->second = next;
                taken.insert(target->second);
                next = std::max(next, target->second + 1);
            }
            const QString oldFile = from + QString::number(file.number);
            const QString newFile = to + QString::number(target->second);
            const QString oldPicture = oldFile + "." + file.extension;
            const QString newPicture = newFile + "." + file.extension;
            if (!move(section.folder, oldPicture, newPicture) || !section.sheets || !isNew) continue;
            // What belongs to the sheet follows it: its slice manifest,
            // naming it, and the slicing tool's overview.
            const QString newManifest = newFile + kManifestSuffix;
            if (move(section.folder, oldFile + kManifestSuffix, newManifest))
                FollowSheetName(section.folder.Child(ToQv(newManifest)), oldPicture, newPicture);
            move(section.folder, oldFile + kAnalyzeSuffix, newFile + kAnalyzeSuffix);
        }
    }
    if (carried) versions = std::move(carried);
    if (!failed.isEmpty())
        emit statusMessage(QString("Could not rename the assets of %1: %2").arg(oldName.trimmed(), failed.join(", ")));
    return true;
}

} // namespace qv::designer
