/*
 * Lists the custom elements kept in the library folder, shows them as cards, and imports or
 * deletes them. LoadCustomElements fills customElements from disk, then has the gallery built from
 * that list and the index written, in that order, because the gallery build draws whatever the
 * list holds and looks up no files itself. Imports start in the upload dialog, pass through
 * ImportCustomElementFiles and split into separate files or one PNG sequence. Imports and
 * deletions change the disk and leave customElements alone; the cards catch up through the reload
 * that ReloadThenTell starts. ImportSequence and LoadSequence meet in the sequence's manifest: one
 * writes the name, fps and frame list that the other reads.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "app/PictureCache.h"
#include "app/PictureDecoder.h"
#include "app/QtConvert.h"
#include "app/library/AssetsPage.h"
#include "app/library/AssetsPageInternal.h"
#include "app/library/AssetsReload.h"
#include "core/File.h"

namespace qv::designer {

using assets::ClearLayoutItems;

namespace {

// Used for a sequence whose manifest is absent or gives no whole-number fps, and as the starting
// value in the upload dialog.
constexpr int kDefaultFps = 24;
// Height in pixels that the gallery is fixed to while it has no cards; RefreshCustomElements lifts
// it again when there are some.
constexpr int kEmptyGalleryHeight = 666;

constexpr const char* kProgressLabel = "Loading custom UI elements...";
// ImportSequence writes this name and LoadSequence looks for it, so changing it would make
// existing sequences fall back to a plain listing of their images.
constexpr const char* kSequenceManifest = "sequence.json";

QString Message(const qv::Error& error) {
    return ToQt(error.message);
}

// Every run of characters outside the portable set becomes one "_"; a name
// left empty or made of dots only would name no file or the folders "." and
// "..", so it becomes "Untitled".
QString Sanitised(const QString& name) {
    // A run collapses to a single "_": "My Icon (1).png" becomes "My_Icon_1_.png". Dots are kept,
    // so the extension survives.
    static const QRegularExpression kUnsafeRun("[^A-Za-z0-9._-]+");
    QString out = name;
    out.replace(kUnsafeRun, "_");
    // all_of is true for an empty range, so this one test covers the empty name as well as "." and
    // "..".
    if (std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c == '.'; })) return "Untitled";
    return out;
}

// name, else {base}_2.{suffix}, {base}_3.{suffix}, ...: the first that does
// not exist in the folder.
qv::Path UniqueTarget(const qv::Path& folder, const QString& name) {
    // The name is free only at the moment of the check, so callers write each file before asking
    // for the next target. That is how two files called "icon.png" from different folders become
    // "icon.png" and "icon_2.png".
    qv::Path candidate = folder.Child(ToQv(name));
    const QFileInfo parts(name);
    // completeBaseName cuts at the last dot only, so the counter lands just before the extension:
    // "icon.v1.png" gives "icon.v1_2.png".
    const QString base = parts.completeBaseName();
    const QString suffix = parts.suffix();
    for (int counter = 2; qv::File::Exists(candidate); ++counter) {
        QString next = base + "_" + QString::number(counter);
        if (!suffix.isEmpty()) next += "." + suffix;
        candidate = folder.Child(ToQv(next));
    }
    return candidate;
}

// Reads the source whole and writes it atomically, so a failed copy leaves
// no partial file in the library.
qv::Result<void> CopyInto(const QString& source, const qv::Path& library, const qv::Path& target) {
    auto bytes = qv::File::ReadAllBytes(ToQvPath(source));
    if (!bytes.ok) return std::move(bytes.error);
    return assets::WriteFileAtomically(library, target, bytes.value);
}

// A chosen file split into the parts it is sorted by: "walk_012.png" gives prefix "walk_", number
// 12 and suffix "png". The path stays as it was chosen, since the file is later read from there.
struct FrameKey {
    QString prefix;
    int64_t number = 0;
    QString suffix;
    QString path;
};

FrameKey MakeFrameKey(const QString& path) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    // Walks back from the end of the base name over its trailing digits. Digits further forward
    // stay in the prefix, so "v2_walk7" splits into "v2_walk" and 7; without trailing digits the
    // whole base is the prefix and the number is 0.
    qsizetype digitsStart = base.size();
    while (digitsStart > 0 && base[digitsStart - 1].isDigit()) --digitsStart;
    FrameKey key;
    key.prefix = base.left(digitsStart);
    for (qsizetype i = digitsStart; i < base.size(); ++i) {
        const int digit = base[i].digitValue();
        // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
        // collected so far, a next digit 7 still fits exactly, while 8 does not. A number too long
        // for 64 bits counts as 0.
        if (key.number > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            key.number = 0;
            break;
        }
        key.number = key.number * 10 + digit;
    }
    key.suffix = info.suffix();
    key.path = path;
    return key;
}

// Numbers are compared as values, so "walk_2.png" comes before "walk_10.png". "walk_01.png" and
// "walk_1.png" tie, and the stable sort in ImportSequence then keeps them in the order they were
// chosen.
bool FrameLess(const FrameKey& a, const FrameKey& b) {
    if (a.prefix == b.prefix) {
        if (a.number != b.number) return a.number < b.number;
        return a.suffix.toLower() < b.suffix.toLower();
    }
    return a.prefix.toLower() < b.prefix.toLower();
}

// Names the sequence after what its first frame has before the number: "walk_001.png" gives
// "walk". When nothing but separators precedes the digits, as in "0001.png", the whole base name
// "0001" is used. The result becomes a folder name, hence the sanitising.
QString SequenceName(const FrameKey& first) {
    QString name = first.prefix;
    while (!name.isEmpty() && (name.endsWith('_') || name.endsWith('-') || name.endsWith(' '))) name.chop(1);
    if (name.isEmpty()) name = QFileInfo(first.path).completeBaseName();
    return Sanitised(name);
}

// The picture of a card, fitted into the thumbnail box: the one a reload
// made already, else made here. Null when there is none.
QPixmap CardPicture(const AssetsPage::CustomElement& element) {
    // A null thumbnail with thumbnailReady set means the reload already found no picture, so it is
    // not tried a second time here.
    if (element.thumbnailReady) return element.thumbnail.isNull() ? QPixmap() : QPixmap::fromImage(element.thumbnail);
    if (element.isSvg) {
        const QImage picture = assets::SvgCardPicture(element.data);
        return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    }
    const QImage image = PictureCache::Shared().Thumbnail(
        element.data, QSize(assets::kThumbnailWidth, assets::kThumbnailHeight), false);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

using Reader = std::function<std::vector<uint8_t>(const qv::Path&)>;

// Starts from defaults, lets a readable manifest override them, and lists the folder's images when
// the manifest yields no usable first frame. The read callback fetches just that first frame; the
// others are counted, not loaded.
AssetsPage::CustomElement LoadSequence(const qv::Path& folder, const Reader& read) {
    AssetsPage::CustomElement element;
    element.name = ToQt(folder.Filename());
    element.isSequence = true;
    element.fps = kDefaultFps;
    element.frameCount = 1;
    element.path = folder;
    QString firstFrame;
    const qv::Path manifestPath = folder.Child(kSequenceManifest);
    if (qv::File::Exists(manifestPath)) {
        auto text = qv::File::ReadAllBytes(manifestPath);
        // A manifest that cannot be read or parsed gives a document that is no object, so the
        // folder is then treated as if it had none.
        const QJsonDocument manifest = text.ok ? QJsonDocument::fromJson(ToQt(text.value)) : QJsonDocument();
        if (manifest.isObject() && !manifest.object().isEmpty()) {
            const QJsonObject root = manifest.object();
            if (root.value("name").isString()) element.name = root.value("name").toString();
            element.fps = root.value("fps").toInt(kDefaultFps);
            const QJsonArray frames = root.value("frames").toArray();
            // This counts the names in the manifest, not the files present. It is overwritten
            // below if the first name is missing or refused.
            element.frameCount = int(frames.size());
            // A frame that would lie outside the folder (a device, another
            // project) counts as none.
            if (!frames.isEmpty() && assets::IsNameInFolder(frames.first().toString()))
                firstFrame = frames.first().toString();
        }
    }
    // Only the first frame and the count are replaced here; a name or fps already taken from the
    // manifest stays.
    if (firstFrame.isEmpty()) {
        QStringList images;
        if (auto entries = qv::File::ListDirectory(folder); entries.ok) {
            for (const qv::Path& entry : entries.value) {
                if (!qv::File::IsDirectory(entry) && assets::IsRasterExtension(ToQt(entry.Extension())))
                    images.append(ToQt(entry.Filename()));
            }
        }
        // Sorting makes the card's picture independent of the order in which the directory is
        // listed.
        std::sort(images.begin(), images.end());
        if (!images.isEmpty()) firstFrame = images.first();
        element.frameCount = int(images.size());
    }
    // Without a first frame the data stays empty.
    if (!firstFrame.isEmpty()) element.data = read(folder.Child(ToQv(firstFrame)));
    // A folder with no images still becomes an element, and its count is raised from 0 to 1.
    element.frameCount = std::max(element.frameCount, 1);
    return element;
}

} // namespace

namespace assets {

// Renders the drawing at the largest size that fits the thumbnail box with its proportions kept,
// enlarging small ones too. In a box of 300 by 200, for example, a drawing of 600 by 200 gets
// scale 0.5 and a picture of 300 by 100. Returns a null image when the document has no positive
// size.
QImage SvgCardPicture(const std::vector<uint8_t>& data) {
    const QByteArray document = ToQt(data);
    const QSizeF size = SvgSize(document);
    // Written as a negated "greater than" so that a NaN size is turned away too; it also keeps the
    // divisions below from dividing by zero.
    if (!(size.width() > 0 && size.height() > 0)) return {};
    const double scale = std::min(kThumbnailWidth / size.width(), kThumbnailHeight / size.height());
    // Adding 0.5 before floor rounds to the nearest pixel. The minimum of 1 keeps a very thin
    // drawing from rounding to 0, which would make the QImage null and leave nothing to paint on.
    const int w = std::max(1, int(std::floor(size.width() * scale + 0.5)));
    const int h = std::max(1, int(std::floor(size.height() * scale + 0.5)));
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the parts the drawing leaves uncovered must be
    // cleared first.
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(document);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, w, h));
    painter.end();
    return picture;
}

// Turns each subfolder into a sequence and each SVG or raster file into a single element, then
// sorts them by name. The caller's read supplies the picture bytes, so the listing does not depend
// on where they come from. A folder that cannot be listed gives an empty result.
std::vector<AssetsPage::CustomElement> ListCustomElements(const qv::Path& folder, const Reader& read,
                                                          const std::function<void(int, int)>& progress) {
    std::vector<AssetsPage::CustomElement> elements;
    auto listing = qv::File::ListDirectory(folder);
    const std::vector<qv::Path> entries = listing.ok ? std::move(listing.value) : std::vector<qv::Path>();
    const int total = int(entries.size());
    for (int i = 0; i < total; ++i) {
        // Progress counts directory entries, including those skipped below, so the total can
        // exceed the number of elements returned.
        if (progress) progress(i + 1, total);
        const qv::Path& entry = entries[size_t(i)];
        // Checked before the extension, so a folder named "walk.png" is still taken as a sequence.
        if (qv::File::IsDirectory(entry)) {
            elements.push_back(LoadSequence(entry, read));
            continue;
        }
        const QString extension = ToQt(entry.Extension());
        const bool isSvg = IsSvgExtension(extension);
        if (!isSvg && !IsRasterExtension(extension)) continue;
        AssetsPage::CustomElement element;
        element.name = ToQt(entry.Stem());
        element.isSvg = isSvg;
        element.fps = 0;
        element.frameCount = 1;
        element.path = entry;
        element.data = read(entry);
        elements.push_back(std::move(element));
    }
    // Names that compare equal keep their listing order.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const AssetsPage::CustomElement& a, const AssetsPage::CustomElement& b) {
                         return LowerNameLess(a.name, b.name);
                     });
    return elements;
}

} // namespace assets

void AssetsPage::LoadCustomElements() {
    // Comes first so that a reload still under way does not go on to apply its own findings over
    // the list loaded here.
    SupersedeReload();
    customElements.clear();
    const qv::Path folder = CustomUiElementsDir();
    // Without a folder path the list stays empty, and neither the gallery nor the index is
    // rebuilt.
    if (folder.Text().empty()) return;
    // Progress runs through twice under the same label: here while entries are read, and again in
    // RefreshCustomElements while cards are built. A file that cannot be read gives empty bytes
    // and keeps its place in the list.
    customElements = assets::ListCustomElements(
        folder,
        [](const qv::Path& file) {
            auto bytes = qv::File::ReadAllBytes(file);
            return bytes.ok ? std::move(bytes.value) : std::vector<uint8_t>();
        },
        [this](int done, int total) {
            if (loadProgress && assets::ReportsProgress(done, total)) loadProgress(done, total, kProgressLabel);
        });
    RefreshCustomElements();
    WriteAssetsIndex();
}

// Discards the gallery's contents and builds them anew from customElements, one card per element,
// followed by the upload tile.
void AssetsPage::RefreshCustomElements() {
    if (!customLayout) return;
    ClearLayoutItems(customLayout);
    if (customElements.empty()) {
        customGallery->setFixedHeight(kEmptyGalleryHeight);
        customLayout->addStretch();
    } else {
        // setFixedHeight in the empty case set both the minimum and the maximum, so both must be
        // released or the gallery would stay at that height.
        customGallery->setMinimumHeight(0);
        customGallery->setMaximumHeight(QWIDGETSIZE_MAX);
        const int total = int(customElements.size());
        assets::AddCardRows(customLayout, total, [&](int i) -> QWidget* {
            if (loadProgress && assets::ReportsProgress(i + 1, total)) loadProgress(i + 1, total, kProgressLabel);
            const CustomElement& element = customElements[size_t(i)];
            auto* card = new QFrame(customGallery);
            card->setStyleSheet("QFrame { border:none; }");
            auto* cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(10, 10, 10, 10);
            cardLayout->setSpacing(6);

            auto* deleteRow = new QHBoxLayout;
            deleteRow->addStretch();
            auto* remove = new QPushButton("×", card);
            remove->setFixedSize(24, 24);
            remove->setCursor(Qt::PointingHandCursor);
            remove->setToolTip("Delete this custom UI element");
            remove->setStyleSheet("QPushButton { background:transparent; color:#8a8a8f; border:none; "
                                  "border-radius:12px; font-size:17px; font-weight:700; padding:0px; }"
                                  "QPushButton:hover { background:#fdecea; color:#a4262c; }");
            // Each button keeps its own copy, so it deletes what its card
            // showed even after the list has changed.
            connect(remove, &QPushButton::clicked, this,
                    [this, path = element.path, name = element.name, isSequence = element.isSequence] {
                        DeleteCustomElement(path, name, isSequence);
                    });
            deleteRow->addWidget(remove);
            cardLayout->addLayout(deleteRow);

            auto* picture = new QLabel(card);
            picture->setAlignment(Qt::AlignCenter);
            const QPixmap pixmap = CardPicture(element);
            if (pixmap.isNull()) {
                picture->setText("no preview");
                picture->setStyleSheet("color:#8a8a8f; font-size:12px;");
            } else {
                picture->setPixmap(pixmap);
            }
            cardLayout->addWidget(picture, 0, Qt::AlignHCenter);

            auto* name = new QLabel(element.name, card);
            // The name comes from a file name or a manifest. Plain text keeps QLabel from
            // interpreting something like "<b>x</b>" as markup.
            name->setTextFormat(Qt::PlainText);
            name->setAlignment(Qt::AlignHCenter);
            name->setStyleSheet("color:#202123; font-size:12px;");
            cardLayout->addWidget(name);

            QString kindText;
            // A single raster image gets no kind line; only sequences and SVG files are labelled.
            if (element.isSequence)
                kindText =
                    QString("PNG SEQUENCE • %1 frames @%2fps").arg(element.frameCount).arg(element.fps);
            else if (element.isSvg)
                kindText = "SVG";
            if (!kindText.isEmpty()) {
                auto* kind = new QLabel(kindText, card);
                kind->setTextFormat(Qt::PlainText);
                kind->setAlignment(Qt::AlignHCenter);
                kind->setStyleSheet("color:#0e8e6d; font-size:10px; font-weight:700;");
                cardLayout->addWidget(kind);
            }

            return card;
        });
    }

    // Added outside the branch, so that uploading is possible from an empty gallery too. There the
    // stretch added earlier and the one below centre the tile vertically; with cards, only the
    // lower stretch exists and the content stays at the top.
    auto* tile = new QWidget(customGallery);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->setSpacing(8);
    auto* upload = new QPushButton(tile);
    upload->setFixedSize(72, 72);
    upload->setIcon(assets::MakePlusIcon(72, QColor("#555555"), QColor("#ffffff")));
    upload->setIconSize(QSize(72, 72));
    upload->setAccessibleName("Upload custom UI elements");
    upload->setCursor(Qt::PointingHandCursor);
    upload->setStyleSheet("QPushButton { background:#e8e8e8; border:none; padding:0px; border-radius:36px; }"
                          "QPushButton:hover { background:#e6e2df; }");
    connect(upload, &QPushButton::clicked, this, &AssetsPage::UploadCustomElements);
    tileLayout->addWidget(upload, 0, Qt::AlignHCenter);
    auto* uploadLabel = new QLabel("Upload", tile);
    uploadLabel->setAlignment(Qt::AlignHCenter);
    uploadLabel->setStyleSheet("color:#202123; font-size:13px; font-weight:700;");
    tileLayout->addWidget(uploadLabel);
    customLayout->addWidget(tile, 0, Qt::AlignHCenter);
    customLayout->addStretch();
}

// Only collects the choices; nothing is copied until the dialog has been accepted and closed.
void AssetsPage::UploadCustomElements() {
    QDialog dialog(this);
    dialog.setWindowTitle("Upload Custom UI Elements");
    dialog.setMinimumSize(480, 400);
    auto* layout = new QVBoxLayout(&dialog);
    auto* hint =
        new QLabel("Select PNG/JPEG/WebP images or SVG files. For a PNG Sequence, select all frames and "
                   "check the box - they are imported as one animated element. SVG files are always "
                   "imported individually.",
                   &dialog);
    hint->setWordWrap(true);
    hint->setStyleSheet("color:#6e6e6e; font-size:11px;");
    layout->addWidget(hint);
    auto* sequence = new QCheckBox("PNG Sequence", &dialog);
    layout->addWidget(sequence);
    auto* fpsRow = new QHBoxLayout;
    auto* fpsLabel = new QLabel("FPS:", &dialog);
    auto* fps = new QSpinBox(&dialog);
    fps->setRange(1, 240);
    fps->setValue(kDefaultFps);
    fpsLabel->setEnabled(false);
    fps->setEnabled(false);
    fpsRow->addWidget(fpsLabel);
    fpsRow->addWidget(fps);
    fpsRow->addStretch();
    layout->addLayout(fpsRow);
    // The rate has a meaning only for a sequence, so its controls follow the check box, which
    // starts unchecked.
    connect(sequence, &QCheckBox::toggled, &dialog, [fpsLabel, fps](bool on) {
        fpsLabel->setEnabled(on);
        fps->setEnabled(on);
    });
    auto* list = new QListWidget(&dialog);
    list->setMinimumHeight(140);
    layout->addWidget(list);
    auto* choose = new QPushButton("Choose Files...", &dialog);
    layout->addWidget(choose);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancel", &dialog);
    auto* add = new QPushButton("Add", &dialog);
    add->setDefault(true);
    // Stays disabled until files have been picked, so the dialog cannot be accepted through it
    // with nothing to import.
    add->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(add, &QPushButton::clicked, &dialog, &QDialog::accept);

    // Captured by reference below. That holds because exec() keeps this function running for as
    // long as the button can be clicked.
    QStringList chosen;
    connect(choose, &QPushButton::clicked, &dialog, [this, list, add, &chosen] {
        const QStringList picked = QFileDialog::getOpenFileNames(this, "Choose UI Element Images", QString(),
                                                                 "Images (*.png *.jpg *.jpeg *.webp *.svg)");
        // Cancelling the file picker keeps the earlier choice, whereas a new pick replaces it
        // instead of adding to it.
        if (picked.isEmpty()) return;
        chosen = picked;
        list->clear();
        for (const QString& file : chosen) list->addItem(QFileInfo(file).fileName());
        add->setEnabled(true);
    });

    if (dialog.exec() != QDialog::Accepted || chosen.isEmpty()) return;
    ImportCustomElementFiles(chosen, sequence->isChecked(), fps->value());
}

void AssetsPage::ImportCustomElementFiles(const QStringList& files, bool asSequence, int fps) {
    if (files.isEmpty()) return;
    if (CustomUiElementsDir().Text().empty()) {
        emit statusMessage("Could not open the Custom Ui Elements folder");
        return;
    }
    // One SVG among the files rules out a sequence for all of them: twelve PNGs and one SVG with
    // the box checked are imported as thirteen separate elements. A single file is likewise
    // imported on its own, and fps is then unused.
    const bool anySvg = std::any_of(files.cbegin(), files.cend(), [](const QString& file) {
        return QFileInfo(file).suffix().compare("svg", Qt::CaseInsensitive) == 0;
    });
    if (asSequence && files.size() > 1 && !anySvg)
        ImportSequence(files, fps);
    else
        ImportSingleFiles(files);
}

// Handles each file independently, so one that fails does not stop the rest. The counts are
// gathered into one status, such as "Added 3 custom UI element(s); skipped 1 invalid SVG file(s)".
void AssetsPage::ImportSingleFiles(const QStringList& files) {
    const qv::Path folder = CustomUiElementsDir();
    int added = 0;
    int skipped = 0;
    int failed = 0;
    QString failure;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.suffix().compare("svg", Qt::CaseInsensitive) == 0) {
            auto document = qv::File::ReadAllBytes(ToQvPath(file));
            // An SVG is parsed before it is copied, and one that cannot be read counts as skipped
            // too. Raster files are copied without being decoded.
            if (!document.ok || !QSvgRenderer(ToQt(document.value)).isValid()) {
                ++skipped;
                continue;
            }
        }
        const qv::Path target = UniqueTarget(folder, Sanitised(info.fileName()));
        if (auto copied = CopyInto(file, UiGenerationDir(), target); copied.ok) {
            ++added;
        } else {
            // Every failure is counted, but only the first one's message is kept for the status.
            if (failed++ == 0) failure = Message(copied.error);
        }
    }
    QString status = QString("Added %1 custom UI element(s)").arg(added);
    if (skipped > 0) status += QString("; skipped %1 invalid SVG file(s)").arg(skipped);
    if (failed > 0)
        status += QString("; could not copy %1 file(s): %2").arg(QString::number(failed), failure);
    ReloadThenTell(status);
}

// Sorts the frames, copies them into a new folder of their own and writes the manifest last, since
// it lists the copies that succeeded.
void AssetsPage::ImportSequence(const QStringList& files, int fps) {
    std::vector<FrameKey> keys;
    keys.reserve(size_t(files.size()));
    for (const QString& file : files) keys.push_back(MakeFrameKey(file));
    // A stable sort stays within bounds even though prefixes that differ only
    // in letter case make the order less than strict.
    std::stable_sort(keys.begin(), keys.end(), FrameLess);

    // Must follow the sort, because the name is taken from the lowest frame and not from the first
    // one picked.
    const QString name = SequenceName(keys.front());
    const qv::Path custom = CustomUiElementsDir();
    // Only the folder gets a counter. A second "walk" goes into "walk_2", while its manifest and
    // therefore its card still say "walk".
    qv::Path folder = custom.Child(ToQv(name));
    for (int counter = 2; qv::File::Exists(folder); ++counter)
        folder = custom.Child(ToQv(name + "_" + QString::number(counter)));
    if (!qv::File::CreateDirectories(folder).ok) {
        emit statusMessage("Could not create the sequence folder");
        return;
    }

    QJsonArray frames;
    int failed = 0;
    // The manifest records the name each copy received, which can differ from the source's after
    // sanitising or numbering. Going through the sorted keys puts the names in frame order; a
    // frame that fails is left out and the rest move up.
    for (const FrameKey& key : keys) {
        const qv::Path target = UniqueTarget(folder, Sanitised(QFileInfo(key.path).fileName()));
        if (CopyInto(key.path, UiGenerationDir(), target).ok)
            frames.append(ToQt(target.Filename()));
        else
            ++failed;
    }
    if (frames.isEmpty()) {
        emit statusMessage("Could not copy sequence frames");
        return;
    }

    QJsonObject manifest;
    manifest.insert("name", name);
    manifest.insert("fps", fps);
    manifest.insert("frames", frames);
    // The size is measured on the source file of the first sorted frame; 0 by 0 is recorded when
    // it cannot be read or decoded.
    QImage first;
    if (auto bytes = qv::File::ReadAllBytes(ToQvPath(keys.front().path)); bytes.ok)
        first = DecodePicture(bytes.value);
    manifest.insert("width", first.isNull() ? 0 : first.width());
    manifest.insert("height", first.isNull() ? 0 : first.height());
    auto written = assets::WriteFileAtomically(UiGenerationDir(), folder.Child(kSequenceManifest),
                                               QJsonDocument(manifest).toJson(QJsonDocument::Indented));

    // The copied frames stay in place, so a reload is still due: LoadSequence can show the folder
    // without a manifest, at the default fps and with its images counted.
    if (!written.ok) {
        ReloadThenTell(QString("Could not write sequence.json of PNG Sequence '%1': %2")
                           .arg(name, Message(written.error)));
        return;
    }
    QString status = QString("PNG Sequence '%1' added (%2 frames @%3fps)")
                         .arg(name, QString::number(frames.size()), QString::number(fps));
    if (failed > 0) status += QString("; could not copy %1 frame(s)").arg(failed);
    ReloadThenTell(status);
}

void AssetsPage::DeleteCustomElement(const qv::Path& path, const QString& name, bool isSequence) {
    // Only what lies in the library may go: the entry's folder, with links
    // and ".." resolved, must be inside "UI Generation". The entry itself is
    // not resolved, so a link is removed as a link.
    const qv::String entryName = path.Filename();
    // canonicalFilePath returns an empty string for a path that does not exist, and the test below
    // refuses the deletion in that case.
    const QString library = QFileInfo(ToQt(UiGenerationDir())).canonicalFilePath();
    const QString parent = QFileInfo(ToQt(qv::Path(path.Parent()))).canonicalFilePath();
    // The "/" is appended so that only whole folder names match: a sibling such as "UI
    // Generation2" also starts with "UI Generation" but is not inside it. An entry directly in the
    // library folder passes through the equality.
    const bool inside =
        !library.isEmpty() && !parent.isEmpty() &&
        (parent == library || parent.startsWith(library.endsWith('/') ? library : library + "/"));
    // The test above covers the parent only, so a last component of "." or ".." has to be refused
    // separately; it would name the parent itself or the folder above it.
    if (!inside || entryName.empty() || entryName == "." || entryName == "..") {
        emit statusMessage("Could not delete '" + name + "': it is not inside the UI Generation folder");
        return;
    }
    // A sequence is a folder and goes with everything in it; any other element is a single file.
    // If removal fails, no reload is started and the card stays.
    auto removed = isSequence ? qv::File::RemoveAll(path) : qv::File::Remove(path);
    if (!removed.ok) {
        emit statusMessage("Could not delete '" + name + "': " + Message(removed.error));
        return;
    }
    ReloadThenTell(QString("Deleted custom UI element '%1'").arg(name));
}

} // namespace qv::designer
