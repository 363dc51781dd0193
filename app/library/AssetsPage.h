#pragma once

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include "core/Path.h"

class QFileSystemWatcher;
class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace qv::designer {

namespace assets {
struct FileVersion;
struct ReloadResult;
} // namespace assets

// The asset library page: the generated interfaces, the extracted
// backgrounds and element sheets, and the user's own elements, all kept in
// the project's "UI Generation" folder. The page numbers new files, reloads
// when its folders change and rewrites the folder's index after each load.
class AssetsPage : public QWidget {
    Q_OBJECT
public:
    // One generated interface, as the shell hands it over.
    struct VariationCard {
        QString label;
        std::vector<uint8_t> image;
    };

    // One entry of "Custom Ui Elements": an image, an SVG file or a PNG
    // sequence folder.
    struct CustomElement {
        QString name;
        bool isSequence = false;
        bool isSvg = false;
        int fps = 0;
        int frameCount = 1;
        // The card's picture: the file, or a sequence's first frame.
        std::vector<uint8_t> data;
        qv::Path path;
        // Set when a reload made the card's picture (null: "no preview").
        bool thumbnailReady = false;
        QImage thumbnail;
    };

    explicit AssetsPage(QWidget* parent = nullptr);
    ~AssetsPage() override;

    // Reads the galleries and the index again: the files are read, measured
    // and decoded on worker threads, only those that changed since the last
    // reload, and the cards are applied in short steps so that the window
    // keeps answering. A newer reload, or one of the loads below, supersedes
    // it. reloadFinished follows, also when superseded.
    void Reload();
    bool ReloadRunning() const { return reloadRunning; }
    // Until no worker runs, also those of superseded reloads.
    void WaitForWorkers() { workers.waitForDone(); }

    // Loads nothing; the folders of the new context are created and watched.
    void SetProjectContext(const qv::Path& projectFile, const QString& projectName,
                           const qv::Path& assetsRoot);
    // The generated interfaces' gallery shows the cards in order: the cards
    // in sight are made at once, the others a few at a time between the
    // window's events; a card shown unchanged is kept.
    void RefreshAssets(std::vector<VariationCard> cards);
    void AddBackground(const std::vector<uint8_t>& bytes);
    void AddElements(const std::vector<uint8_t>& bytes);
    // Write the bytes as the next numbered file. False, after a status
    // message, when nothing could be written; then no file is left behind.
    bool SaveBackground(const std::vector<uint8_t>& bytes);
    bool SaveElements(const std::vector<uint8_t>& bytes);
    // These read and build on the calling thread, all at once; the shell and
    // the page's own follow-ups load through Reload.
    void RefreshBackgrounds();
    void RefreshElements();
    void LoadBackgrounds();
    void LoadElements();
    void LoadCustomElements();
    // The plug-in was renamed: the numbered backgrounds and element sheets
    // (with each sheet's manifest and overview) are renamed after it, so the
    // galleries, the numbering and the index carry on under the new name.
    // Loads nothing; true when the name changed and the shell is to reload.
    bool FollowRename(const QString& newName);
    // The upload dialog's import of the chosen files: each on its own, or,
    // when asked for and possible, as one PNG sequence at fps. The cards and
    // the status follow once the reload it starts has run.
    void ImportCustomElementFiles(const QStringList& files, bool asSequence, int fps);

signals:
    void statusMessage(const QString& text);
    // About a reload the user did not ask for (a watched folder changed).
    void backgroundStatusMessage(const QString& text);
    void slicesImported(const QString& manifestPath, const QString& reportPath);
    void reloadFinished();

private:
    enum class Section { Backgrounds, Elements };

    qv::Path AssetsBase() const;
    qv::Path UiGenerationDir() const;
    qv::Path UiBackgroundsDir() const;
    qv::Path UiElementsDir() const;
    qv::Path CustomUiElementsDir() const;
    void UpdateWatchDirs();
    std::string ProjectStem() const;
    QString DisplayName() const;
    void ReloadLibrariesFromDisk();
    // False, after a status message, when the index could not be written.
    bool WriteAssetsIndex();
    bool WriteIndexText(const QByteArray& text);
    void StartReload(bool fromWatcher);
    // A reload after the page's own change of the library; status is told
    // once the reload has shown its cards, as after a load.
    void ReloadThenTell(const QString& status);
    void ApplyGathered(int generation, std::shared_ptr<assets::ReloadResult> result);
    void ApplyStep();
    // Places the next count generated interfaces' cards, made or kept; with
    // count 0, as many as the step's time allows, at least one.
    void PlaceVariationCards(int count);
    void SupersedeReload();
    void OpenSliceReview();
    void RefreshCustomElements();
    void UploadCustomElements();
    void DeleteCustomElement(const qv::Path& path, const QString& name, bool isSequence);

    bool SaveNumbered(Section section, const std::vector<uint8_t>& bytes);
    void LoadNumbered(Section section);
    void RefreshSection(Section section);
    void ImportSingleFiles(const QStringList& files);
    void ImportSequence(const QStringList& files, int fps);

    qv::Path projectFile;
    QString projectName;
    qv::Path assetsRoot;
    QWidget* masterGallery = nullptr;
    QVBoxLayout* masterLayout = nullptr;
    // The generated interfaces' cards by what they show, kept across
    // refreshes so that only new or changed ones are made.
    QHash<QString, QWidget*> masterCards;
    // A refresh of the generated interfaces not finished yet.
    struct MasterRefresh;
    std::unique_ptr<MasterRefresh> masterRefresh;
    bool masterStepQueued = false;
    QHash<QString, QWidget*> backgroundCards;
    QHash<QString, QWidget*> elementCards;
    // The keys of the cards each gallery shows, in order; none before its
    // first refresh. A reload that finds the same leaves the gallery alone.
    std::optional<QStringList> backgroundKeys;
    std::optional<QStringList> elementKeys;
    QWidget* backgroundsGallery = nullptr;
    QVBoxLayout* backgroundsLayout = nullptr;
    QWidget* elementsGallery = nullptr;
    QVBoxLayout* elementsLayout = nullptr;
    QWidget* customGallery = nullptr;
    QVBoxLayout* customLayout = nullptr;
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    std::vector<Bytes> backgrounds;
    std::vector<Bytes> elements;
    std::vector<CustomElement> customElements;
    QFileSystemWatcher* watcher = nullptr;
    QTimer* reloadTimer = nullptr;
    bool indexWritten = true;

    // The reload under way: its number, which the newest holds, what its
    // worker found, and how far its cards are applied.
    struct Applying;
    void RetireUnused(Applying& a);
    QThreadPool workers;
    QThreadPool decoders;
    std::shared_ptr<std::atomic<int>> latestReload = std::make_shared<std::atomic<int>>(0);
    bool reloadRunning = false;
    bool reloadFromWatcher = false;
    // Told at the end of the next reload that runs to its end.
    QStringList toldAfterReload;
    std::unique_ptr<Applying> applying;
    // Hidden widgets of earlier gallery builds, deleted between steps.
    std::vector<QWidget*> retired;
    std::shared_ptr<const QHash<QString, std::shared_ptr<const assets::FileVersion>>> versions;
    // Decodes made off the GUI thread that the shared cache takes up a few
    // at a time.
    std::vector<std::shared_ptr<const assets::FileVersion>> toAdopt;

public:
    // Installed by the shell while its loading dialog is open; the galleries
    // report each card they build.
    std::function<void(int current, int total, const QString& label)> loadProgress;
    // While set, a reload that the folder watcher asks for is dropped.
    bool loadProgressEnabled = false;
    // Called on a worker thread before a reload decodes a picture.
    std::function<void(const qv::Path& file)> decodeHook;
};

} // namespace qv::designer
