/*
 * Runs the window's generation and extraction jobs and checks what they leave behind: variations,
 * picture files, cards, history and status texts. Requests are sent as signals, and a job runs
 * nested event loops until it ends, so its result can be read on the line after the emit. To act
 * during a job, a test starts a timer beforehand whose callback waits for IsJobRunning() and then
 * plays the user. Time and sleeping come from a fake environment, hosted answers from a fake
 * service and dialog answers from scripted prompts. The history is written on another thread, so
 * the tests wait for its file.
 */
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "ai/GenerationSession.h"
#include "app/MainWindow.h"
#include "app/PictureCache.h"
#include "app/QtConvert.h"
#include "app/VariationImages.h"
#include "project/Project.h"
#include "app/ProjectPrompt.h"
#include "app/library/AssetsPage.h"
#include "app/pages/AppMenuBar.h"
#include "app/pages/PreviewCanvas.h"
#include "app/pages/VariationStrip.h"
#include "core/File.h"
#include "project/DesignerController.h"
#include "tests/app/HistoryFixture.h"
#include "tests/app/PrintQString.h"
#include "tests/app/WindowJobsFixture.h"

namespace qv::designer {
namespace {

using std::chrono::milliseconds;
using test::FakeEnvironment;
using test::FakeHostedService;
using test::Status;

// A project that has no file yet keeps its pictures and its history under the working directory,
// which is where the tests look for them.
qv::Path Work() {
    return qv::File::CurrentWorkingDirectory().value;
}
// The folder name is the project name plus a fixed ending. The rename test shows the same rule
// with a space in the name: "Pad Lab" gives Pad_LabDesigneUi.
qv::Path PictureFolder() {
    return Work().Child("UI Generation").Child("UntitledDesigneUi");
}

// A failed read gives an empty vector, so a missing file looks like an empty one and shows up as a
// failed comparison in the caller.
std::vector<uint8_t> ReadBytes(const qv::Path& path) {
    auto bytes = qv::File::ReadAllBytes(path);
    return bytes.ok ? bytes.value : std::vector<uint8_t>{};
}

// The files of an asset folder, by name.
QStringList FilesIn(const char* folder) {
    return QDir(ToQt(Work().Child("UI Generation").Child(folder))).entryList(QDir::Files, QDir::Name);
}

// Compares the whole caption. A replaced card that still waits for its deferred deletion is found
// as well, so a test for absence has to process the deletions first.
bool AssetsPageShows(MainWindow& window, const QString& text) {
    for (QLabel* label : window.findChild<AssetsPage*>()->findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

// Keeps its defaults when no box opened, so shown tells a silent refusal from one that was
// explained.
struct ShownBox {
    bool shown = false;
    QString title;
    QString text;
};

// Runs action and answers the one message box it may open.
ShownBox AnswerMessageBox(const std::function<void()>& action) {
    ShownBox box;
    QTimer poll;
    // A modal box holds action() in an event loop of its own. The timer keeps firing there, which
    // is the only way to reach the box, so it must be started before action() is called.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Title and text are copied before accept(), which ends the box's loop and lets its
            // owner destroy it.
            box = {true, open->windowTitle(), open->text()};
            open->accept();
        }
    });
    poll.start(5);
    action();
    return box;
}

// Answers the window's questions at once and counts them.
class CountingPrompt : public ProjectPrompt {
public:
    using ProjectPrompt::ProjectPrompt;
    UnsavedAnswer AskUnsavedChanges(const QString&) override {
        ++unsavedQuestions;
        return unsavedAnswer;
    }
    bool AskReplaceDesign(const QString& variation) override {
        replaceQuestions << variation;
        return replace;
    }

    // The defaults are the answers that keep things as they are, Cancel here and no replacement
    // below. A question the test did not expect therefore cannot discard work.
    UnsavedAnswer unsavedAnswer = UnsavedAnswer::Cancel;
    int unsavedQuestions = 0;
    bool replace = false;
    QStringList replaceQuestions;
};

// Takes the tree by value, so the caller's variation stays as it was, and adds one node that the
// variation does not have.
qv::QvuTree WithImportedKnob(qv::QvuTree tree) {
    qv::QvuNode knob;
    knob.kind = qv::QvuNode::Knob;
    knob.w = knob.h = 48;
    knob.text = "Imported Drive";
    tree.root.children.push_back(knob);
    return tree;
}

class MainWindowJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto installed = std::make_unique<FakeEnvironment>();
        // The environment is handed over in the next line; this pointer remains for advancing the
        // clock and reading the sleep counter.
        environment = installed.get();
        ShellEnvironment::Install(std::move(installed));
    }
    // Takes the fake out again, so the next test starts with its own clock. The environment
    // pointer must not be used after this.
    void TearDown() override { ShellEnvironment::Install(nullptr); }

    // The generation is local only while no provider is connected. After test::ConnectTo() the
    // same call goes to the fake service, and several tests below use it that way.
    void GenerateOffline(MainWindow& window, const QString& prompt = "a warm tape delay plugin") {
        test::TypePrompt(window, prompt);
        emit window.findChild<DesignerPage*>()->generateRequested();
    }

    // The window's dialogs, answered and counted by the test.
    static CountingPrompt* CountedPrompts(MainWindow& window) {
        auto owned = std::make_unique<CountingPrompt>(&window);
        // The window owns the prompt after the next line, so the returned pointer is good only
        // while the window lives.
        CountingPrompt* prompt = owned.get();
        window.SetProjectPrompt(std::move(owned));
        return prompt;
    }

    FakeEnvironment* environment = nullptr;
};

TEST_F(MainWindowJobsTest, OfflinePromptBecomesAVariationWithItsPictureHistoryAndCards) {
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    GenerateOffline(window);

    ASSERT_EQ(window.Session().Variations().size(), 1u);
    const qv::ai::Variation& variation = window.Session().Variations()[0];
    // The picture's size and the design's size are separate: the picture is 1072 wide, while the
    // root of the tree is 360 wide.
    EXPECT_EQ(variation.width, 1072);
    EXPECT_EQ(variation.height, 624);
    EXPECT_EQ(variation.ratioPreset, 1);
    EXPECT_EQ(variation.tree.root.w, 360.0f);
    const std::vector<uint8_t> picture = ReadBytes(PictureFolder().Child("Untitled-1.png"));
    EXPECT_FALSE(picture.empty());
    // The copy in memory must match the file byte for byte, since the window can serve the picture
    // from either.
    EXPECT_EQ(window.VariationImage(1), picture);
    // The picture is already on disk when the emit returns, but the history is still being written
    // on another thread, so the test waits for it.
    QTRY_VERIFY(qv::File::Exists(Work().Child("Untitled.aigen")));

    EXPECT_EQ(Status(window), "Variation #1 generated");
    EXPECT_FALSE(page->Canvas()->IsLoading());
    EXPECT_TRUE(page->Canvas()->IsShowingImage());
    // A success empties the prompt field. After a failure the text stays, which the refusal test
    // checks.
    EXPECT_TRUE(page->PromptText().isEmpty());
    EXPECT_TRUE(page->Attachment().empty());
    EXPECT_EQ(window.findChild<VariationStrip*>()->ContentLayout()->count(), 1);
    EXPECT_TRUE(AssetsPageShows(window, "Untitled-1  (1072 x 624)"));

    // A second one comes first in the strip and keeps its own file.
    GenerateOffline(window, "a dark reverb plugin");
    ASSERT_EQ(window.Session().Variations().size(), 2u);
    EXPECT_TRUE(qv::File::Exists(PictureFolder().Child("Untitled-2.png")));
    auto* strip = window.findChild<VariationStrip*>()->ContentLayout();
    ASSERT_EQ(strip->count(), 2);
    // variationRow counts from 0 in the order of creation. The first item of the strip carrying
    // row 1 is therefore variation #2, the newest.
    EXPECT_EQ(strip->itemAt(0)->widget()->findChildren<QLabel*>().at(0)->property("variationRow").toInt(), 1);
    EXPECT_TRUE(AssetsPageShows(window, "Untitled-2  (1072 x 624)"));
}

TEST_F(MainWindowJobsTest, AGenerationDecodesOnlyItsOwnPictureAndKeepsTheOtherSlots) {
    MainWindow window;
    auto* strip = window.findChild<VariationStrip*>()->ContentLayout();
    PictureCache& pictures = PictureCache::Shared();
    // The cache is shared by the whole process. Pictures left from another test could save a
    // decode and make the counts too low.
    pictures.Clear();
    // Holds one count per click. If each click decoded the earlier pictures again, the later
    // entries would grow with the number of variations.
    std::vector<uint64_t> decodesPerClick;
    // The gallery card of the first variation, by its caption.
    const auto firstCard = [&]() -> QWidget* {
        QWidget* found = nullptr;
        for (QLabel* label : window.findChild<AssetsPage*>()->findChildren<QLabel*>()) {
            // Other captions are skipped, and a second card with this caption fails the
            // expectation. Null means that the card is missing.
            if (label->text() != "Untitled-1  (1072 x 624)") continue;
            EXPECT_EQ(found, nullptr) << "one card a variation";
            found = label->parentWidget();
        }
        return found;
    };
    QWidget* firstGalleryCard = nullptr;
    for (int i = 0; i < 6; ++i) {
        // Before the first variation the strip holds empty placeholders.
        QWidget* oldest = i > 0 ? strip->itemAt(strip->count() - 1)->widget() : nullptr;
        // The counter only runs upwards, so the cost of one click is the difference between its
        // values before and after.
        const uint64_t before = pictures.Count().decodes;
        GenerateOffline(window, QString("a plugin with %1 knobs").arg(i + 2));
        decodesPerClick.push_back(pictures.Count().decodes - before);
        ASSERT_EQ(strip->count(), i + 1);
        if (oldest) {
            // Comparing the pointers shows that the oldest slot is still the same widget and was
            // not rebuilt with equal contents. The gallery card is held to the same rule.
            EXPECT_EQ(strip->itemAt(strip->count() - 1)->widget(), oldest) << "click " << i;
            EXPECT_EQ(firstCard(), firstGalleryCard) << "click " << i;
        }
        firstGalleryCard = firstCard();
        ASSERT_NE(firstGalleryCard, nullptr);
    }
    // The new picture is decoded for its facts, each of its two thumbnails
    // and the preview's copy, however many variations came before it.
    for (uint64_t decodes : decodesPerClick) EXPECT_LE(decodes, 4u);
}

TEST_F(MainWindowJobsTest, GenerationRefusalsAndFailuresEndTheLoadingState) {
    FakeHostedService service(test::PngOf(40, 30, Qt::blue));
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();

    test::TypePrompt(window, "");
    emit page->generateRequested();
    EXPECT_EQ(Status(window), "Enter a prompt first");

    test::ChooseModel(window, "openai/gpt-image-2/edit");
    // The session is still empty, so the edit model has no picture to work from and the request is
    // refused before any job starts.
    GenerateOffline(window);
    EXPECT_EQ(Status(window), "Generate an image first before using the edit model");
    EXPECT_FALSE(page->Canvas()->IsLoading());
    EXPECT_TRUE(window.Session().Variations().empty());

    test::ConnectTo(window, service);
    // Switches back from the edit model; otherwise the request would be refused as before and
    // never reach the service's error.
    test::ChooseModel(window, "openai/gpt-image-2");
    service.submitStatus = 500;
    GenerateOffline(window);
    EXPECT_EQ(Status(window), "Generation failed: Fal.ai HTTP 500: {\"detail\":\"refused\"}");
    // The status bar is overwritten by the next message, so the failure has to stand in the chat
    // as well.
    EXPECT_TRUE(window.findChild<QTextEdit*>("chatLine")
                    ->toPlainText()
                    .contains("? Generation failed: Fal.ai HTTP 500: {\"detail\":\"refused\"}"));
    EXPECT_FALSE(page->Canvas()->IsLoading());
    // The prompt stays in the field after a failure, so the user can send it again without typing
    // it anew.
    EXPECT_EQ(page->PromptText(), "a warm tape delay plugin");
    EXPECT_TRUE(window.Session().Variations().empty());
}

TEST_F(MainWindowJobsTest, HostedGenerationAndBothExtractionsFillTheAssetLibrary) {
    const QByteArray hosted = test::PngOf(48, 32, Qt::green);
    FakeHostedService service(hosted);
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    test::ConnectTo(window, service);
    GenerateOffline(window);
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    // The service's bytes are stored as they came. A picture that was decoded and encoded again
    // could look the same and still fail here.
    EXPECT_EQ(ReadBytes(PictureFolder().Child("Untitled-1.png")), ToBytes(hosted));
    ASSERT_EQ(service.Submits().size(), 1u);
    EXPECT_EQ(service.Submits()[0].target, "/openai/gpt-image-2");

    // Generation ran with the plain model, but an extraction changes an existing picture and needs
    // an edit model.
    test::ChooseModel(window, "openai/gpt-image-2/edit");
    emit page->extractBackgroundRequested(0);
    EXPECT_EQ(Status(window), "Background added to Assets > UI Backgrounds");
    // An assertion, because the next check takes the first element of this list.
    ASSERT_EQ(FilesIn("Ui Backgrounds").size(), 1);
    EXPECT_EQ(
        ReadBytes(
            Work().Child("UI Generation").Child("Ui Backgrounds").Child(ToQv(FilesIn("Ui Backgrounds")[0]))),
        ToBytes(hosted));
    EXPECT_TRUE(page->Canvas()->IsShowingImage());
    EXPECT_FALSE(page->Canvas()->IsLoading());

    // The other kind has its own spacing, so it may start at once.
    emit page->extractElementsRequested(0);
    EXPECT_EQ(Status(window), "UI Elements added to Assets > UI Elements");
    ASSERT_EQ(FilesIn("Ui Elements").size(), 1);

    const auto submits = service.Submits();
    // Entry 0 is the generation, entry 1 the background and entry 2 the element sheet, in the
    // order they were requested.
    ASSERT_EQ(submits.size(), 3u);
    EXPECT_EQ(submits[1].target, "/openai/gpt-image-2/edit");
    EXPECT_TRUE(
        submits[1].body.contains("Recreate this exact plugin panel as a clean, empty background plate."));
    // The source picture travels inside the request as a data URL, so the service needs no access
    // to the local file.
    EXPECT_TRUE(submits[1].body.contains("\"image_urls\":[\"data:image/png;base64,"));
    // Only the element sheet asks for transparency. The background plate has to fill its whole
    // area, so its request must not carry the option.
    EXPECT_FALSE(submits[1].body.contains("\"background\":\"transparent\""));
    EXPECT_TRUE(submits[2].body.contains("Cut out only the functional UI elements"));
    EXPECT_TRUE(submits[2].body.contains("\"background\":\"transparent\""));
    // The history and the variation strip are the extraction's to leave alone.
    EXPECT_EQ(window.Session().Variations().size(), 1u);
}

TEST_F(MainWindowJobsTest, ExtractionChecksRefuseInTheirOrder) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    // Made before the service is connected, so this variation did not come from a Nano Banana
    // model. One of the cases below depends on that.
    GenerateOffline(window);
    ASSERT_EQ(window.Session().Variations().size(), 1u);

    // Not connected comes before the model.
    test::ChooseModel(window, "openai/gpt-image-2");
    // The chosen model would be refused too, since it is not an edit model. The status names the
    // missing connection, which shows that this is checked first.
    emit page->extractBackgroundRequested(0);
    EXPECT_EQ(Status(window), "Fal.ai key not connected - connect on the AI Provider page to extract");

    test::ConnectTo(window, service);
    struct Case {
        const char* model;
        bool elements;
        int row;
        const char* title; // null: no box
        const char* text;
    };
    // There is one variation, so row 0 is the only valid one. Row 5 with a plain model still opens
    // the model box, which puts the model check before the row check. With a suitable model, rows
    // -1 and 1 are ignored without a box.
    const Case kCases[] = {
        {"openai/gpt-image-2", false, 5, "Edit Model Required",
         "Please Choose one of Edit Models in Model Picker"},
        {"openai/gpt-image-2/edit", false, -1, nullptr, nullptr},
        {"openai/gpt-image-2/edit", true, 1, nullptr, nullptr},
        {"google/nano-banana-3/edit", false, 0, "Matching Model Required",
         "This variation was not generated with Nano Banana 3, so a Nano Banana model cannot reproduce its "
         "exact "
         "size. Please select a non-Nano edit model in the Model Picker."},
        {"blackforestlabs/flux-3.1/edit-image", true, 0, "Transparent Output Required",
         "Extract UI Elements needs a model with transparent PNG output. Please select 'gpt-image-2 (edit)' "
         "or "
         "'nano-banana-3 (edit)' in the Model Picker."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.model);
        test::ChooseModel(window, c.model);
        // A known text is set first, so finding it unchanged shows that the refusal wrote nothing
        // to the status bar.
        window.SetStatus("Ready");
        // The boxes are modal, so the request has to run inside the helper. Called directly, it
        // would wait for an answer that never comes.
        const ShownBox box = AnswerMessageBox([&] {
            if (c.elements)
                emit page->extractElementsRequested(c.row);
            else
                emit page->extractBackgroundRequested(c.row);
        });
        EXPECT_EQ(box.shown, c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(box.title, c.title);
            EXPECT_EQ(box.text, c.text);
        }
        EXPECT_EQ(Status(window), "Ready");
    }
    EXPECT_EQ(service.Submits().size(), 0u);

    // A background with the same model as the refused element sheet proceeds.
    emit page->extractBackgroundRequested(0);
    // The clock was not moved forward, so this also shows that the refused background requests
    // above did not start the waiting period.
    EXPECT_EQ(Status(window), "Background added to Assets > UI Backgrounds");
    EXPECT_EQ(service.Submits().size(), 1u);
}

TEST_F(MainWindowJobsTest, EachKindStartsAtMostOnceInEightSeconds) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    GenerateOffline(window);
    GenerateOffline(window, "a bright chorus plugin");
    // The second variation's picture is gone from disk and memory after a reload.
    ASSERT_TRUE(qv::File::Remove(PictureFolder().Child("Untitled-2.png")).ok);
    test::ConnectTo(window, service);
    ASSERT_EQ(window.Session().Variations().size(), 2u);
    test::ChooseModel(window, "openai/gpt-image-2/edit");

    emit page->extractBackgroundRequested(0);
    EXPECT_EQ(Status(window), "Background added to Assets > UI Backgrounds");
    // At 7.9 seconds the request is refused, and 100 ms later, at exactly 8.0, it is accepted. The
    // refused attempt therefore does not start the period again, and the limit itself already
    // counts as enough.
    environment->Advance(milliseconds(7900));
    emit page->extractBackgroundRequested(0);
    EXPECT_EQ(Status(window), "Please wait a few seconds before extracting another background");
    environment->Advance(milliseconds(100));
    emit page->extractBackgroundRequested(0);
    EXPECT_EQ(Status(window), "Background added to Assets > UI Backgrounds");
    // Two files mean that the second extraction got a name of its own and did not overwrite the
    // first.
    EXPECT_EQ(FilesIn("Ui Backgrounds").size(), 2);

    // Refused for want of a picture, yet the period starts anew.
    emit page->extractElementsRequested(1);
    EXPECT_EQ(Status(window), "That variation has no image to extract from");
    // Row 0 has a picture and no time has passed, so nothing but the waiting period can refuse
    // this one.
    emit page->extractElementsRequested(0);
    EXPECT_EQ(Status(window), "Please wait a few seconds before extracting another set of UI elements");
    environment->Advance(std::chrono::seconds(8));
    emit page->extractElementsRequested(0);
    EXPECT_EQ(Status(window), "UI Elements added to Assets > UI Elements");
    // Two backgrounds and one element sheet were sent. The three refused requests never reached
    // the service.
    EXPECT_EQ(service.Submits().size(), 3u);
}

TEST_F(MainWindowJobsTest, RequestsWhileAJobRunsAreHeldOff) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    GenerateOffline(window);
    test::ConnectTo(window, service);
    ASSERT_EQ(window.Session().Variations().size(), 1u);

    // While the hosted job waits for its picture, the user asks for more.
    std::vector<QString> refusals;
    QTimer meddler;
    bool asked = false;
    // With an interval of 0 the timer fires on each turn of the event loop, the job's nested loops
    // included. That is how this code gets to run in the middle of the emit further down.
    QObject::connect(&meddler, &QTimer::timeout, [&] {
        if (asked || !window.IsJobRunning()) return;
        // Set before the signals are sent, so that a nested event loop in one of the handlers
        // cannot start the whole sequence again.
        asked = true;
        EXPECT_TRUE(page->Canvas()->IsLoading());
        EXPECT_EQ(Status(window), "Generating...");
        emit page->generateRequested();
        refusals.push_back(Status(window));
        emit window.findChild<ProviderPage*>()->connectRequested();
        refusals.push_back(Status(window));
        emit page->variationSelected(0);
        refusals.push_back(Status(window));
        emit page->extractBackgroundRequested(0);
        refusals.push_back(Status(window));
        // Saving the history waits for the job.
        EXPECT_TRUE(window.SaveSession());
        // The true result only says that the save was taken on. The file removed before the job is
        // still absent, and it appears once the job has ended.
        EXPECT_FALSE(qv::File::Exists(Work().Child("Untitled.aigen")));
    });
    meddler.start(0);
    // The first generation wrote this file. With it gone, its absence during the job and its
    // return afterwards both mean something.
    ASSERT_TRUE(qv::File::Remove(Work().Child("Untitled.aigen")).ok);
    // Keeps the hosted job waiting for many polls, so the timer gets its turn while the job is
    // still running.
    service.pendingPolls = 50;
    test::TypePrompt(window, "a glassy shimmer reverb plugin");
    emit page->generateRequested();
    meddler.stop();

    ASSERT_TRUE(asked);
    EXPECT_EQ(refusals, (std::vector<QString>{"Cannot generate while a job is running",
                                              "Cannot connect a provider while a job is running",
                                              "Cannot select a variation while a job is running",
                                              "Cannot extract while a job is running"}));
    EXPECT_EQ(Status(window), "Variation #2 generated");
    QTRY_VERIFY(qv::File::Exists(Work().Child("Untitled.aigen")));
    // One submit and two variations show that the generate request sent during the job was
    // dropped, not queued for later.
    EXPECT_EQ(service.Submits().size(), 1u);
    EXPECT_EQ(window.Session().Variations().size(), 2u);
    // The refused selection left no trace either: nothing is selected after the job.
    EXPECT_EQ(window.Session().Selected(), nullptr);
    EXPECT_FALSE(window.IsJobRunning());
    // The job paused between its polls through the environment, so the 50 polls cost no real
    // waiting time.
    EXPECT_GT(environment->sleeps.load(), 0);
}

// Answers every lifecycle dialog so that an unguarded command would go
// through, and counts the dialogs it was asked to show.
class AnsweringPrompt : public ProjectPrompt {
public:
    AnsweringPrompt(QWidget* window, QString file) : ProjectPrompt(window), file(std::move(file)) {}

    UnsavedAnswer AskUnsavedChanges(const QString&) override {
        ++asked;
        // Discard lets the command go on, where Cancel would stop it and hide a missing check.
        return UnsavedAnswer::Discard;
    }
    std::optional<NewProjectAnswer> AskNewProject(const QString&, const std::optional<NewProjectAnswer>&) override {
        ++asked;
        // A complete answer, so that a new project really would replace the open one.
        return NewProjectAnswer{"Other", ToQt(Work().Child("Other"))};
    }
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override {
        ++asked;
        return file;
    }
    bool AskYesNo(const QString&, const QString&) override {
        ++asked;
        return true;
    }
    void Warn(const QString&, const QString&, const QString&) override { ++asked; }

    // The project file that the open dialog hands back; it has to exist for an open to succeed.
    QString file;
    int asked = 0;
};

TEST_F(MainWindowJobsTest, ProjectCommandsWhileAJobRunsAreRefused) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    // Writes a second, valid project. If an open got past the check, it would succeed and change
    // the name checked at the end, and not fail for some other reason.
    DesignerController other;
    other.NewProject("Elsewhere");
    const qv::Path otherFile = Work().Child("Elsewhere.qvproj");
    ASSERT_TRUE(other.SaveProject(otherFile).ok);

    MainWindow window;
    auto owned = std::make_unique<AnsweringPrompt>(&window, ToQt(otherFile));
    AnsweringPrompt* prompt = owned.get();
    window.SetProjectPrompt(std::move(owned));
    auto* menu = window.findChild<AppMenuBar*>();
    ASSERT_NE(menu, nullptr);
    test::ConnectTo(window, service);

    struct Request {
        const char* name;
        std::function<void()> send;
        const char* refusal;
    };
    const Request kRequests[] = {
        {"new", [&] { emit menu->newProjectRequested(); }, "Cannot create a project while a job is running"},
        {"open", [&] { emit menu->openProjectRequested(); }, "Cannot open a project while a job is running"},
        {"open recent", [&] { emit menu->recentProjectSelected(ToQt(otherFile)); },
         "Cannot open a project while a job is running"},
        {"newest recent", [&] { window.OnOpenRecent(); }, "Cannot open a project while a job is running"},
        {"close", [&] { emit menu->closeProjectRequested(); },
         "Cannot close the project while a job is running"},
    };
    // OnOpenRecent() takes the newest entry of the list, so there must be one for the refusal to
    // matter.
    menu->AddRecentProject(otherFile);
    std::vector<QString> refusals;
    QTimer meddler;
    QObject::connect(&meddler, &QTimer::timeout, [&] {
        // The list of refusals also serves as the marker that the commands were sent: it is filled
        // from the first command on, so later timer calls return here.
        if (!refusals.empty() || !window.IsJobRunning()) return;
        for (const Request& request : kRequests) {
            request.send();
            refusals.push_back(Status(window));
        }
    });
    meddler.start(0);
    service.pendingPolls = 20;
    GenerateOffline(window);
    meddler.stop();

    // Fails when the timer never met a running job. It also keeps the loop below within the bounds
    // of kRequests.
    ASSERT_EQ(refusals.size(), std::size(kRequests));
    for (size_t i = 0; i < refusals.size(); ++i) {
        SCOPED_TRACE(kRequests[i].name);
        EXPECT_EQ(refusals[i], kRequests[i].refusal);
    }
    // The refusal comes before any dialog, so the user is not asked about something that will not
    // happen.
    EXPECT_EQ(prompt->asked, 0);
    // The job's variation went into the session it started with, which is
    // still the window's.
    EXPECT_EQ(Status(window), "Variation #1 generated");
    EXPECT_EQ(window.Controller().Project().description.name, "Untitled");
    EXPECT_EQ(window.ProjectPath(), qv::Path());
    EXPECT_EQ(window.Session().Variations().size(), 1u);
}

TEST_F(MainWindowJobsTest, AFailedExtractionSaysWhichKindFailedAndWhy) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    test::ConnectTo(window, service);
    GenerateOffline(window);
    ASSERT_EQ(window.Session().Variations().size(), 1u);

    test::ChooseModel(window, "openai/gpt-image-2/edit");
    // Set after the first generation, which has to succeed so that there is a picture to extract
    // from.
    service.submitStatus = 500;
    struct Case {
        const char* kind;
        std::function<void()> request;
        const char* status;
        const char* folder;
    };
    const Case kCases[] = {
        {"background", [&] { emit page->extractBackgroundRequested(0); },
         "Background extraction failed: Fal.ai HTTP 500: {\"detail\":\"refused\"}", "Ui Backgrounds"},
        {"elements", [&] { emit page->extractElementsRequested(0); },
         "UI elements extraction failed: Fal.ai HTTP 500: {\"detail\":\"refused\"}", "Ui Elements"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        c.request();
        EXPECT_EQ(Status(window), c.status);
        EXPECT_FALSE(page->Canvas()->IsLoading());
        // A failed request must not leave an empty or partial file that the library would list.
        EXPECT_TRUE(FilesIn(c.folder).isEmpty());
    }
    // The generation and both failed extractions were sent. The second one needs no wait, because
    // the two kinds keep separate periods.
    EXPECT_EQ(service.Submits().size(), 3u);
    EXPECT_EQ(window.Session().Variations().size(), 1u);
}

TEST_F(MainWindowJobsTest, SetupEditsMadeWhileAJobRunsAreAppliedWhenItEnds) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    MainWindow window;
    test::ConnectTo(window, service);
    auto* name = window.findChild<QLineEdit*>("nameEdit");
    ASSERT_NE(name, nullptr);

    QString whileRunning;
    QTimer meddler;
    QObject::connect(&meddler, &QTimer::timeout, [&] {
        // The status text noted below doubles as the marker that the edit was made, so it happens
        // once and only during the job.
        if (!whileRunning.isEmpty() || !window.IsJobRunning()) return;
        name->setText("Pad Lab");
        whileRunning = Status(window);
        // The field already shows the new name, but the project must keep the old one until the
        // job that reads it has ended.
        EXPECT_EQ(window.Controller().Project().description.name, "Untitled");
    });
    meddler.start(0);
    service.pendingPolls = 20;
    GenerateOffline(window);
    meddler.stop();

    EXPECT_EQ(whileRunning, "Plugin Setup changes are applied when the running job ends");
    EXPECT_EQ(window.Controller().Project().description.name, "Pad Lab");
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    EXPECT_FALSE(window.IsJobRunning());
}

TEST_F(MainWindowJobsTest, DiscardDropsTheSetupEditsThatWaitForAJob) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    MainWindow window;
    CountingPrompt* prompt = CountedPrompts(window);
    test::ConnectTo(window, service);
    const qv::Path file = Work().Child("Pad Lab.qvproj");
    window.SaveProjectTo(file, true);
    // Saving has left the project clean, so the question on closing can only come from the edits
    // that wait for the job.
    ASSERT_FALSE(window.Dirty());
    const qv::String vendor = window.Controller().Project().description.vendor;
    auto* vendorEdit = window.findChild<QLineEdit*>("vendorNameEdit");
    auto* nameEdit = window.findChild<QLineEdit*>("nameEdit");

    bool closed = false;
    QTimer meddler;
    QObject::connect(&meddler, &QTimer::timeout, [&] {
        // The counter goes up inside close(), so a timer call from a nested loop, or after the
        // question, returns here.
        if (prompt->unsavedQuestions > 0 || !window.IsJobRunning()) return;
        vendorEdit->setText("Dropped Audio");
        nameEdit->setText("Dropped Name");
        // setText() does not send editingFinished, which a user leaving the field would cause, so
        // it is sent by hand.
        emit nameEdit->editingFinished();
        prompt->unsavedAnswer = ProjectPrompt::UnsavedAnswer::Discard;
        // The window closes while its job is still on the stack. The generation returns to this
        // test only afterwards, so the waiting edits get their chance to be applied after the
        // discard.
        closed = window.close();
    });
    meddler.start(0);
    service.pendingPolls = 20;
    GenerateOffline(window);
    meddler.stop();

    // Shows that the timer met the running job and that the user was asked exactly once.
    ASSERT_EQ(prompt->unsavedQuestions, 1);
    EXPECT_TRUE(closed);
    ASSERT_FALSE(window.IsJobRunning());
    // The job's end wrote none of them.
    auto saved = qv::Project::Load(file);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.value.description.vendor, vendor);
    EXPECT_EQ(saved.value.description.name, "Pad Lab");
    EXPECT_EQ(window.Controller().Project().description.vendor, vendor);
    // "Dropped Name" would give this folder name, so the folder's absence shows that the rename
    // was not carried out on disk.
    EXPECT_FALSE(qv::File::Exists(Work().Child("UI Generation").Child("Dropped_NameDesigneUi")));
}

TEST_F(MainWindowJobsTest, AVariationReplacesWorkOnlyTheDesignHoldsWhenTheUserSaysSo) {
    MainWindow window;
    CountingPrompt* prompt = CountedPrompts(window);
    auto* page = window.findChild<DesignerPage*>();
    const qv::Path file = Work().Child("Pad Lab.qvproj");
    window.SaveProjectTo(file, true);
    GenerateOffline(window);
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    const qv::QvuTree variation = window.Session().Variations()[0].tree;
    ASSERT_FALSE(variation.root.children.empty());
    // A generation adds to the session and leaves the design alone, so the saved project is still
    // unchanged.
    ASSERT_FALSE(window.Dirty());

    // An empty design holds nothing to lose; the new one is a change.
    emit page->variationSelected(0);
    EXPECT_TRUE(prompt->replaceQuestions.isEmpty());
    // The trees are compared through their JSON text, which takes in the nodes' fields as well as
    // their number.
    EXPECT_EQ(window.Controller().Qvu().root.ToJson().Dump(false), variation.root.ToJson().Dump(false));
    EXPECT_TRUE(window.Dirty());
    EXPECT_EQ(window.windowTitle(), "* Pad Lab - Quorvel");
    window.OnSaveProject();
    ASSERT_FALSE(window.Dirty());
    // The design is that variation's: nothing is asked, nothing changes.
    emit page->variationSelected(0);
    EXPECT_TRUE(prompt->replaceQuestions.isEmpty());
    EXPECT_FALSE(window.Dirty());

    // An import saved into the project lives only in the design.
    window.Controller().SetQvu(WithImportedKnob(variation));
    window.OnSaveProject();
    // The project counts as saved here, and still the next selection asks. The question depends on
    // whether the design matches a variation, not on unsaved changes.
    ASSERT_FALSE(window.Dirty());
    const std::string imported = window.Controller().Qvu().root.ToJson().Dump(false);
    prompt->replace = false;
    emit page->variationSelected(0);
    EXPECT_EQ(prompt->replaceQuestions, QStringList({"Variation #1"}));
    // A declined question leaves the design exactly as it was, down to the last field.
    EXPECT_EQ(window.Controller().Qvu().root.ToJson().Dump(false), imported);
    EXPECT_FALSE(window.Dirty());

    prompt->replace = true;
    emit page->variationSelected(0);
    EXPECT_EQ(prompt->replaceQuestions.size(), 2);
    EXPECT_EQ(window.Controller().Qvu().root.ToJson().Dump(false), variation.root.ToJson().Dump(false));
    EXPECT_TRUE(window.Dirty());
    // Closing now asks, as for any change.
    EXPECT_FALSE(window.close());
    // The prompt's answer is still the default Cancel, which is why close() returned false and the
    // window stayed open.
    EXPECT_EQ(prompt->unsavedQuestions, 1);
    // A second controller reads the file from disk: the replacement took place in memory only, and
    // the saved import is still there.
    DesignerController saved;
    ASSERT_TRUE(saved.LoadProject(file).ok);
    EXPECT_EQ(saved.Qvu().root.ToJson().Dump(false), imported);
}

// An edit that keeps every node, a moved knob or a changed label, is work
// the design alone holds too.
TEST_F(MainWindowJobsTest, AnEditThatKeepsEveryNodeIsAskedAboutBeforeASelectionReplacesIt) {
    MainWindow window;
    CountingPrompt* prompt = CountedPrompts(window);
    auto* page = window.findChild<DesignerPage*>();
    GenerateOffline(window);
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    // Brings the design in line with the variation, so each edit below is the only difference
    // between them.
    emit page->variationSelected(0);
    const qv::QvuTree variation = window.Session().Variations()[0].tree;
    ASSERT_FALSE(variation.root.children.empty());

    for (int edit = 0; edit < 2; ++edit) {
        SCOPED_TRACE(edit);
        // Starts from the variation each time, so the second pass has the changed label without
        // the moved node.
        qv::QvuTree edited = variation;
        // Either change leaves the number of nodes as it was, so a check that only counted them
        // would miss both.
        if (edit == 0) edited.root.children.back().x += 1;
        else edited.root.children.back().text += "!";
        window.Controller().SetQvu(edited);
        prompt->replace = false;
        emit page->variationSelected(0);
        // The count goes up by one per pass, to 1 and then to 2. Since the answer is no, the
        // edited design has to survive as well.
        EXPECT_EQ(prompt->replaceQuestions.size(), edit + 1);
        EXPECT_EQ(window.Controller().Qvu().root.ToJson().Dump(false), edited.root.ToJson().Dump(false));
    }
}

TEST_F(MainWindowJobsTest, ARenameCarriesTheGeneratedInterfacesAndTheirCards) {
    MainWindow window;
    GenerateOffline(window);
    ASSERT_TRUE(AssetsPageShows(window, "Untitled-1  (1072 x 624)"));
    auto* name = window.findChild<QLineEdit*>("nameEdit");
    name->setText("Pad Lab");
    // Typing alone does not rename the files; the rename follows when the field is finished, which
    // has to be signalled by hand here.
    emit name->editingFinished();
    // The old cards go with the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(AssetsPageShows(window, "Pad Lab-1  (1072 x 624)"));
    EXPECT_FALSE(AssetsPageShows(window, "Untitled-1  (1072 x 624)"));
    // File and folder names take an underscore for the space, while the card keeps the name as
    // typed.
    EXPECT_TRUE(qv::File::Exists(Work().Child("UI Generation").Child("Pad_LabDesigneUi").Child("Pad_Lab-1.png")));
}

TEST_F(MainWindowJobsTest, WritesThatFailAreReportedAndNothingIsAnnounced) {
    FakeHostedService service(test::PngOf(48, 32, Qt::green));
    // A folder at the exact path of the coming picture makes the write fail, with no need to
    // change permissions.
    ASSERT_TRUE(qv::File::CreateDirectories(PictureFolder().Child("Untitled-1.png")).ok);
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    test::ConnectTo(window, service);
    GenerateOffline(window);
    // The failure stands in place of "Variation #1 generated". The variation itself is kept, and
    // so is its history.
    EXPECT_EQ(Status(window), "Could not save variation image Untitled-1.png");
    QTRY_VERIFY(qv::File::Exists(Work().Child("Untitled.aigen")));
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    // The picture is still in memory, so the strip still shows it.
    EXPECT_EQ(window.findChild<VariationStrip*>()->ContentLayout()->count(), 1);

    // A file where the backgrounds folder goes.
    ASSERT_TRUE(qv::File::RemoveAll(Work().Child("UI Generation").Child("Ui Backgrounds")).ok);
    // With a plain file under this name the folder cannot be created. Whatever stood there had to
    // be removed first.
    ASSERT_TRUE(qv::File::WriteAllText(Work().Child("UI Generation").Child("Ui Backgrounds"), "x").ok);
    test::ChooseModel(window, "openai/gpt-image-2/edit");
    emit page->extractBackgroundRequested(0);
    EXPECT_TRUE(Status(window).startsWith("Could not save the background: ")) << Status(window).toStdString();
    EXPECT_FALSE(page->Canvas()->IsLoading());
    // The generation and the extraction were both sent, so only the saving failed, after the
    // service had answered.
    EXPECT_EQ(service.Submits().size(), 2u);
}

// The open's own text would cover the failure.
TEST_F(MainWindowJobsTest, OpeningAProjectWhoseHistoryCannotBeReadSaysSo) {
    DesignerController source;
    source.NewProject("Pad");
    const qv::Path folder = Work().Child("Pad");
    const qv::Path file = folder.Child("Pad.qvproj");
    ASSERT_TRUE(qv::File::CreateDirectories(folder).ok);
    ASSERT_TRUE(source.SaveProject(file).ok);
    // HistoryPath() works out the name from the project, so the damaged text lies where the window
    // looks for it on opening.
    ASSERT_TRUE(qv::File::WriteAllText(VariationImages::HistoryPath(file, "Pad", Work()), "{ damaged").ok);

    MainWindow window;
    window.LoadProjectPath(file);
    // The damaged history does not stop the project itself from opening; only the list of
    // variations stays empty.
    EXPECT_EQ(window.ProjectPath(), file);
    EXPECT_TRUE(Status(window).startsWith("Could not load variation history")) << Status(window).toStdString();
    EXPECT_TRUE(window.Session().Variations().empty());
}

TEST_F(MainWindowJobsTest, AHistoryThatCannotBeReadIsKeptAsideBeforeTheNextSave) {
    const qv::Path history = Work().Child("Untitled.aigen");
    // Written before the window is built, because the window reads the history of the untitled
    // project when it starts.
    ASSERT_TRUE(qv::File::WriteAllText(history, "{ damaged").ok);
    MainWindow window;
    EXPECT_TRUE(window.Session().Variations().empty());
    GenerateOffline(window);
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    // The copy is made as part of the next save, on the writing thread, so the test has to wait
    // for it.
    QTRY_VERIFY(qv::File::Exists(qv::Path(history.Text() + ".bak")));
    auto kept = qv::File::ReadAllText(qv::Path(history.Text() + ".bak"));
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.value, "{ damaged");
    EXPECT_NE(qv::File::ReadAllText(history).value, "{ damaged");
}

// The history is written off the GUI thread; closing the window waits for
// the write under way and for the newest save waiting behind it.
TEST_F(MainWindowJobsTest, ClosingWaitsForTheHistoryStillBeingWritten) {
    const qv::Path history = Work().Child("Untitled.aigen");
    // The first promise tells the test that a write has begun, and the second holds that write
    // until the test lets it go on.
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> writes{0};
    {
        MainWindow window;
        auto owned = std::make_unique<CountingPrompt>(&window);
        // The design may count as changed, and Discard keeps the question from stopping the close.
        owned->unsavedAnswer = ProjectPrompt::UnsavedAnswer::Discard;
        window.SetProjectPrompt(std::move(owned));
        window.SetBeforeHistoryWrite([&](const qv::Json&) {
            // Counts the writes and holds only the first. The counter is atomic because this runs
            // on the writing thread while the test reads it on its own.
            if (writes++ > 0) return;
            entered.set_value();
            // The limit lets a broken run end in a failed test and not in a hang.
            released.wait_for(std::chrono::seconds(10));
        });
        GenerateOffline(window);
        // The first write must be under way before the next generations, so that their saves
        // really queue up behind it.
        entered.get_future().wait();
        GenerateOffline(window);
        GenerateOffline(window);
        ASSERT_EQ(window.Session().Variations().size(), 3u);
        EXPECT_EQ(Status(window), "Variation #3 generated");
        // close() blocks this thread until the history is written, so the release has to come from
        // another one.
        std::thread releaser([&] { release.set_value(); });
        EXPECT_TRUE(window.close());
        releaser.join();

        // Read straight after close() without any waiting: the file must already hold the newest
        // state.
        fixture::SessionRig reread;
        EXPECT_EQ(VariationImages().Load(reread.session, history), VariationImages::LoadOutcome::Loaded);
        EXPECT_EQ(reread.session.Variations().size(), 3u);
    }
    // Three saves lead to two writes. The second save was still waiting when the third came, and
    // the newer one took its place.
    EXPECT_EQ(writes, 2);
}

TEST_F(MainWindowJobsTest, AReferencePictureIsAttachedOnlyWhenItReadsAsAPicture) {
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    const qv::Path picture = Work().Child("panel ref.png");
    ASSERT_TRUE(qv::File::WriteAllBytes(picture, ToBytes(test::PngOf(20, 10, Qt::yellow))).ok);
    ASSERT_TRUE(qv::File::WriteAllText(Work().Child("empty.png"), "").ok);
    ASSERT_TRUE(qv::File::WriteAllText(Work().Child("text.png"), "not a picture").ok);

    struct Case {
        const char* file; // null: the dialog is cancelled
        const char* status;
    };
    constexpr Case kCases[] = {
        {nullptr, "Ready"},
        {"empty.png", "The selected image is empty"},
        {"text.png", "The selected image cannot be read as a picture"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        window.SetStatus("Ready");
        QTimer answer;
        // The file dialog is modal and holds the emit below, so a timer has to pick the file or
        // cancel.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            EXPECT_EQ(dialog->windowTitle(), "Attach Plugin UI Reference");
            if (c.file) {
                dialog->selectFile(ToQt(Work().Child(c.file)));
                // QFileDialog declares accept() as protected, so the call goes through QDialog,
                // where it is public. As a virtual function it still runs the file dialog's own
                // version.
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        answer.start(5);
        emit page->attachReferenceRequested();
        EXPECT_EQ(Status(window), c.status);
        // Neither a cancelled dialog nor a refused file may leave anything attached.
        EXPECT_TRUE(page->Attachment().empty());
    }

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(ToQt(picture));
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    answer.start(5);
    emit page->attachReferenceRequested();
    // The attachment holds the file's own bytes; decoding only serves as the check and does not
    // replace them.
    EXPECT_EQ(page->Attachment(), ToBytes(test::PngOf(20, 10, Qt::yellow)));
    EXPECT_EQ(page->findChild<QLabel*>("attachName")->text(), QString(QChar(0x2713)) + " panel ref.png");
}

} // namespace
} // namespace qv::designer
