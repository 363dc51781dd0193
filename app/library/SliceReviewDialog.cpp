#include "app/library/SliceReviewDialog.h"

#include <algorithm>
#include <map>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "core/ContentHash.h"
#include "core/File.h"
#include "core/Json.h"
#include "core/NumberConversion.h"
#include "core/gfx/Canvas.h"

namespace qv::designer {
namespace {

using Kind = qv::Json::Kind;

// Whatever the file says, a coordinate is kept within the review's limit.
int ManifestInt(const qv::Json& element) {
    const double value = element.kind == Kind::Number ? element.numberValue : 0.0;
    return std::clamp(qv::number::SaturateToInt32(value), -kSliceCoordinateLimit, kSliceCoordinateLimit);
}

qv::Json NumberArray(std::initializer_list<int> values) {
    qv::Json array = qv::Json::Array();
    for (int value : values) array.PushBack(qv::Json(static_cast<double>(value)));
    return array;
}

// What a sheet that holds more pixels than any picture is decoded to in
// full is shown through: about a 4K screen's worth.
constexpr uint64_t kScaledSheetPixels = 4096 * 4096;

struct ShownSheet {
    QPixmap pixmap; // null when the sheet cannot be shown
    QSize size;     // in sheet pixels
    QString note;   // why the sheet is shown as it is, when that needs saying
};

QPixmap ToPixmap(const qv::gfx::Image& image) {
    const QImage frame(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                       static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
    return QPixmap::fromImage(frame);
}

// The sheet through the core decoder, so its size limits hold here as for
// every other picture. A PNG above them (which the slicing tool still cuts)
// is shown scaled down, and the note says so.
ShownSheet DecodeSheet(const qv::Path& path) {
    auto bytes = qv::File::ReadAllBytes(path);
    if (!bytes.ok) return {};
    qv::gfx::Image image;
    if (qv::gfx::Image::DecodePng(bytes.value.data(), bytes.value.size(), image))
        return {ToPixmap(image), QSize(image.width, image.height), {}};
    qv::gfx::ScaledImage scaled;
    if (!qv::gfx::DecodePngScaled(bytes.value.data(), bytes.value.size(), kScaledSheetPixels, scaled)) return {};
    const uint64_t pixels = uint64_t(scaled.sourceWidth) * uint64_t(scaled.sourceHeight);
    if (pixels <= qv::gfx::kMaxPicturePixels) return {}; // refused in full for another reason
    ShownSheet shown{ToPixmap(scaled.image), QSize(scaled.sourceWidth, scaled.sourceHeight), {}};
    shown.note = QString("This sheet is %1 x %2 pixels, more than the %3 megapixels shown at full size; "
                         "it is shown at 1/%4 of its size. Boxes and pivots keep the sheet's own pixels.")
                     .arg(scaled.sourceWidth)
                     .arg(scaled.sourceHeight)
                     .arg(qv::gfx::kMaxPicturePixels / 1'000'000)
                     .arg(scaled.factor);
    return shown;
}

// The file the slicing tool cuts a control into, named as the tool names it.
QString CutFileName(const QString& name) {
    QString file = name;
    for (QChar& ch : file)
        if (ch == '/' || ch == '\\' || ch == QChar(0)) ch = '_';
    return file + ".png";
}

QString CutFileName(const qv::Json& control) {
    const qv::Json* name = qv::FindOfKind(control, "name", Kind::String);
    return CutFileName(name ? ToQt(name->stringValue) : QString("control"));
}

// Whether the file in the output folder still shows the pixels the slicing
// tool reported cutting; anything else there is the user's.
bool StillTheToolsCut(const qv::Path& file, const qv::String& reportedHash) {
    if (reportedHash.empty()) return false;
    auto bytes = qv::File::ReadAllBytes(file);
    if (!bytes.ok) return false;
    qv::gfx::Image image;
    if (!qv::gfx::Image::DecodePng(bytes.value.data(), bytes.value.size(), image)) return false;
    return qv::PixelHash(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width, image.height) ==
           reportedHash;
}

QString ToolFileName() {
#ifdef Q_OS_WIN
    return "qv_ui_slice.exe";
#else
    return "qv_ui_slice";
#endif
}

} // namespace

SliceReviewDialog::SliceReviewDialog(const qv::Path& manifest, const qv::Path& image, const qv::Path& output,
                                     QWidget* parent)
    : QDialog(parent), manifestPath(manifest), imagePath(image), outDir(output) {
    setWindowTitle("Slice Review - " + ToQt(manifestPath.Filename()));
    resize(1100, 700);
    auto* layout = new QHBoxLayout(this);
    auto* sheetColumn = new QVBoxLayout;
    auto* sheetNote = new QLabel;
    sheetNote->setObjectName("sheetNote");
    sheetNote->setWordWrap(true);
    sheetNote->setTextFormat(Qt::PlainText);
    sheetNote->hide();
    sheetColumn->addWidget(sheetNote);
    canvas = new SliceCanvas;
    canvas->setObjectName("sliceCanvas");
    sheetColumn->addWidget(canvas, 1);
    layout->addLayout(sheetColumn, 3);
    auto* column = new QVBoxLayout;
    list = new QListWidget;
    list->setObjectName("controlList");
    column->addWidget(list, 1);
    resliceButton = new QPushButton("Re-slice");
    importButton = new QPushButton("Import to Design");
    auto* closeButton = new QPushButton("Close");
    column->addWidget(resliceButton);
    column->addWidget(importButton);
    column->addWidget(closeButton);
    layout->addLayout(column, 1);

    connect(canvas, &SliceCanvas::changed, this, [this](int) { SyncListSelection(); });
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        selected = row;
        canvas->update();
    });
    connect(resliceButton, &QPushButton::clicked, this, &SliceReviewDialog::Reslice);
    connect(importButton, &QPushButton::clicked, this, [this] {
        emit importRequested(ToQt(manifestPath), ToQt(outDir.Child("slice-report.json")));
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    LoadManifest();
    const ShownSheet shown = DecodeSheet(imagePath);
    canvas->SetSheet(shown.pixmap, shown.size);
    sheetNote->setText(shown.note);
    sheetNote->setVisible(!shown.note.isEmpty());
    canvas->SetControls(&controls, &selected);
    for (const SliceControl& control : controls) list->addItem(control.name + "  (" + control.type + ")");
    if (!controls.empty()) {
        selected = 0;
        list->setCurrentRow(0);
        canvas->update();
    }
}

// A run still going is stopped here rather than by the process object's own
// destructor, which would report its end to a dialog already half destroyed.
SliceReviewDialog::~SliceReviewDialog() {
    if (!slicer) return;
    slicer->disconnect(this);
    slicer->kill();
    slicer->waitForFinished();
}

void SliceReviewDialog::SetSliceToolPath(const qv::Path& path) { toolPath = path; }

qv::Path SliceReviewDialog::SliceToolPath() const {
    if (!toolPath.Text().empty()) return toolPath;
    return ToQvPath(ShellEnvironment::Current().ApplicationFolder()).Child(ToQv(ToolFileName()));
}

void SliceReviewDialog::LoadManifest() {
    controls.clear();
    auto text = qv::File::ReadAllText(manifestPath);
    if (!text.ok) return;
    auto root = qv::Json::Parse(text.value);
    if (!root.ok || root.value.kind != Kind::Object) return;
    const qv::Json* entries = qv::FindOfKind(root.value, "controls", Kind::Array);
    if (!entries) return;
    for (const qv::Json& entry : entries->items) {
        SliceControl control;
        if (const qv::Json* name = qv::FindOfKind(entry, "name", Kind::String)) control.name = ToQt(name->stringValue);
        if (const qv::Json* type = qv::FindOfKind(entry, "type", Kind::String)) control.type = ToQt(type->stringValue);
        const qv::Json* box = qv::FindOfKind(entry, "box", Kind::Array);
        if (box && box->items.size() == 4)
            control.box = QRect(ManifestInt(box->items[0]), ManifestInt(box->items[1]), ManifestInt(box->items[2]),
                                ManifestInt(box->items[3]));
        const qv::Json* pivot = qv::FindOfKind(entry, "pivot", Kind::Array);
        if (pivot && pivot->items.size() == 2) {
            control.pivot = QPoint(ManifestInt(pivot->items[0]), ManifestInt(pivot->items[1]));
            control.hasPivot = true;
        }
        if (!control.name.isEmpty()) controls.push_back(control);
    }
}

bool SliceReviewDialog::SaveManifest(QStringList* cutFiles) {
    // Two controls cut into one file would leave only the later cut. Names
    // that differ only in a separator or in case collide too: the tool
    // replaces separators, and macOS and Windows ignore case.
    std::map<QString, QString> firstByFile;
    QStringList duplicates;
    for (const SliceControl& control : controls) {
        const auto [first, isNew] = firstByFile.emplace(CutFileName(control.name).toCaseFolded(), control.name);
        if (isNew) continue;
        const QString shown =
            first->second == control.name ? control.name : control.name + " (same file as " + first->second + ")";
        if (!duplicates.contains(shown)) duplicates << shown;
    }
    if (!duplicates.isEmpty()) {
        emit statusMessage("Slice manifest not saved - duplicate control names: " + duplicates.join(", "));
        return false;
    }
    const auto fail = [this](const QString& reason) {
        emit statusMessage("Could not save slice manifest: " + reason);
        return false;
    };
    auto text = qv::File::ReadAllText(manifestPath);
    if (!text.ok) return fail(ToQt(text.error.message));
    auto parsed = qv::Json::Parse(text.value);
    if (!parsed.ok || parsed.value.kind != Kind::Object) return fail("it is not valid JSON");
    qv::Json& root = parsed.value;
    const qv::Json* entries = qv::FindOfKind(root, "controls", Kind::Array);
    if (!entries) return fail("it has no controls array");

    qv::Json rewritten = qv::Json::Array();
    for (const qv::Json& entry : entries->items) {
        qv::Json copy = entry;
        const qv::Json* name = qv::FindOfKind(entry, "name", Kind::String);
        const QString key = name ? ToQt(name->stringValue) : QString();
        const auto reviewed = std::find_if(controls.begin(), controls.end(),
                                           [&](const SliceControl& control) { return name && control.name == key; });
        if (reviewed != controls.end()) {
            const QRect& box = reviewed->box;
            copy.Set("box", NumberArray({box.x(), box.y(), box.width(), box.height()}));
            if (reviewed->hasPivot) copy.Set("pivot", NumberArray({reviewed->pivot.x(), reviewed->pivot.y()}));
        }
        if (cutFiles) *cutFiles << CutFileName(copy);
        rewritten.PushBack(std::move(copy));
    }
    root.Set("controls", std::move(rewritten));
    // Through a temporary file, so a failed write leaves the manifest whole.
    auto written = qv::File::WriteAllTextAtomicallyWithin(qv::Path(manifestPath.Parent()), manifestPath,
                                                          root.Dump(true));
    if (!written.ok) return fail(ToQt(written.error.message));
    return true;
}

void SliceReviewDialog::Reslice() {
    if (slicer) return;
    QStringList cutFiles;
    if (!SaveManifest(&cutFiles)) return;

    // A slice must never replace an image the user put into the output
    // folder: only files that still hold the bytes the previous run reported
    // are fair game. A name alone proves nothing: the cut may have been
    // deleted and an upload of that name put in its place.
    std::map<QString, qv::String> previousCuts;
    if (auto report = qv::File::ReadAllText(outDir.Child("slice-report.json")); report.ok) {
        auto parsed = qv::Json::Parse(report.value);
        if (parsed.ok && parsed.value.kind == Kind::Array)
            for (const qv::Json& entry : parsed.value.items) {
                const qv::Json* file = qv::FindOfKind(entry, "file", Kind::String);
                const qv::Json* hash = qv::FindOfKind(entry, "pixelHash", Kind::String);
                if (file) previousCuts[ToQt(file->stringValue)] = hash ? hash->stringValue : qv::String();
            }
    }
    QStringList foreign;
    for (const QString& file : cutFiles) {
        const qv::Path path = outDir.Child(ToQv(file));
        if (!qv::File::Exists(path) || foreign.contains(file)) continue;
        const auto reported = previousCuts.find(file);
        if (reported == previousCuts.end() || !StillTheToolsCut(path, reported->second)) foreign << file;
    }
    if (!foreign.isEmpty()) {
        emit statusMessage("Re-slice refused - these images in Custom Ui Elements were not made by qv_ui_slice: " +
                           foreign.join(", "));
        return;
    }

    const qv::Path tool = SliceToolPath();
    if (!qv::File::Exists(tool)) {
        emit statusMessage("Slicing tool not found beside the designer: " + ToQt(tool));
        return;
    }
    slicer = new QProcess(this);
    resliceButton->setEnabled(false);
    // The tool rewrites the report the import reads.
    importButton->setEnabled(false);
    connect(slicer, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        if (exitStatus == QProcess::CrashExit)
            FinishSlicing("qv_ui_slice crashed: " + slicer->errorString());
        else if (exitCode != 0)
            FinishSlicing(QString("qv_ui_slice failed (exit %1)").arg(exitCode));
        else
            FinishSlicing("Slices updated");
    });
    connect(slicer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Every other error is followed by finished().
        if (error == QProcess::FailedToStart) FinishSlicing("qv_ui_slice could not start: " + slicer->errorString());
    });
    slicer->start(ToQt(tool), {"slice", ToQt(imagePath), ToQt(manifestPath), ToQt(outDir)});
}

void SliceReviewDialog::FinishSlicing(const QString& status) {
    slicer->deleteLater();
    slicer = nullptr;
    resliceButton->setEnabled(true);
    importButton->setEnabled(true);
    emit statusMessage(status);
}

void SliceReviewDialog::SyncListSelection() {
    if (selected >= 0 && selected < list->count() && selected != list->currentRow()) list->setCurrentRow(selected);
}

} // namespace qv::designer
