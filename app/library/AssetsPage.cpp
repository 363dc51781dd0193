#include "app/library/AssetsPage.h"
#include "app/library/SliceReviewDialog.h"

#include <algorithm>
#include <functional>

#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/GuiSteps.h"
#include "app/PictureCache.h"
#include "app/PictureDecoder.h"
#include "app/QtConvert.h"
#include "app/library/AssetsPageInternal.h"
#include "app/library/AssetsReload.h"
#include "core/File.h"
#include "core/Json.h"

namespace qv::designer {

using assets::AddCardRows;
using assets::AddToCardRows;
using assets::ClearLayoutItems;

namespace {

constexpr int kReloadDelayMs = 400;
// The numbering scans give up after this many missing numbers in a row.
constexpr int kMissingRun = 5;
constexpr int kHighestNumber = 99999;
// Three rows of four: what the page shows of its first gallery.
constexpr int kCardsInSight = 12;
constexpr int kReloadWorkers = 2;
// A reload lays its rows out in blocks of this many, so that each step lays
// out the block it adds, not every row of the gallery.
constexpr int kRowsPerBlock = 25;
constexpr int kDecoders = 4;

constexpr const char* kSectionTitleStyle = "color:#6e6e6e; font-size:11px; font-weight:700;";
constexpr const char* kEmptyStyle = "color:#8a8a8f; font-size:14px;";

struct SectionTexts {
    const char* folder;
    const char* infix;
    const char* emptyText;
    const char* progressLabel;
    const char* saveFailure;
};

constexpr SectionTexts kBackgroundTexts{"Ui Backgrounds", "-bg-",
                                        "No backgrounds yet - hover a variation and click Extract Background",
                                        "Loading backgrounds...", "Could not save the background: "};
constexpr SectionTexts kElementTexts{"Ui Elements", "-el-",
                                     "No UI elements yet - hover a variation and click Extract Ui Elements",
                                     "Loading UI elements...", "Could not save the UI elements: "};

QString Message(const qv::Error& error) {
    return ToQt(error.message);
}

QLabel* MakeSectionTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setStyleSheet(kSectionTitleStyle);
    return title;
}

QWidget* MakeGallery(QWidget* parent, QVBoxLayout*& layout) {
    auto* gallery = new QWidget(parent);
    layout = new QVBoxLayout(gallery);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->setSpacing(14);
    return gallery;
}

// The looks of the picture cards, in their gallery's one sheet: a sheet of
// its own would be parsed again for each widget of each card.
constexpr const char* kPictureCardStyle =
    "QFrame#pictureCard, QFrame#pictureCard QFrame { border:none; }"
    "QLabel#noPreview { color:#8a8a8f; font-size:12px; }"
    "QLabel#cardCaption { color:#202123; font-size:12px; }";

QWidget* MakePictureGallery(QWidget* parent, QVBoxLayout*& layout) {
    QWidget* gallery = MakeGallery(parent, layout);
    gallery->setStyleSheet(kPictureCardStyle);
    return gallery;
}

// A card: the picture scaled down to fit the thumbnail box, or "no preview",
// above its caption.
QFrame* MakePictureCard(QWidget* parent, const std::vector<uint8_t>& bytes, const QString& caption,
                        const QImage* made = nullptr) {
    auto* card = new QFrame(parent);
    card->setObjectName("pictureCard");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* picture = new QLabel(card);
    picture->setAlignment(Qt::AlignCenter);
    const QImage image = made ? *made
                              : PictureCache::Shared().Thumbnail(
                                    bytes, QSize(assets::kThumbnailWidth, assets::kThumbnailHeight), false);
    if (image.isNull()) {
        picture->setObjectName("noPreview");
        picture->setText("no preview");
    } else {
        picture->setPixmap(QPixmap::fromImage(image));
    }
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    auto* label = new QLabel(caption, card);
    label->setObjectName("cardCaption");
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    return card;
}

// Takes every row out of a gallery's layout. The cards of the last refresh
// stay, moved from cards into the map returned, for the next one to take
// up; everything else goes. With retiring, the widgets that hold rows are
// hidden and handed over, cards and all, to go later; without, the kept
// cards are moved out of them first.
QHash<QString, QWidget*> TakeCardRows(QLayout* layout, QHash<QString, QWidget*>& cards,
                                      QSet<QWidget*>* retiring = nullptr) {
    QHash<QString, QWidget*> previous;
    previous.swap(cards);
    QSet<QWidget*> kept;
    for (QWidget* card : std::as_const(previous)) kept.insert(card);
    std::function<void(QLayout*)> clear = [&](QLayout* from) {
        while (QLayoutItem* item = from->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                if (kept.contains(widget)) {
                    // Qt never clears the mark itself; with it, adding the
                    // card again would search the whole gallery for it first.
                    widget->setAttribute(Qt::WA_LaidOut, false);
                } else if (retiring) {
                    widget->hide();
                    retiring->insert(widget);
                } else {
                    widget->deleteLater();
                }
            }
            if (QLayout* nested = item->layout()) clear(nested);
            delete item;
        }
    };
    clear(layout);
    if (!retiring) {
        QWidget* gallery = layout->parentWidget();
        for (QWidget* card : std::as_const(kept))
            if (card->parentWidget() != gallery) card->setParent(gallery);
    }
    return previous;
}

// The card of a picture and caption: the one the last refresh showed for
// the same bytes and caption, else a new one.
QString CardKey(const QString& caption, size_t size, uint hash) {
    return QString("%1\n%2\n%3").arg(caption).arg(size).arg(hash);
}

QWidget* ReusedCard(QHash<QString, QWidget*>& previous, QHash<QString, QWidget*>& cards,
                    const std::vector<uint8_t>& bytes, const QString& caption, QWidget* gallery,
                    const assets::FileVersion* version = nullptr, QStringList* keys = nullptr) {
    const uint hash = version ? version->cardHash : uint(qHashBits(bytes.data(), bytes.size()));
    const QString key = CardKey(caption, bytes.size(), hash);
    if (keys) keys->append(key);
    QWidget* card = previous.take(key);
    if (!card) card = MakePictureCard(gallery, bytes, caption, version ? &version->thumbnail : nullptr);
    cards.insert(key, card);
    return card;
}

bool IsJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

} // namespace

AssetsPage::AssetsPage(QWidget* parent) : QWidget(parent) {
    setStyleSheet("QWidget { background:#ffffff; }");
    // A QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter);
    layout->setContentsMargins(24, 151, 24, 24);
    layout->setSpacing(18);

    layout->addWidget(MakeSectionTitle("MASTER PLUGIN UI", this), 0, Qt::AlignLeft);
    masterGallery = MakePictureGallery(this, masterLayout);
    layout->addWidget(masterGallery, 1);
    layout->addWidget(MakeSectionTitle("UI BACKGROUNDS", this), 0, Qt::AlignLeft);
    backgroundsGallery = MakePictureGallery(this, backgroundsLayout);
    layout->addWidget(backgroundsGallery, 1);
    layout->addWidget(MakeSectionTitle("UI ELEMENTS", this), 0, Qt::AlignLeft);
    elementsGallery = MakePictureGallery(this, elementsLayout);
    layout->addWidget(elementsGallery, 1);

    auto* customTitleRow = new QHBoxLayout;
    customTitleRow->addWidget(MakeSectionTitle("CUSTOM UI ELEMENTS", this));
    layout->addLayout(customTitleRow);
    auto* reviewRow = new QHBoxLayout;
    reviewRow->addStretch();
    auto* review = new QPushButton("Review Slices...", this);
    review->setStyleSheet("QPushButton { background:#10a37f; color:white; border:none; border-radius:16px; "
                          "padding:7px 18px; font-size:13px; font-weight:600; }"
                          "QPushButton:hover { background:#0e8e6d; }");
    connect(review, &QPushButton::clicked, this, &AssetsPage::OpenSliceReview);
    reviewRow->addWidget(review);
    reviewRow->addStretch();
    layout->addLayout(reviewRow);
    customGallery = MakeGallery(this, customLayout);
    layout->addWidget(customGallery, 1);

    watcher = new QFileSystemWatcher(this);
    reloadTimer = new QTimer(this);
    reloadTimer->setSingleShot(true);
    reloadTimer->setInterval(kReloadDelayMs);
    // A burst of changes (a save, an upload of many files) gives one reload.
    connect(watcher, &QFileSystemWatcher::directoryChanged, reloadTimer, qOverload<>(&QTimer::start));
    connect(reloadTimer, &QTimer::timeout, this, &AssetsPage::ReloadLibrariesFromDisk);
    UpdateWatchDirs();
    workers.setMaxThreadCount(kReloadWorkers);
    decoders.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kDecoders));
    // Nothing is loaded before the shell's first load or the watcher's first
    // reload, and the untitled project of start-up may never see either: the
    // galleries show what the empty lists hold until then.
    RefreshSection(Section::Backgrounds);
    RefreshSection(Section::Elements);
    RefreshCustomElements();
}

AssetsPage::~AssetsPage() {
    // A worker still running posts to this page; it stops early and is
    // waited for before the page goes.
    ++*latestReload;
    workers.waitForDone();
}

void AssetsPage::SetProjectContext(const qv::Path& file, const QString& name, const qv::Path& root) {
    projectFile = file;
    projectName = name;
    assetsRoot = root;
    UpdateWatchDirs();
}

qv::Path AssetsPage::AssetsBase() const {
    if (!assetsRoot.Text().empty()) return assetsRoot;
    if (!projectFile.Text().empty()) return qv::Path(projectFile.Parent());
    return qv::File::CurrentWorkingDirectory().value;
}

qv::Path AssetsPage::UiGenerationDir() const {
    return AssetsBase().Child("UI Generation");
}

namespace {

qv::Path CreatedFolder(const qv::Path& folder) {
    return qv::File::CreateDirectories(folder).ok ? folder : qv::Path();
}

} // namespace

qv::Path AssetsPage::UiBackgroundsDir() const {
    return CreatedFolder(UiGenerationDir().Child("Ui Backgrounds"));
}

qv::Path AssetsPage::UiElementsDir() const {
    return CreatedFolder(UiGenerationDir().Child("Ui Elements"));
}

qv::Path AssetsPage::CustomUiElementsDir() const {
    return CreatedFolder(UiGenerationDir().Child("Custom Ui Elements"));
}

void AssetsPage::UpdateWatchDirs() {
    const QStringList watched = watcher->directories();
    if (!watched.isEmpty()) watcher->removePaths(watched);
    for (const qv::Path& folder : {UiBackgroundsDir(), UiElementsDir(), CustomUiElementsDir()}) {
        if (!folder.Text().empty()) watcher->addPath(ToQt(folder.ToString(qv::PathStyle::Generic)));
    }
}

std::string AssetsPage::ProjectStem() const {
    QString stem = projectName.trimmed();
    if (stem.isEmpty()) stem = "Untitled";
    static const QRegularExpression kUnsafeRun("[^A-Za-z0-9._-]+");
    stem.replace(kUnsafeRun, "_");
    return stem.toUtf8().toStdString();
}

QString AssetsPage::DisplayName() const {
    const QString name = projectName.trimmed();
    return name.isEmpty() ? QString("Untitled") : name;
}

void AssetsPage::ReloadLibrariesFromDisk() {
    if (loadProgressEnabled) return;
    StartReload(true);
}

void AssetsPage::Reload() {
    StartReload(false);
}

void AssetsPage::ReloadThenTell(const QString& status) {
    toldAfterReload.append(status);
    StartReload(false);
}

struct AssetsPage::Applying {
    int generation = 0;
    std::shared_ptr<assets::ReloadResult> result;
    // Backgrounds, elements, custom elements, the index, then done.
    int step = 0;
    // The next card of a gallery; -1 before the gallery is begun.
    int next = -1;
    QHash<QString, QWidget*> previous;
    // What the gallery showed before, hidden; the cards not taken up go
    // with it once the gallery is done.
    QSet<QWidget*> retiring;
    // The block of rows being filled, its number of rows, and its last row.
    QWidget* block = nullptr;
    int blockRows = 0;
    QHBoxLayout* row = nullptr;
};

namespace {

// Begins a row of cards in the gallery's last block of rows, or in a new
// block once that is full. A block is shown once it is full: a card shown
// on its own lays out every layout above it again.
QHBoxLayout* BeginRow(QVBoxLayout* gallery, QWidget*& block, int& blockRows) {
    if (!block || blockRows == kRowsPerBlock) {
        if (block) block->show();
        block = new QWidget(gallery->parentWidget());
        block->hide();
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(gallery->spacing());
        gallery->addWidget(block);
        blockRows = 0;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    static_cast<QVBoxLayout*>(block->layout())->addLayout(row);
    ++blockRows;
    return row;
}

} // namespace

void AssetsPage::StartReload(bool fromWatcher) {
    SupersedeReload();
    const int generation = ++*latestReload;
    reloadRunning = true;
    reloadFromWatcher = fromWatcher;
    indexWritten = true;
    assets::ReloadInputs inputs;
    inputs.places = {UiGenerationDir(), UiBackgroundsDir(), UiElementsDir(), CustomUiElementsDir(),
                     ProjectStem(),     DisplayName()};
    inputs.known = versions;
    inputs.decoders = &decoders;
    inputs.superseded = [latest = latestReload, generation] { return latest->load() != generation; };
    inputs.progress = [this, generation](int done, int total, const char* label) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, done, total, text = QString(label)] {
                if (generation == latestReload->load() && reloadRunning && loadProgress) loadProgress(done, total, text);
            },
            Qt::QueuedConnection);
    };
    inputs.decodeHook = decodeHook;
    workers.start([this, generation, inputs = std::move(inputs)] {
        auto result = std::make_shared<assets::ReloadResult>(assets::GatherAssets(inputs));
        if (inputs.superseded()) return;
        QMetaObject::invokeMethod(
            this, [this, generation, result] { ApplyGathered(generation, result); }, Qt::QueuedConnection);
    });    // Reading starts with the backgrounds; nothing is counted yet.
    if (loadProgress) loadProgress(0, 1, kBackgroundTexts.progressLabel);
}

void AssetsPage::ApplyGathered(int generation, std::shared_ptr<assets::ReloadResult> result) {
    if (generation != latestReload->load() || !reloadRunning || !result->complete) return;
    versions = result->versions;
    toAdopt.insert(toAdopt.end(), result->fresh.begin(), result->fresh.end());
    result->fresh.clear();
    applying = std::make_unique<Applying>();
    applying->generation = generation;
    applying->result = std::move(result);
    ApplyStep();
}

void AssetsPage::ApplyStep() {
    // The step shares its turn's time with the strip's and the gallery's,
    // and does at least one piece of work, so that none of them starves.
    const QDeadlineTimer deadline = GuiStepDeadline();
    const auto current = [this, generation = applying ? applying->generation : -1] {
        return applying && applying->generation == generation;
    };
    for (bool first = true; current() && (first || !deadline.hasExpired()); first = false) {
        Applying& a = *applying;
        if (!retired.empty()) {
            delete retired.back();
            retired.pop_back();
            continue;
        }
        if (!toAdopt.empty()) {
            const std::shared_ptr<const assets::FileVersion> version = std::move(toAdopt.back());
            toAdopt.pop_back();
            PictureCache::Shared().Adopt(*version->bytes, version->facts,
                                         QSize(assets::kThumbnailWidth, assets::kThumbnailHeight), false,
                                         version->thumbnail);
            continue;
        }
        if (a.step <= 1) {
            const bool isBackgrounds = a.step == 0;
            const SectionTexts& texts = isBackgrounds ? kBackgroundTexts : kElementTexts;
            const auto& found = isBackgrounds ? a.result->backgrounds : a.result->elements;
            QWidget* gallery = isBackgrounds ? backgroundsGallery : elementsGallery;
            QVBoxLayout* layout = isBackgrounds ? backgroundsLayout : elementsLayout;
            QHash<QString, QWidget*>& cards = isBackgrounds ? backgroundCards : elementCards;
            const int total = int(found.size());
            std::optional<QStringList>& shownKeys = isBackgrounds ? backgroundKeys : elementKeys;
            const QString caption = DisplayName() + (isBackgrounds ? "-bg" : "-el");
            if (a.next < 0) {
                std::vector<Bytes>& list = isBackgrounds ? backgrounds : elements;
                list.clear();
                QStringList keys;
                for (const auto& version : found) {
                    list.push_back(version->bytes);
                    keys.append(CardKey(caption, version->bytes->size(), version->cardHash));
                }
                if (shownKeys == keys) {
                    ++a.step;
                    if (loadProgress && total > 0) loadProgress(total, total, texts.progressLabel);
                    continue;
                }
                shownKeys = QStringList();
                a.previous = TakeCardRows(layout, cards, &a.retiring);
                a.next = 0;
                if (found.empty()) {
                    auto* empty = new QLabel(texts.emptyText, gallery);
                    empty->setStyleSheet(kEmptyStyle);
                    layout->addWidget(empty);
                }
                continue;
            }
            if (a.next < total) {
                const int i = a.next++;
                const assets::FileVersion& version = *found[size_t(i)];
                if (!a.row) a.row = BeginRow(layout, a.block, a.blockRows);
                a.row->addWidget(
                    ReusedCard(a.previous, cards, *version.bytes, caption, a.block, &version, &*shownKeys));
                if (a.row->count() == assets::kCardsPerRow) a.row = nullptr;
                if (loadProgress && assets::ReportsProgress(i + 1, total))
                    loadProgress(i + 1, total, texts.progressLabel);
                continue;
            }
            a.row = nullptr;
            RetireUnused(a);
            layout->addStretch();
            a.next = -1;
            ++a.step;
        } else if (a.step == 2) {
            ++a.step;
            customElements = std::move(a.result->custom);
            RefreshCustomElements();
        } else if (a.step == 3) {
            ++a.step;
            WriteIndexText(a.result->indexText);
        } else {
            applying.reset();
            reloadRunning = false;
            for (const QString& text : std::exchange(toldAfterReload, {})) emit statusMessage(text);
            // A failed index write has said so already; "updated" would hide it.
            if (reloadFromWatcher && indexWritten) emit backgroundStatusMessage("Assets updated");
            emit reloadFinished();
            return;
        }
    }
    if (current()) QTimer::singleShot(0, this, &AssetsPage::ApplyStep);
}

void AssetsPage::RetireUnused(Applying& a) {
    if (a.block) a.block->show();
    a.block = nullptr;
    // Those inside what the gallery showed before go with it, a block at a
    // time, so that no step deletes a whole gallery.
    for (QWidget* unused : std::as_const(a.previous))
        if (!a.retiring.contains(unused->parentWidget())) unused->deleteLater();
    a.previous.clear();
    retired.insert(retired.end(), a.retiring.cbegin(), a.retiring.cend());
    a.retiring.clear();
}

void AssetsPage::SupersedeReload() {
    if (!reloadRunning) return;
    ++*latestReload;
    reloadRunning = false;
    if (applying) {
        // The gallery half applied keeps what it has until its next refresh.
        (applying->step == 0 ? backgroundKeys : elementKeys).reset();
        RetireUnused(*applying);
        applying.reset();
    }
    emit reloadFinished();
}

struct AssetsPage::MasterRefresh {
    std::vector<VariationCard> cards;
    size_t next = 0;
    // The cards of earlier refreshes not taken up yet.
    QHash<QString, QWidget*> previous;
    QHBoxLayout* row = nullptr;
};

void AssetsPage::RefreshAssets(std::vector<VariationCard> cards) {
    QHash<QString, QWidget*> previous = TakeCardRows(masterLayout, masterCards);
    if (masterRefresh) {
        // Its cards are in previous now; the row it was filling goes.
        previous.insert(masterRefresh->previous);
        delete masterRefresh->row;
        masterRefresh.reset();
    }
    if (cards.empty()) {
        auto* empty = new QLabel("No Plugin UIs yet - generate one in the Designer", masterGallery);
        empty->setStyleSheet(kEmptyStyle);
        empty->setAlignment(Qt::AlignHCenter);
        masterLayout->addWidget(empty);
        for (QWidget* unused : std::as_const(previous)) unused->deleteLater();
        masterLayout->addStretch();
        return;
    }
    masterRefresh = std::make_unique<MasterRefresh>();
    masterRefresh->cards = std::move(cards);
    masterRefresh->previous = std::move(previous);
    PlaceVariationCards(kCardsInSight);
}

void AssetsPage::PlaceVariationCards(int count) {
    if (!masterRefresh) return;
    MasterRefresh& m = *masterRefresh;
    const QDeadlineTimer deadline = count > 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : GuiStepDeadline();
    for (int placed = 0;
         m.next < m.cards.size() && (count > 0 ? placed < count : placed == 0 || !deadline.hasExpired()); ++placed) {
        const VariationCard& card = m.cards[m.next++];
        QWidget* made = ReusedCard(m.previous, masterCards, card.image, card.label, masterGallery);
        // Polished now, in its step, rather than all at once when the page
        // is first shown; a kept card was hidden while it waited.
        made->ensurePolished();
        made->show();
        AddToCardRows(masterLayout, m.row, made);
    }
    if (m.next < m.cards.size()) {
        // A kept card waiting for its place would show where it was.
        for (QWidget* spare : std::as_const(m.previous)) spare->hide();
        if (!masterStepQueued) {
            masterStepQueued = true;
            QTimer::singleShot(0, this, [this] {
                masterStepQueued = false;
                PlaceVariationCards(0);
            });
        }
        return;
    }
    if (m.row) masterLayout->addLayout(m.row);
    for (QWidget* unused : std::as_const(m.previous)) unused->deleteLater();
    masterLayout->addStretch();
    masterRefresh.reset();
}

void AssetsPage::AddBackground(const std::vector<uint8_t>& bytes) {
    backgrounds.push_back(std::make_shared<const std::vector<uint8_t>>(bytes));
}

void AssetsPage::AddElements(const std::vector<uint8_t>& bytes) {
    elements.push_back(std::make_shared<const std::vector<uint8_t>>(bytes));
}

bool AssetsPage::SaveBackground(const std::vector<uint8_t>& bytes) {
    return SaveNumbered(Section::Backgrounds, bytes);
}

bool AssetsPage::SaveElements(const std::vector<uint8_t>& bytes) {
    return SaveNumbered(Section::Elements, bytes);
}

bool AssetsPage::SaveNumbered(Section section, const std::vector<uint8_t>& bytes) {
    const SectionTexts& texts = section == Section::Backgrounds ? kBackgroundTexts : kElementTexts;
    const qv::Path folder = UiGenerationDir().Child(texts.folder);
    if (auto created = qv::File::CreateDirectories(folder); !created.ok) {
        emit statusMessage(texts.saveFailure + Message(created.error));
        return false;
    }
    const std::string prefix = ProjectStem() + texts.infix;
    const auto taken = [&](int n) {
        const std::string name = prefix + std::to_string(n);
        return qv::File::Exists(folder.Child(name + ".png")) || qv::File::Exists(folder.Child(name + ".jpg"));
    };
    int last = 0;
    for (int i = 1; i <= kHighestNumber; ++i) {
        if (taken(i))
            last = i;
        else if (i >= last + kMissingRun)
            break;
    }
    int n = last + 1;
    while (taken(n)) ++n;
    const qv::Path target = folder.Child(prefix + std::to_string(n) + (IsJpeg(bytes) ? ".jpg" : ".png"));
    if (auto written = assets::WriteFileAtomically(UiGenerationDir(), target, bytes); !written.ok) {
        emit statusMessage(texts.saveFailure + Message(written.error));
        return false;
    }
    return true;
}

void AssetsPage::LoadBackgrounds() {
    LoadNumbered(Section::Backgrounds);
}

void AssetsPage::LoadElements() {
    LoadNumbered(Section::Elements);
}

void AssetsPage::LoadNumbered(Section section) {
    SupersedeReload();
    const SectionTexts& texts = section == Section::Backgrounds ? kBackgroundTexts : kElementTexts;
    std::vector<Bytes>& list = section == Section::Backgrounds ? backgrounds : elements;
    list.clear();
    const qv::Path folder = section == Section::Backgrounds ? UiBackgroundsDir() : UiElementsDir();
    if (folder.Text().empty()) return;
    for (const qv::Path& file : assets::NumberedFiles(folder, ProjectStem() + texts.infix)) {
        auto bytes = qv::File::ReadAllBytes(file);
        if (bytes.ok && !bytes.value.empty())
            list.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(bytes.value)));
    }
    RefreshSection(section);
    WriteAssetsIndex();
}

void AssetsPage::RefreshBackgrounds() {
    SupersedeReload();
    RefreshSection(Section::Backgrounds);
}

void AssetsPage::RefreshElements() {
    SupersedeReload();
    RefreshSection(Section::Elements);
}

void AssetsPage::RefreshSection(Section section) {
    const bool isBackgrounds = section == Section::Backgrounds;
    const SectionTexts& texts = isBackgrounds ? kBackgroundTexts : kElementTexts;
    const std::vector<Bytes>& list = isBackgrounds ? backgrounds : elements;
    QWidget* gallery = isBackgrounds ? backgroundsGallery : elementsGallery;
    QVBoxLayout* layout = isBackgrounds ? backgroundsLayout : elementsLayout;
    QHash<QString, QWidget*>& cards = isBackgrounds ? backgroundCards : elementCards;
    std::optional<QStringList>& shownKeys = isBackgrounds ? backgroundKeys : elementKeys;
    shownKeys = QStringList();
    QHash<QString, QWidget*> previous = TakeCardRows(layout, cards);
    if (list.empty()) {
        auto* empty = new QLabel(texts.emptyText, gallery);
        empty->setStyleSheet(kEmptyStyle);
        layout->addWidget(empty);
    } else {
        const QString caption = DisplayName() + (isBackgrounds ? "-bg" : "-el");
        const int total = int(list.size());
        AddCardRows(layout, total, [&](int i) {
            if (loadProgress && assets::ReportsProgress(i + 1, total)) loadProgress(i + 1, total, texts.progressLabel);
            return ReusedCard(previous, cards, *list[size_t(i)], caption, gallery, nullptr, &*shownKeys);
        });
    }
    for (QWidget* unused : std::as_const(previous)) unused->deleteLater();
    layout->addStretch();
}

void AssetsPage::OpenSliceReview() {
    const qv::Path elementsFolder = UiElementsDir();
    const qv::Path customFolder = CustomUiElementsDir();
    if (elementsFolder.Text().empty() || customFolder.Text().empty()) {
        emit statusMessage("Asset folders unavailable");
        return;
    }
    qv::Path manifest;
    if (auto entries = qv::File::ListDirectory(elementsFolder); entries.ok) {
        for (const qv::Path& entry : entries.value) {
            if (entry.Filename().ends_with(".manifest.json")) {
                manifest = entry;
                break;
            }
        }
    }
    if (manifest.Text().empty()) {
        emit statusMessage("No slice manifest found in Ui Elements - run qv_ui_slice first");
        return;
    }
    auto text = qv::File::ReadAllText(manifest);
    if (!text.ok) {
        emit statusMessage("Could not read slice manifest");
        return;
    }
    auto document = qv::Json::Parse(text.value);
    if (!document.ok || document.value.kind != qv::Json::Kind::Object) {
        emit statusMessage("Slice manifest is not valid JSON");
        return;
    }
    const qv::Json* source = qv::FindOfKind(document.value, "source", qv::Json::Kind::String);
    const qv::String sourceText = source ? source->stringValue : qv::String();
    // The manifest may come with someone else's project: its sheet is a file
    // of the elements folder, never a picture elsewhere on this machine.
    const bool inFolder = assets::IsNameInFolder(ToQt(sourceText));
    const qv::Path sheet = inFolder ? elementsFolder.Child(sourceText) : qv::Path();
    if (sheet.Text().empty() || !qv::File::Exists(sheet)) {
        emit statusMessage("Elements image from manifest not found: " + ToQt(sourceText));
        return;
    }
    SliceReviewDialog dialog(manifest, sheet, customFolder, this);
    connect(&dialog, &SliceReviewDialog::statusMessage, this, &AssetsPage::statusMessage);
    connect(&dialog, &SliceReviewDialog::importRequested, this,
            [this](const QString& manifestPath, const QString& reportPath) { emit slicesImported(manifestPath, reportPath); });
    dialog.exec();
}

} // namespace qv::designer
