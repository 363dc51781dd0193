/*
 * Drives the slice review dialog through its real widgets: mouse events on the canvas, button
 * clicks and the status signal. The fixture lays out a temporary folder with a manifest, a drawn
 * sheet and an output folder, and points the environment at the built slicing tool. A different
 * manifest or sheet is written before Open; Reslice then returns the status that ends an attempt.
 * Results are read back from the manifest, the cuts and slice-report.json. Shell scripts take the
 * tool's place where a run has to fail or hang.
 */
#include "app/library/SliceReviewDialog.h"

#include <filesystem>
#include <memory>
#include <string>

#include <signal.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "core/Json.h"
#include "tests/app/PrintQString.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

const std::string kData = QV_APP_TEST_DATA "/slice";

// Tells the dialog in which folder to look for the slicing tool; this counts as long as
// SetSliceToolPath has not named one.
class ToolFolderEnvironment : public ShellEnvironment {
public:
    explicit ToolFolderEnvironment(QString folder) : folder_(std::move(folder)) {}
    QString ApplicationFolder() const override { return folder_; }

private:
    QString folder_;
};

// A 200 x 100 sheet on transparency: a red disc where the manifest's knob
// is and a blue bar where its fader is.
void WriteSheet(const std::string& path) {
    QImage sheet(200, 100, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    // Without a pen the bar covers exactly columns 120 to 179 and rows 30 to 69; a one pixel
    // outline would add a column and a row.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(QPoint(50, 50), 30, 30);
    painter.setBrush(QColor(30, 60, 220));
    painter.drawRect(120, 30, 60, 40);
    painter.end();
    ASSERT_TRUE(sheet.save(QString::fromStdString(path)));
}

class SliceReviewDialogTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so cuts and reports do not carry over. The
    // installed environment is shared by the whole process, which is why TearDown has to withdraw
    // it.
    void SetUp() override {
        manifest = folder / "UI Generation/Ui Elements/sheet.manifest.json";
        sheet = folder / "UI Generation/Ui Elements/sheet.png";
        outDir = folder / "UI Generation/Custom Ui Elements";
        folder.Write("UI Generation/Ui Elements/sheet.manifest.json", qv::test::ReadFile(kData + "/sheet.manifest.json"));
        WriteSheet(sheet);
        std::filesystem::create_directories(outDir);
        ShellEnvironment::Install(std::make_unique<ToolFolderEnvironment>(
            QFileInfo(QString::fromUtf8(QV_SLICE_TOOL_PATH)).absolutePath()));
    }
    void TearDown() override { ShellEnvironment::Install(nullptr); }

    // Waiting for exposure gives the canvas its laid-out size, which Drawn and View need to place
    // the mouse.
    std::unique_ptr<SliceReviewDialog> Open() {
        auto dialog = std::make_unique<SliceReviewDialog>(qv::Path(manifest), qv::Path(sheet), qv::Path(outDir));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    static QPushButton* Button(SliceReviewDialog& dialog, const char* text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text) return button;
        ADD_FAILURE() << text;
        return nullptr;
    }

    static QWidget* Canvas(SliceReviewDialog& dialog) { return dialog.findChild<QWidget*>("sliceCanvas"); }

    // The canvas point where a sheet point is drawn.
    static QPoint Drawn(QWidget* canvas, QPointF sheetPoint) {
        // The sheet is fitted whole and centred, so the smaller ratio wins. On a 500 x 300 canvas
        // s is min(2.5, 3) = 2.5 and the offset (0, 25), which puts sheet point (20, 40) at (50,
        // 125). The 200 and 100 are the size WriteSheet draws; a test with another sheet needs its
        // own mapping.
        const double s = std::min(canvas->width() / 200.0, canvas->height() / 100.0);
        const QPointF offset((canvas->width() - 200 * s) / 2, (canvas->height() - 100 * s) / 2);
        return (offset + sheetPoint * s).toPoint();
    }
    // The canvas point that shows the middle of a sheet pixel.
    static QPoint View(QWidget* canvas, QPointF sheetPixel) { return Drawn(canvas, sheetPixel + QPointF(0.5, 0.5)); }

    // Takes sheet pixels and moves in two steps, through the midpoint. The ends may lie off the
    // sheet, as the pivot and far coordinate tests use them.
    static void Drag(QWidget* canvas, QPointF from, QPointF to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, View(canvas, from));
        QTest::mouseMove(canvas, View(canvas, (from + to) / 2));
        QTest::mouseMove(canvas, View(canvas, to));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, View(canvas, to));
    }

    // Presses Re-slice and returns the status that ends the attempt.
    static QString Reslice(SliceReviewDialog& dialog) {
        // The spy is connected before the click because a status may be emitted during click()
        // itself; connecting later would miss it.
        QSignalSpy status(&dialog, &SliceReviewDialog::statusMessage);
        Button(dialog, "Re-slice")->click();
        if (status.isEmpty() && !status.wait(60000)) return "<no status>";
        return status.takeFirst().at(0).toString();
    }

    qv::test::TempFolder folder;
    std::string manifest;
    std::string sheet;
    std::string outDir;
};

// Searches the 3 x 3 block around the point, because rounding a scaled position can land one pixel
// beside a thin line.
bool ColourNear(const QImage& image, QPoint at, const QColor& colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(at + QPoint(dx, dy)).rgb() == colour.rgb()) return true;
    return false;
}

// Box edges lie on pixel borders and are looked up with Drawn; sheet colours use View to hit the
// middle of a pixel. The point (50, 30) is 20 from the disc's centre, inside its radius of 30 and
// clear of the pivot, while (100, 90) is outside both shapes, where the canvas background shows
// through.
TEST_F(SliceReviewDialogTest, ListsTheNamedControlsAndDrawsTheirBoxesOverTheSheet) {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Slice Review - sheet.manifest.json");
    auto* list = dialog->findChild<QListWidget*>("controlList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "gain  (knob)");
    EXPECT_EQ(list->item(1)->text(), "mix  (fader)");
    EXPECT_EQ(list->currentRow(), 0);

    QWidget* canvas = Canvas(*dialog);
    const QImage shot = canvas->grab().toImage();
    EXPECT_TRUE(ColourNear(shot, Drawn(canvas, {20, 40}), QColor("#ffb042"))) << "selected box";
    EXPECT_TRUE(ColourNear(shot, Drawn(canvas, {120, 60}), QColor("#40c8ff"))) << "other box";
    EXPECT_EQ(shot.pixelColor(View(canvas, {50, 30})).rgb(), QColor(220, 30, 30).rgb()) << "sheet";
    EXPECT_EQ(shot.pixelColor(View(canvas, {100, 90})).rgb(), QColor("#18181c").rgb()) << "transparency";
    // The 4 is added after scaling, so it counts canvas pixels and not sheet pixels.
    EXPECT_TRUE(ColourNear(shot, Drawn(canvas, {50, 50}) + QPoint(4, 0), QColor("#ff5050"))) << "pivot";
}

// The first drag moves by (5, 3). It starts at (25, 25), inside the knob's box but 25 away from
// the pivot (50, 50) on both axes, since a press on the pivot would move the pivot alone. The
// later click at (100, 5) meets neither box.
TEST_F(SliceReviewDialogTest, DraggedBoxesAndPivotsAreSavedIntoTheManifest) {
    auto dialog = Open();
    QWidget* canvas = Canvas(*dialog);
    auto* list = dialog->findChild<QListWidget*>("controlList");

    // The knob's box, grabbed away from its pivot, takes the pivot along.
    Drag(canvas, {25, 25}, {30, 28});
    EXPECT_EQ(list->currentRow(), 0);
    // The fader's box stops with its right edge on the sheet's last column.
    Drag(canvas, {150, 50}, {199, 52});
    EXPECT_EQ(list->currentRow(), 1);
    // A press on nothing clears the canvas selection; the list keeps its row.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, View(canvas, {100, 5}));
    EXPECT_EQ(list->currentRow(), 1);

    EXPECT_EQ(Reslice(*dialog), "Slices updated");
    EXPECT_EQ(qv::test::ReadFile(manifest), qv::test::Golden(kData, "sheet.manifest.saved.json"));
    const QImage knob(QString::fromStdString(outDir + "/gain.png"));
    EXPECT_EQ(knob.size(), QSize(61, 61));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outDir + "/mix.png")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outDir + "/slice-report.json")));

    // The cuts of the previous run are the tool's own to replace.
    EXPECT_EQ(Reslice(*dialog), "Slices updated");
}

// The drag starts on the pivot, so the box keeps its place. Rows run from 0 to 99 on the 100 high
// sheet, so row 125 is held at 99; column 150 is on the sheet and stays, although it is outside
// the box.
TEST_F(SliceReviewDialogTest, APivotDragStaysOnTheSheet) {
    auto dialog = Open();
    QWidget* canvas = Canvas(*dialog);
    Drag(canvas, {50, 50}, {150, 125});
    EXPECT_EQ(Reslice(*dialog), "Slices updated");
    auto saved = qv::Json::Parse(qv::test::ReadFile(manifest));
    ASSERT_TRUE(saved.ok);
    const qv::Json& gain = saved.value.Find("controls")->items[0];
    EXPECT_EQ(gain.Find("pivot")->Dump(false), "[150,99]");
    EXPECT_EQ(gain.Find("box")->Dump(false), "[20,20,61,61]");
}

// Coordinates are held within 536870912, or 2^29, either way, so the sum of two is at most 2^30
// and fits a 32-bit int. In the last case the box loads at y = -2^29 and is dragged to y = 0; its
// pivot would travel along from 2^29 to 2^30 and is stopped at 2^29 again.
TEST_F(SliceReviewDialogTest, FarCoordinatesStopAtTheLimit) {
    struct Case {
        const char* name;
        const char* control;
        bool drag; // the box from just above the sheet onto it
        const char* box;
        const char* pivot;
    };
    const Case kCases[] = {
        {"box far out", R"("box": [1e12, 1e12, 1e12, 1e12], "pivot": [-1e12, -1e12])", false,
         "[536870912,536870912,536870912,536870912]", "[-536870912,-536870912]"},
        {"negative far out", R"("box": [-1e12, -1e12, -1e12, -1e12])", false,
         "[-536870912,-536870912,-536870912,-536870912]", nullptr},
        // The box ends just above the sheet, its pivot lies as far below it.
        {"pivot dragged along", R"("box": [10, -1e12, 20, 1e12], "pivot": [15, 1e12])", true,
         "[10,0,20,536870912]", "[15,536870912]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        qv::test::WriteFile(manifest, std::string(R"({"controls": [{"name": "far", "type": "knob", )") + c.control +
                                          "}]}");
        auto dialog = Open();
        // No program exists at this path, so nothing is cut, but the manifest is saved before the
        // tool is needed. Only the saved numbers matter here, hence the unread status.
        dialog->SetSliceToolPath(qv::Path(folder / "no-tool"));
        if (c.drag) Drag(Canvas(*dialog), {15, -10}, {15, 10});
        Reslice(*dialog);
        auto saved = qv::Json::Parse(qv::test::ReadFile(manifest));
        ASSERT_TRUE(saved.ok);
        const qv::Json& far = saved.value.Find("controls")->items[0];
        EXPECT_EQ(far.Find("box")->Dump(false), c.box);
        if (c.pivot) {
            EXPECT_EQ(far.Find("pivot")->Dump(false), c.pivot);
        }
    }
}

// The refusal has to come before anything is written: the manifest keeps its exact bytes, and the
// absent report shows that nothing was cut.
TEST_F(SliceReviewDialogTest, DuplicateNamesAreRefusedAndNamed) {
    std::string text = qv::test::ReadFile(manifest);
    text.replace(text.find("\"mix\""), 5, "\"gain\"");
    qv::test::WriteFile(manifest, text);
    auto dialog = Open();
    EXPECT_EQ(Reslice(*dialog), "Slice manifest not saved - duplicate control names: gain");
    EXPECT_EQ(qv::test::ReadFile(manifest), text);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outDir + "/slice-report.json")));
}

// Names clash when they lead to the same file: a slash becomes an underscore, and letter case
// makes no difference. With ga_in first and ga/in second the status reads "ga/in (same file as
// ga_in)", the later control before the earlier one. Identical names get no bracket.
TEST_F(SliceReviewDialogTest, NamesCutIntoOneFileAreRefused) {
    struct Case {
        const char* second;
        const char* status;
    };
    constexpr Case kCases[] = {
        {"gain", "Slice manifest not saved - duplicate control names: gain"},
        {"ga/in", nullptr},
        {"ga_in", nullptr},
        {"Gain", "Slice manifest not saved - duplicate control names: Gain (same file as gain)"},
    };
    const std::string original = qv::test::ReadFile(manifest);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.second);
        std::string text = original;
        // "ga/in" and "ga_in" meet as "ga_in.png".
        const std::string first = c.status ? "gain" : (std::string(c.second) == "ga/in" ? "ga_in" : "ga/in");
        text.replace(text.find("\"gain\""), 6, "\"" + first + "\"");
        text.replace(text.find("\"mix\""), 5, "\"" + std::string(c.second) + "\"");
        qv::test::WriteFile(manifest, text);
        auto dialog = Open();
        const QString expected = c.status ? QString(c.status)
                                          : QString("Slice manifest not saved - duplicate control names: %1 (same "
                                                    "file as %2)")
                                                .arg(c.second, QString::fromStdString(first));
        EXPECT_EQ(Reslice(*dialog), expected);
        EXPECT_EQ(qv::test::ReadFile(manifest), text);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outDir + "/slice-report.json")));
    }
}

TEST_F(SliceReviewDialogTest, AFailedSaveIsReportedAndNothingIsCut) {
    auto dialog = Open();
    // The dialog has already loaded the controls, so only saving meets the folder that now stands
    // in the manifest's place. It is not empty, so it cannot simply be removed to make room.
    std::filesystem::remove(manifest);
    std::filesystem::create_directories(manifest + "/occupied");
    const QString status = Reslice(*dialog);
    EXPECT_TRUE(status.startsWith("Could not save slice manifest: ")) << status.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outDir + "/slice-report.json")));

    std::filesystem::remove_all(manifest);
    const std::string text = qv::test::ReadFile(kData + "/sheet.manifest.json");
    qv::test::WriteFile(manifest, text);
    QString fullDisk;
    // The manifest is longer than 16 bytes, so the write breaks off as on a full disk. The old
    // file must survive unchanged, which rules out writing straight over it.
    qv::test::WithFileSizeLimit(16, [&] { fullDisk = Reslice(*dialog); });
    EXPECT_EQ(fullDisk, "Could not save slice manifest: write error");
    EXPECT_EQ(qv::test::ReadFile(manifest), text);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outDir + "/slice-report.json")));
}

// A run writes control.png as well, although no control here has that name, so it needs the same
// protection as mix.png. The refusal lists files that are present, which leaves out gain.png.
TEST_F(SliceReviewDialogTest, UploadsInTheOutputFolderAreNeverReplaced) {
    qv::test::WriteFile(outDir + "/mix.png", "the user's own");
    qv::test::WriteFile(outDir + "/control.png", "also the user's");
    auto dialog = Open();
    EXPECT_EQ(Reslice(*dialog), "Re-slice refused - these images in Custom Ui Elements were not made by "
                                "qv_ui_slice: mix.png, control.png");
    EXPECT_EQ(qv::test::ReadFile(outDir + "/mix.png"), "the user's own");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outDir + "/slice-report.json")));
}

TEST_F(SliceReviewDialogTest, AnUploadInPlaceOfAnEarlierCutIsNeverReplaced) {
    auto dialog = Open();
    ASSERT_EQ(Reslice(*dialog), "Slices updated");
    // Its own cuts of the last run are replaced freely.
    ASSERT_EQ(Reslice(*dialog), "Slices updated");

    // The card of the cut is deleted and the user's own picture of that name
    // uploaded; the report still lists the name.
    const std::string mix = outDir + "/mix.png";
    ASSERT_TRUE(qv::test::ReadFile(outDir + "/slice-report.json").find("\"mix.png\"") != std::string::npos);
    std::filesystem::remove(mix);
    // The picture has the bar's 60 x 40 size but other pixels, so neither its listed name nor its
    // size can pass it off as a cut.
    QImage own(60, 40, QImage::Format_ARGB32);
    own.fill(QColor(10, 200, 10));
    ASSERT_TRUE(own.save(QString::fromStdString(mix)));
    const std::string upload = qv::test::ReadFile(mix);
    const QString refused =
        "Re-slice refused - these images in Custom Ui Elements were not made by qv_ui_slice: mix.png";
    EXPECT_EQ(Reslice(*dialog), refused);
    EXPECT_EQ(qv::test::ReadFile(mix), upload);

    // A report without the cuts' fingerprints proves nothing either.
    std::string report = qv::test::ReadFile(outDir + "/slice-report.json");
    // The new key does not contain the one searched for, so the loop ends. The 11 is the length of
    // pixelHash with its quotes.
    for (size_t at; (at = report.find("\"pixelHash\"")) != std::string::npos;)
        report.replace(at, 11, "\"something\"");
    qv::test::WriteFile(outDir + "/slice-report.json", report);
    // With the upload gone, the tool's own gain.png and control.png remain. They are refused too,
    // because the report no longer holds the hashes that tie them to a run.
    std::filesystem::remove(mix);
    ASSERT_EQ(qv::test::ReadFile(outDir + "/gain.png").empty(), false);
    EXPECT_EQ(Reslice(*dialog),
              "Re-slice refused - these images in Custom Ui Elements were not made by qv_ui_slice: gain.png, control.png");
}

TEST_F(SliceReviewDialogTest, ImportWaitsWhileTheToolRewritesTheReport) {
    // exec puts sleep in the shell's place, so kill() hits the sleeping process itself. The 10
    // second wait below is shorter than the sleep, so only the kill can end the run in time.
    const std::string tool = folder.Write("tools/slow", "#!/bin/sh\nexec sleep 30\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    auto dialog = Open();
    dialog->SetSliceToolPath(qv::Path(tool));
    QSignalSpy import(dialog.get(), &SliceReviewDialog::importRequested);
    QPushButton* importButton = Button(*dialog, "Import to Design");
    Button(*dialog, "Re-slice")->click();
    EXPECT_FALSE(importButton->isEnabled());
    importButton->click();
    EXPECT_EQ(import.count(), 0);
    auto* run = dialog->findChild<QProcess*>();
    ASSERT_NE(run, nullptr);
    QSignalSpy status(dialog.get(), &SliceReviewDialog::statusMessage);
    run->kill();
    ASSERT_TRUE(status.wait(10000));
    EXPECT_TRUE(importButton->isEnabled());
}

// One dialog serves all the cases, so the button must come back after each failure or the next
// attempt could not start. Where withReason is set, status is only a prefix, and the test asks
// that some text follows it.
TEST_F(SliceReviewDialogTest, ToolFailuresAreReportedWithTheirReason) {
    const std::string tools = folder / "tools";
    std::filesystem::create_directories(tools);
    struct Case {
        const char* name;
        const char* script;
        bool executable;
        const char* status;
        bool withReason;
    };
    // $$ is the shell's own process id, so the crash script dies by a signal instead of returning
    // an exit code. The last script lacks the execute bit and never starts.
    const Case kCases[] = {
        {"exit3", "#!/bin/sh\nexit 3\n", true, "qv_ui_slice failed (exit 3)", false},
        {"crash", "#!/bin/sh\nkill -SEGV $$\n", true, "qv_ui_slice crashed: ", true},
        {"not-executable", "#!/bin/sh\nexit 0\n", false, "qv_ui_slice could not start: ", true},
    };
    auto dialog = Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string tool = tools + "/" + c.name;
        qv::test::WriteFile(tool, c.script);
        std::filesystem::permissions(tool, c.executable ? std::filesystem::perms::owner_all
                                                         : std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
        dialog->SetSliceToolPath(qv::Path(tool));
        const QString status = Reslice(*dialog);
        if (c.withReason) {
            EXPECT_TRUE(status.startsWith(c.status)) << status.toStdString();
            EXPECT_GT(status.size(), QString(c.status).size()) << "a reason follows";
        } else {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_TRUE(Button(*dialog, "Re-slice")->isEnabled());
    }

    // An empty path sends the dialog back to the environment's folder, which holds the three
    // scripts but no qv_ui_slice.
    ShellEnvironment::Install(std::make_unique<ToolFolderEnvironment>(QString::fromStdString(tools)));
    dialog->SetSliceToolPath(qv::Path());
    EXPECT_EQ(Reslice(*dialog), "Slicing tool not found beside the designer: " + QString::fromStdString(tools) +
                                    "/qv_ui_slice");
}

TEST_F(SliceReviewDialogTest, OneRunAtATimeAndClosingStopsIt) {
    const std::string tool = folder.Write("tools/slow", "#!/bin/sh\nexec sleep 30\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    auto dialog = Open();
    dialog->SetSliceToolPath(qv::Path(tool));
    QSignalSpy status(dialog.get(), &SliceReviewDialog::statusMessage);
    QPushButton* reslice = Button(*dialog, "Re-slice");
    reslice->click();
    EXPECT_FALSE(reslice->isEnabled());
    auto* run = dialog->findChild<QProcess*>();
    ASSERT_NE(run, nullptr);
    // processId() is 0 until the process has started. The number is copied before reset() because
    // the QProcess is a child of the dialog and is destroyed with it.
    ASSERT_TRUE(run->waitForStarted());
    const qint64 pid = run->processId();
    dialog.reset();
    EXPECT_TRUE(status.isEmpty());
    // Signal 0 is not delivered; it only asks whether the process exists. An ended process that
    // has not been waited for still counts, so the dialog must have collected it as well.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the tool was stopped";
}

// No run comes first, so the report's path is handed over even though the file has not been
// written yet.
TEST_F(SliceReviewDialogTest, ImportHandsOverTheManifestAndTheReport) {
    auto dialog = Open();
    QSignalSpy import(dialog.get(), &SliceReviewDialog::importRequested);
    Button(*dialog, "Import to Design")->click();
    ASSERT_EQ(import.count(), 1);
    EXPECT_EQ(import.at(0).at(0).toString(), QString::fromStdString(manifest));
    EXPECT_EQ(import.at(0).at(1).toString(), QString::fromStdString(outDir + "/slice-report.json"));
    EXPECT_TRUE(dialog->isVisible());
}

// The controls come from the manifest, so the list is filled even without a picture.
TEST_F(SliceReviewDialogTest, AnUndecodableSheetShowsNoPictureAndIgnoresPresses) {
    qv::test::WriteFile(sheet, "not a picture");
    auto dialog = Open();
    QWidget* canvas = Canvas(*dialog);
    auto* list = dialog->findChild<QListWidget*>("controlList");
    EXPECT_EQ(list->count(), 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(canvas->grab().toImage().pixelColor(5, 5).rgb(), QColor("#18181c").rgb());
}

TEST_F(SliceReviewDialogTest, ASheetAboveTheFullSizeLimitIsShownScaledAndSaysWhy) {
    // One bit a pixel keeps the fixture small; the slicing tool cuts sheets
    // this large, and the review decodes them to at most a screen's worth.
    constexpr int kWidth = 20000;
    // 20000 x 5000 would be exactly 100 megapixels; one more row makes 100,020,000 pixels and
    // crosses the limit.
    constexpr int kHeight = 5001;
    QImage big(kWidth, kHeight, QImage::Format_Mono);
    big.setColorTable({QColor(Qt::black).rgb(), QColor(240, 240, 240).rgb()});
    big.fill(1);
    ASSERT_TRUE(big.save(QString::fromStdString(sheet)));
    big = QImage();
    qv::test::WriteFile(manifest, R"({"source": "sheet.png", "controls": [
        {"name": "left", "type": "knob", "box": [0, 0, 8000, 5001]},
        {"name": "right", "type": "fader", "box": [12000, 0, 8000, 5001]}]})");

    auto dialog = Open();
    auto* note = dialog->findChild<QLabel*>("sheetNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("20000 x 5001")) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains("100 megapixels")) << note->text().toStdString();

    QWidget* canvas = Canvas(*dialog);
    // Drawn assumes a 200 x 100 sheet, so the same fit is worked out for this one. The colour is
    // read at (10000, 2500), in the gap between the boxes, which end at 8000 and begin at 12000.
    // The click at (16000, 2500) is the middle of the right box and shows that presses still map
    // to full sheet coordinates.
    const double s = std::min(canvas->width() / double(kWidth), canvas->height() / double(kHeight));
    const QPointF offset((canvas->width() - kWidth * s) / 2, (canvas->height() - kHeight * s) / 2);
    const auto drawn = [&](double x, double y) { return (offset + QPointF(x, y) * s).toPoint(); };
    const QImage shot = canvas->grab().toImage();
    EXPECT_EQ(shot.pixelColor(drawn(10000, 2500)).rgb(), QColor(240, 240, 240).rgb()) << "sheet";

    auto* list = dialog->findChild<QListWidget*>("controlList");
    EXPECT_EQ(list->currentRow(), 0);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, drawn(16000, 2500));
    EXPECT_EQ(list->currentRow(), 1);
}

// The label exists either way and is merely hidden. Open has shown the dialog, without which
// isVisible() would be false for any sheet.
TEST_F(SliceReviewDialogTest, ASheetWithinTheLimitNeedsNoNote) {
    auto dialog = Open();
    auto* note = dialog->findChild<QLabel*>("sheetNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
}

} // namespace
} // namespace qv::designer
