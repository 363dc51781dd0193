/*
 * Checks the gate in front of an extraction, the display of its refusals and the filing of its
 * results. CheckExtraction tests the connection, the edit model, the row, the match between model
 * and variation, and transparency, then the spacing in time, and last the picture; it returns
 * either a refusal or a filled request. The time of the last start lives in a stamp owned by the
 * caller, one for each kind, and is written once the spacing check passes. An installed clock lets
 * tests move time by hand. PresentRefusal shows a refusal, and FileExtractionResult saves a
 * finished picture through the assets page.
 */
#include "app/ExtractionChecks.h"

#include <atomic>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/VariationImages.h"
#include "app/library/AssetsPage.h"
#include "tests/app/HistoryFixture.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

using namespace std::chrono_literals;
using fixture::EncodedPicture;
using fixture::InstalledClock;
using fixture::SessionRig;

constexpr const char* kFreeEdit = "openai/gpt-image-2/edit";
constexpr const char* kNanoEdit = "google/nano-banana-3/edit";

// Rows: 0 free-size with a 30 x 20 picture, 1 made with the fixed-size model,
// 2 a fixed-size preset, 3 free-size whose picture does not decode.
struct ChecksRig {
    // The order of these calls sets the row numbers the tests use, so a new variation belongs at
    // the end.
    ChecksRig() {
        // The stored 640 x 480 differs from the picture's 30 x 20 on purpose, so a request reveals
        // which of the two it took.
        rig.Add(EncodedPicture(30, 20, "PNG"), "openai/gpt-image-2", 640, 480, 3);
        rig.Add(EncodedPicture(8, 8, "PNG"), "google/nano-banana-3", 1024, 1024, 100);
        // Its model is not the fixed-size one; the zero width and height are what make it count as
        // fixed-size.
        rig.Add(EncodedPicture(8, 8, "PNG"), "openai/gpt-image-2", 0, 0, 104);
        rig.provider.pictures.push_back({'b', 'a', 'd'});
        // The ratio decoder never reads the bytes, so undecodable ones pass.
        (void)rig.session.Generate("p", "openai/gpt-image-2", 700, 500, "", {}, 2);
    }

    ExtractionInputs Inputs(const char* model = kFreeEdit, bool nano = false) const {
        ExtractionInputs inputs;
        inputs.providerConnected = true;
        inputs.modelId = model;
        // Whether the model is fixed-size is passed in separately from its id, so a test must set
        // both to match.
        inputs.modelIsFixedSize = nano;
        inputs.qualityId = "high";
        // Unlike the picture and stored sizes in the rig, so a request that wrongly took the
        // selected size would stand out.
        inputs.selectedWidth = 1344.7f;
        inputs.selectedHeight = 756.2f;
        return inputs;
    }

    SessionRig rig;
    VariationImages images;
};

TEST(ExtractionChecksTest, RefusalsComeInTheirOrderWithTheirTexts) {
    InstalledClock clock;
    ChecksRig checks;
    using Shown = ExtractionRefusal::Shown;
    struct Case {
        const char* name;
        ExtractionKind kind;
        ExtractionInputs inputs;
        int row;
        Shown shown;
        const char* title;
        const char* text;
    };
    // Breaks several rules at once: no connection, no edit model and, in its case below, row -1.
    // Just the first of them may be reported.
    ExtractionInputs offline = checks.Inputs();
    offline.providerConnected = false;
    offline.modelId = "not-an-edit";
    const char* kFixedBackground =
        "This variation was generated with Nano Banana 3, which only produces fixed sizes. To extract a "
        "background "
        "at the exact same size, please select 'nano-banana-3 (edit)' in the Model Picker.";
    const char* kFixedElements =
        "This variation was generated with Nano Banana 3, which only produces fixed sizes. To extract its UI "
        "elements at the exact same size, please select 'nano-banana-3 (edit)' in the Model Picker.";
    const char* kNotFixed =
        "This variation was not generated with Nano Banana 3, so a Nano Banana model cannot "
        "reproduce its exact size. Please select a non-Nano edit model in the Model Picker.";
    const char* kTransparent = "Extract UI Elements needs a model with transparent PNG output. Please select "
                               "'gpt-image-2 (edit)' or 'nano-banana-3 (edit)' in the Model Picker.";
    // Where the order matters, a case breaks a later rule too: the non-edit model comes with row
    // 99. The rig has rows 0 to 3, so 4 is the first index past the end. Bad rows are refused
    // silently, the other refusals with a text.
    const Case kCases[] = {
        {"not connected comes first", ExtractionKind::Background, offline, -1, Shown::Status, "",
         "Fal.ai key not connected - connect on the AI Provider page to extract"},
        {"edit model before the row", ExtractionKind::Elements, checks.Inputs("openai/gpt-image-2"), 99,
         Shown::MessageBox, "Edit Model Required", "Please Choose one of Edit Models in Model Picker"},
        {"negative row", ExtractionKind::Background, checks.Inputs(), -1, Shown::Nothing, "", ""},
        {"row past the end", ExtractionKind::Background, checks.Inputs(), 4, Shown::Nothing, "", ""},
        {"fixed-size model variation", ExtractionKind::Background, checks.Inputs(), 1, Shown::MessageBox,
         "Matching Model Required", kFixedBackground},
        {"fixed-size preset variation", ExtractionKind::Elements, checks.Inputs(), 2, Shown::MessageBox,
         "Matching Model Required", kFixedElements},
        {"free-size variation, fixed-size model", ExtractionKind::Elements, checks.Inputs(kNanoEdit, true), 0,
         Shown::MessageBox, "Matching Model Required", kNotFixed},
        {"elements need transparency", ExtractionKind::Elements, checks.Inputs("fal-ai/flux/edit"), 0,
         Shown::MessageBox, "Transparent Output Required", kTransparent},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh stamp for each case. It must still be zero afterwards, so a refused attempt does
        // not make the user wait before the next one.
        std::chrono::nanoseconds stamp{0};
        const ExtractionCheck check =
            CheckExtraction(c.kind, c.inputs, c.row, checks.rig.session, checks.images, stamp);
        EXPECT_FALSE(check.accepted);
        EXPECT_EQ(check.refusal.shown, c.shown);
        EXPECT_EQ(check.refusal.title, c.title);
        EXPECT_EQ(check.refusal.text, c.text);
        EXPECT_EQ(stamp.count(), 0) << "refused before the spacing check";
    }

    // The same transparent-less model extracts a background.
    std::chrono::nanoseconds stamp{0};
    EXPECT_TRUE(CheckExtraction(ExtractionKind::Background, checks.Inputs("fal-ai/flux/edit"), 0,
                                checks.rig.session, checks.images, stamp)
                    .accepted);
}

TEST(ExtractionChecksTest, EachKindStartsAtMostOnceInEightSeconds) {
    InstalledClock clock;
    ChecksRig checks;
    // A zero stamp means no earlier start and lets the first check through.
    std::chrono::nanoseconds background{0};
    std::chrono::nanoseconds elements{0};
    auto check = [&](ExtractionKind kind, std::chrono::nanoseconds& stamp) {
        return CheckExtraction(kind, checks.Inputs(), 0, checks.rig.session, checks.images, stamp);
    };

    EXPECT_TRUE(check(ExtractionKind::Background, background).accepted);
    // An accepted check records the current time in the caller's stamp.
    EXPECT_EQ(background, clock.now);
    EXPECT_TRUE(check(ExtractionKind::Elements, elements).accepted) << "a separate stamp";

    // One nanosecond short of eight seconds after both starts.
    clock.now += 7'999'999'999ns;
    ExtractionCheck tooSoon = check(ExtractionKind::Background, background);
    EXPECT_FALSE(tooSoon.accepted);
    EXPECT_EQ(tooSoon.refusal.text, "Please wait a few seconds before extracting another background");
    tooSoon = check(ExtractionKind::Elements, elements);
    EXPECT_EQ(tooSoon.refusal.text, "Please wait a few seconds before extracting another set of UI elements");

    // Exactly eight seconds since the start, so the limit itself is accepted. It also shows that
    // the refused check did not move the stamp; otherwise just one nanosecond would have passed.
    clock.now += 1ns;
    EXPECT_TRUE(check(ExtractionKind::Background, background).accepted);
}

TEST(ExtractionChecksTest, AVariationWithoutAPictureStillTakesTheStamp) {
    InstalledClock clock;
    QTemporaryDir dir;
    ChecksRig checks;
    // Written and read back without its picture files: no bytes anywhere.
    const qv::Path history = fixture::PathIn(dir, "h.aigen");
    ASSERT_TRUE(checks.rig.session.Save(history).ok);
    // A second session reads the history back, so it has the rows and their details but not the
    // picture bytes the first one still holds.
    SessionRig read;
    ASSERT_TRUE(read.session.Load(history).ok);

    std::chrono::nanoseconds stamp{0};
    ExtractionCheck check =
        CheckExtraction(ExtractionKind::Background, checks.Inputs(), 0, read.session, checks.images, stamp);
    EXPECT_FALSE(check.accepted);
    EXPECT_EQ(check.refusal.shown, ExtractionRefusal::Shown::Status);
    EXPECT_EQ(check.refusal.text, "That variation has no image to extract from");
    // The stamp is written before the picture is looked up, so this failed attempt counts as a
    // start.
    EXPECT_EQ(stamp, clock.now);

    clock.now += 2s;
    // This session has the picture for row 0, so the refusal can come from nothing but the stamp
    // taken two seconds earlier.
    check = CheckExtraction(ExtractionKind::Background, checks.Inputs(), 0, checks.rig.session, checks.images,
                            stamp);
    EXPECT_EQ(check.refusal.text, "Please wait a few seconds before extracting another background");
}

TEST(ExtractionChecksTest, RequestCarriesTheInstructionThePictureAndItsSize) {
    InstalledClock clock;
    ChecksRig checks;
    std::chrono::nanoseconds stamp{0};
    const ExtractionCheck background = CheckExtraction(ExtractionKind::Background, checks.Inputs(), 0,
                                                       checks.rig.session, checks.images, stamp);
    ASSERT_TRUE(background.accepted);
    // rfind with position 0 can match just at the start, so this tests the opening words and
    // leaves the rest of the instruction free to change.
    EXPECT_EQ(background.request.prompt.rfind("Recreate this exact plugin panel", 0), 0u);
    EXPECT_FALSE(background.request.transparent);
    EXPECT_TRUE(background.request.reservedFlag);
    EXPECT_EQ(background.request.model, kFreeEdit);
    EXPECT_EQ(background.request.quality, "high");
    // The variation's bytes are passed on as they are, not encoded again.
    EXPECT_EQ(background.request.referencePng, checks.rig.session.Variations()[0].png);
    // The decoded picture's size wins over the stored 640 x 480.
    EXPECT_EQ(background.request.width, 30);
    EXPECT_EQ(background.request.height, 20);

    // The clock has not moved, but a new stamp keeps the spacing rule out of this check.
    std::chrono::nanoseconds elementsStamp{0};
    const ExtractionCheck elements = CheckExtraction(ExtractionKind::Elements, checks.Inputs(), 3,
                                                     checks.rig.session, checks.images, elementsStamp);
    ASSERT_TRUE(elements.accepted);
    EXPECT_EQ(elements.request.prompt.rfind("Cut out only the functional UI elements", 0), 0u);
    EXPECT_TRUE(elements.request.transparent);
    // Undecodable: the stored size.
    EXPECT_EQ(elements.request.width, 700);
    EXPECT_EQ(elements.request.height, 500);
}

TEST(ExtractionChecksTest, UndecodablePictureWithoutStoredSizeTakesTheSelectedSize) {
    InstalledClock clock;
    SessionRig rig;
    // Neither the picture nor the stored values can give a size, which leaves the selected size as
    // the last resort after those two.
    rig.Add({'b', 'a', 'd'}, "openai/gpt-image-2", 0, 0, 1);
    VariationImages images;
    ExtractionInputs inputs;
    inputs.providerConnected = true;
    inputs.modelId = kFreeEdit;
    inputs.selectedWidth = 1344.9f;
    inputs.selectedHeight = 756.9f;
    std::chrono::nanoseconds stamp{0};
    const ExtractionCheck check =
        CheckExtraction(ExtractionKind::Background, inputs, 0, rig.session, images, stamp);
    ASSERT_TRUE(check.accepted);
    // The fraction is cut off, not rounded: 1344.9 gives 1344, where rounding would give 1345.
    EXPECT_EQ(check.request.width, 1344);
    EXPECT_EQ(check.request.height, 756);
}

// Searches labels at any depth below the page and needs the whole text to match, so "Synth-bg"
// does not match a label reading "Synth-bg-1.png".
bool ShowsCaption(const QWidget& page, const QString& caption) {
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == caption) return true;
    return false;
}

TEST(ExtractionChecksTest, ResultsReachTheAssetLibraryOnlyWhenSaved) {
    QTemporaryDir dir;
    const qv::Path base = fixture::PathIn(dir);
    AssetsPage page;
    page.SetProjectContext({}, "Synth", base);
    // The gallery shows it through a reload, which decodes on its workers.
    const std::thread::id gui = std::this_thread::get_id();
    // Atomic because the hook runs on the worker threads while the test reads the count on its own
    // thread.
    std::atomic<int> offGui{0};
    page.decodeHook = [&](const qv::Path&) {
        if (std::this_thread::get_id() != gui) ++offGui;
    };
    const auto plate = EncodedPicture(12, 8, "PNG");
    // Returns true once the picture is on disk; the gallery catches up later.
    ASSERT_TRUE(FileExtractionResult(page, ExtractionKind::Background, plate));
    // The file name is built from the project name, the kind and a number, here 1 in an empty
    // folder, and the bytes are stored unchanged.
    EXPECT_EQ(fixture::ReadBytes(base.Child("UI Generation/Ui Backgrounds/Synth-bg-1.png")), plate);
    // Decoding finishes on another thread, so the caption is not there at once. QTRY_VERIFY keeps
    // processing events until it appears or the time runs out.
    QTRY_VERIFY(ShowsCaption(page, "Synth-bg"));
    // One file was saved, so one decode is expected, and it must not have run on the GUI thread.
    EXPECT_EQ(offGui.load(), 1);

    // A file where the elements folder belongs: nothing saved, nothing shown.
    const qv::Path elements = base.Child("UI Generation/Ui Elements");
    // The folder has to go first, since a file cannot take the name of an existing folder. With a
    // plain file in its place, no picture can be created below it.
    ASSERT_TRUE(qv::File::RemoveAll(elements).ok);
    ASSERT_TRUE(qv::File::WriteAllText(elements, "in the way").ok);
    // Connected after the successful save, so the one message counted belongs to the failure.
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    EXPECT_FALSE(FileExtractionResult(page, ExtractionKind::Elements, plate));
    EXPECT_EQ(status.count(), 1);
    page.RefreshElements();
    EXPECT_FALSE(ShowsCaption(page, "Synth-el"));
}

TEST(ExtractionChecksTest, RefusalsAreShownAsTheirKindSays) {
    QStringList statuses;
    auto status = [&](const QString& text) { statuses << text; };
    // The "nothing" kind must not reach the status callback, not even with an empty text; the list
    // below would then have two entries.
    PresentRefusal({ExtractionRefusal::Shown::Nothing, {}, {}}, nullptr, status);
    PresentRefusal({ExtractionRefusal::Shown::Status, {}, "Please wait"}, nullptr, status);
    EXPECT_EQ(statuses, QStringList({"Please wait"}));

    QString title;
    QString text;
    // Starts with a value other than the expected one, so plain text can come just from the box
    // itself.
    Qt::TextFormat format = Qt::AutoText;
    // The message box blocks inside PresentRefusal while it is open. The timer fires in the box's
    // own event loop, which is where its contents can be read and the box closed.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up; the next tick tries again.
        if (box == nullptr) return;
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        // Ends the box's event loop. Without it PresentRefusal would not return and the test would
        // hang.
        box->accept();
    });
    // Has to run before the call below, which does not return until the box is closed.
    poll.start(0);
    PresentRefusal({ExtractionRefusal::Shown::MessageBox, "Edit Model Required", "<b>x</b>"}, nullptr,
                   status);
    poll.stop();
    EXPECT_EQ(title, "Edit Model Required");
    EXPECT_EQ(text, "<b>x</b>");
    // text() returns the raw string in any format, so the comparison above cannot show that the
    // tags are displayed literally; the format has to be checked as well.
    EXPECT_EQ(format, Qt::PlainText);
    // Still the one earlier entry: a refusal shown in a box is not repeated in the status line.
    EXPECT_EQ(statuses.size(), 1);
}

} // namespace
} // namespace qv::designer
