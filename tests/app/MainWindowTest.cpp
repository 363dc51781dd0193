/*
 * Runs whole MainWindow objects in the current working directory and checks start-up, history,
 * status texts, page switching and accessibility. Tests that need a history or a damaged file
 * write it before making the window, because the window reads it during start-up. They then act
 * through signals, clicks, menu entries or accessible actions, and read the outcome from the
 * status bar, the session and the child widgets. Work that finishes in later event loop turns,
 * such as the rest of a long strip, is awaited with QTRY macros or a signal spy.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "ai/DefaultHeuristicDecomposer.h"
#include "app/LocalStubProvider.h"
#include "app/QtConvert.h"
#include "app/library/AssetsPage.h"
#include "app/pages/AppMenuBar.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/PreviewCanvas.h"
#include "app/pages/RatioBox.h"
#include "app/pages/SidebarWidget.h"
#include "app/pages/VariationStrip.h"
#include "core/File.h"
#include "tests/app/AccessibilityTree.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

// Catches the licensing page instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by method name through the meta-object, so this has to
    // stay a slot with a single QUrl parameter.
    void Open(const QUrl& url) { urls.append(url); }
};

// Compares texts exactly, so a mnemonic "&" in a title would have to be part of the argument. A
// menu that lacks the entry does not end the search; null comes back only when no menu of that
// name has it.
QAction* FindAction(QMainWindow& window, const QString& menu, const QString& entry) {
    for (QAction* top : window.menuBar()->actions()) {
        if (top->text() != menu || !top->menu()) continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == entry) return action;
    }
    return nullptr;
}

QString Status(MainWindow& window) { return window.statusBar()->currentMessage(); }

QStackedWidget* Stack(MainWindow& window) { return window.findChild<QStackedWidget*>(); }

// Writes the untitled project's history with stub variations and their
// pictures, where start-up looks for them; a picture given as text replaces
// the stub's.
void WriteUntitledHistory(const std::vector<std::string>& replaced = {""}) {
    // Stub, decomposer, pipeline and session are declared in the order they build on each other,
    // so destruction runs backwards and none outlives what it was made from.
    LocalStubProvider stub;
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::ai::AiPipeline pipeline(stub, decomposer, {16, true});
    qv::ai::GenerationSession session(pipeline);
    const qv::Path work = qv::File::CurrentWorkingDirectory().value;
    const qv::Path folder = work.Child("UI Generation").Child("UntitledDesigneUi");
    // ASSERT macros need a function returning void, and a failure leaves only this helper, not the
    // test that called it.
    ASSERT_TRUE(qv::File::CreateDirectories(folder).ok);
    for (size_t i = 0; i < replaced.size(); ++i) {
        // Later tests rely on the 300 x 200 size: it appears in gallery captions, in the restored
        // design's width and in the highlighted ratio.
        ASSERT_TRUE(session.Generate("a vintage compressor", "", 300, 200, "", {}, 4).ok);
        // Works on a copy, so a replaced picture reaches only its file; the session saved below
        // keeps the stub's bytes.
        std::vector<uint8_t> picture = session.Variations().back().png;
        if (!replaced[i].empty()) picture.assign(replaced[i].begin(), replaced[i].end());
        // File numbers start at 1 and match the variation ids: the entry at index 0 has id 1 and
        // the picture Untitled-1.png.
        const std::string name = "Untitled-" + std::to_string(i + 1) + ".png";
        ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child(name), picture).ok);
    }
    ASSERT_TRUE(session.Save(work.Child("Untitled.aigen")).ok);
}

TEST(MainWindowTest, StartsUntitledAndReadyOnTheDesignerPageWithTheStub) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Untitled - Quorvel");
    EXPECT_EQ(Status(window), "Ready");
    ASSERT_NE(Stack(window), nullptr);
    EXPECT_EQ(Stack(window)->count(), 5);
    EXPECT_EQ(Stack(window)->currentIndex(), 0);
    EXPECT_EQ(Stack(window)->currentWidget(), window.findChild<DesignerPage*>());
    EXPECT_STREQ(window.ProviderName(), "local-stub");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(256, 256)));
    EXPECT_TRUE(window.Session().Variations().empty());
    EXPECT_TRUE(window.findChild<PreviewCanvas*>()->IsShowingConcept());
    // With no variations the strip's layout still holds five items, so its count equals the number
    // of cards only once there is a history.
    EXPECT_EQ(window.findChild<VariationStrip*>()->ContentLayout()->count(), 5);
    EXPECT_EQ(window.AssetsBaseDir(), ToQvPath(QDir::currentPath()));
    EXPECT_EQ(window.UiGenerationRoot(), ToQvPath(QDir::currentPath() + "/UI Generation"));
}

TEST(MainWindowTest, StartUpRestoresTheUntitledHistoryIntoTheStripAndPreview) {
    WriteUntitledHistory();
    MainWindow window;
    EXPECT_EQ(Status(window), "Ready");
    ASSERT_EQ(window.Session().Variations().size(), 1u);
    PreviewCanvas* canvas = window.findChild<PreviewCanvas*>();
    EXPECT_TRUE(canvas->IsShowingImage());
    auto* layout = window.findChild<VariationStrip*>()->ContentLayout();
    ASSERT_EQ(layout->count(), 1);
    // The first label inside a card is its thumbnail. Its variationRow property is the index into
    // the session's variations, not the position in the strip.
    QLabel* thumb = layout->itemAt(0)->widget()->findChildren<QLabel*>().at(0);
    EXPECT_EQ(thumb->property("variationRow").toInt(), 0);

    // Selecting it makes it current and attaches its picture for the next edit.
    QTest::mouseClick(thumb, Qt::LeftButton);
    ASSERT_NE(window.Session().Selected(), nullptr);
    EXPECT_EQ(window.Session().Selected()->id, 1u);
    auto* page = window.findChild<DesignerPage*>();
    EXPECT_FALSE(page->Attachment().empty());
    // The restored picture is 300 x 200, for which entry 4 of kRatios is expected.
    EXPECT_EQ(page->SelectedRatioPreset(), 4);
    EXPECT_EQ(Status(window), "Reference attached - describe the changes and Generate");
    // The design's tree is now the variation's (300 wide), not the new project's 400.
    EXPECT_EQ(window.Controller().Qvu().root.w, 300.0f);
}

TEST(MainWindowTest, AVariationClickedWhileTheStripIsStillMadeIsSelectedAndBothListsEndComplete) {
    constexpr int kVariations = 30;
    // Thirty empty strings mean thirty variations that all keep the stub's picture.
    WriteUntitledHistory(std::vector<std::string>(kVariations));
    MainWindow window;
    auto* layout = window.findChild<VariationStrip*>()->ContentLayout();
    // Guards the point of the test: were the strip already complete, the click below would not
    // happen while cards are still being added.
    ASSERT_LT(layout->count(), kVariations) << "the strip is still being made";
    QTest::mouseClick(layout->itemAt(0)->widget()->findChildren<QLabel*>().at(0), Qt::LeftButton);
    ASSERT_NE(window.Session().Selected(), nullptr);
    // The strip shows the newest first, so its first card belongs to the last id, 30.
    EXPECT_EQ(window.Session().Selected()->id, uint32_t(kVariations));
    EXPECT_EQ(Status(window), "Reference attached - describe the changes and Generate");

    QTRY_COMPARE(layout->count(), kVariations);
    // Position 0 must carry row 29 and position 29 row 0. A card that was doubled, lost or put out
    // of order by the early click would break this sequence.
    for (int i = 0; i < kVariations; ++i)
        EXPECT_EQ(layout->itemAt(i)->widget()->findChildren<QLabel*>().at(0)->property("variationRow").toInt(),
                  kVariations - 1 - i);
    auto* assets = window.findChild<AssetsPage*>();
    const auto galleryCards = [&] {
        // Cards given up with deleteLater remain children until that event is handled, so they are
        // flushed first; otherwise a rebuilt gallery could be counted together with its old cards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList captions;
        for (QLabel* label : assets->findChildren<QLabel*>())
            if (label->text().startsWith("Untitled-")) captions << label->text();
        return captions;
    };
    QStringList expected;
    // The gallery lists ids upwards from 1, the reverse of the strip.
    for (int id = 1; id <= kVariations; ++id) expected << QString("Untitled-%1  (300 x 200)").arg(id);
    QTRY_COMPARE(galleryCards(), expected);
}

TEST(MainWindowTest, TheShownVariationsSizeIsTheOneHighlighted) {
    WriteUntitledHistory();
    MainWindow window;
    auto* page = window.findChild<DesignerPage*>();
    EXPECT_TRUE(window.findChild<PreviewCanvas*>()->IsShowingImage());
    EXPECT_EQ(page->SelectedRatioPreset(), 4);
    // Reads the boxes themselves in addition to the page's own answer. Comparing the whole list
    // also fails when a second box is checked.
    QStringList checked;
    for (RatioBox* box : page->findChildren<RatioBox*>())
        if (box->isChecked()) checked << box->text();
    EXPECT_EQ(checked, QStringList{kRatios[4].label});
}

TEST(MainWindowTest, AVariationWhosePictureDoesNotDecodeGetsNoCardAndThePreviewFallsBack) {
    // The empty string keeps the stub's picture for the older variation, while the newest gets
    // bytes that cannot be decoded. The preview therefore has to pass over the newest and show the
    // one before it.
    WriteUntitledHistory({"", "not a picture"});
    MainWindow window;
    ASSERT_EQ(window.Session().Variations().size(), 2u);
    EXPECT_TRUE(window.findChild<PreviewCanvas*>()->IsShowingImage());
    auto* layout = window.findChild<VariationStrip*>()->ContentLayout();
    ASSERT_EQ(layout->count(), 1);
    // The remaining card is the older variation, so its row is 0. The entry without a card stays
    // in the session at row 1, and rows must keep pointing into that full list.
    EXPECT_EQ(layout->itemAt(0)->widget()->findChildren<QLabel*>().at(0)->property("variationRow").toInt(), 0);
}

TEST(MainWindowTest, LoadingDialogOpensOnceAndClosesAgain) {
    MainWindow window;
    window.BeginLoading("Opening project...");
    auto dialogs = window.findChildren<QProgressDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    QProgressDialog* dialog = dialogs[0];
    EXPECT_EQ(dialog->windowTitle(), "Quorvel");
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->minimumDuration(), 250);
    // A second call while the dialog is open must reuse it rather than stack another modal dialog
    // on top.
    window.BeginLoading("again");
    EXPECT_EQ(window.findChildren<QProgressDialog*>().size(), 1);
    // Five steps out of zero: the maximum becomes 1 and the value is held to 1. Passing on a
    // maximum of 0 would turn Qt's progress bar into a busy indicator.
    window.UpdateLoading("Loading generated images...", 5, 0);
    EXPECT_EQ(dialog->labelText(), "Loading generated images...");
    EXPECT_EQ(dialog->maximum(), 1);
    EXPECT_EQ(dialog->value(), 1);
    window.EndLoading();
    // No event loop runs in between, so the dialog must be gone when EndLoading returns. The
    // `dialog` pointer dangles from here on.
    EXPECT_TRUE(window.findChildren<QProgressDialog*>().isEmpty());
    // With no dialog open, both calls must do nothing.
    window.UpdateLoading("ignored", 1, 2);
    window.EndLoading();
}

TEST(MainWindowTest, ADamagedHistoryIsReportedAndTheWindowStillStarts) {
    const qv::Path history = qv::File::CurrentWorkingDirectory().value.Child("Untitled.aigen");
    // A lone opening brace is a history cut short, so loading it has to fail.
    ASSERT_TRUE(qv::File::WriteAllText(history, "{").ok);
    MainWindow window;
    // The failure stays in view rather than "Ready", and the file is kept
    // aside at once, before anything can replace it.
    EXPECT_EQ(Status(window), "Could not load variation history (kept as Untitled.aigen.bak)");
    EXPECT_TRUE(window.Session().Variations().empty());
    EXPECT_EQ(qv::File::ReadAllText(qv::Path(history.Text() + ".bak")).value, "{");
    EXPECT_FALSE(qv::File::Exists(history));

    // Where it cannot be moved aside it stays, and the text claims nothing.
    ASSERT_TRUE(qv::File::WriteAllText(history, "[").ok);
    ASSERT_TRUE(qv::File::Remove(qv::Path(history.Text() + ".bak")).ok);
    // Makes the backup's name a folder with something in it. A file cannot be renamed over that,
    // so moving the history aside is bound to fail.
    ASSERT_TRUE(qv::File::CreateDirectories(qv::Path(history.Text() + ".bak").Child("occupied")).ok);
    MainWindow again;
    EXPECT_EQ(Status(again), "Could not load variation history");
    EXPECT_EQ(qv::File::ReadAllText(history).value, "[");
    // The history that could not be read is still the only copy, so saving must refuse to
    // overwrite it. The result arrives through the event loop, hence QTRY.
    again.SaveSession();
    QTRY_COMPARE(Status(again), QString("Could not save variation history"));
    EXPECT_EQ(qv::File::ReadAllText(history).value, "[");
}

// A reload after a watched folder changed is work the user did not ask for.
TEST(MainWindowTest, AnAssetsReloadNeverCoversTheUsersResultOrError) {
    MainWindow window;
    auto* assets = window.findChild<AssetsPage*>();
    ASSERT_NE(assets, nullptr);
    // Reloads report through their own signal, apart from statusMessage, which carries the results
    // of the user's actions. The spy is set up before the first change so that no reload is
    // missed.
    QSignalSpy reloaded(assets, &AssetsPage::backgroundStatusMessage);
    const qv::Path folder = qv::File::CurrentWorkingDirectory().value.Child("UI Generation");
    int written = 0;
    auto changeAFolder = [&] {
        // The counter gives every call a new file name, so the folder gains an entry each time
        // instead of having an old file rewritten.
        const qv::Path file = folder.Child("Ui Backgrounds").Child("Untitled-bg-" + std::to_string(++written) + ".png");
        ASSERT_TRUE(qv::File::WriteAllText(file, "x").ok);
        // Returns once the reload has reported, so the status checks that follow see its effect.
        ASSERT_TRUE(reloaded.wait(5000));
    };

    changeAFolder();
    EXPECT_EQ(Status(window), "Assets updated") << "the start-up text is no result";
    // Two results and one error, each sent as the page would send it after a user's action. All
    // must survive the next reload.
    for (const char* text : {"Added 1 custom UI element(s)", "Slices updated",
                             "Slicing tool not found beside the designer: /opt/qv_ui_slice"}) {
        SCOPED_TRACE(text);
        emit assets->statusMessage(text);
        changeAFolder();
        EXPECT_EQ(Status(window), text);
    }
    // An empty status holds nothing worth keeping, so the reload may write again, and a reload's
    // own text must not count as a user's result for the next one.
    window.SetStatus("");
    changeAFolder();
    EXPECT_EQ(Status(window), "Assets updated");
    changeAFolder();
    EXPECT_EQ(Status(window), "Assets updated");
}

// The untitled project of start-up has loaded nothing yet; its galleries
// still say how to fill them, and the custom one offers its upload.
TEST(MainWindowTest, TheGalleriesOfTheStartShowTheirEmptyState) {
    MainWindow window;
    window.resize(1500, 950);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.ShowPage(2);
    auto* page = window.findChild<AssetsPage*>();
    // A label counts only when it is really on screen with a size. isVisible needs every ancestor
    // shown, which is why the window is shown and switched to the assets page first.
    const auto shown = [page](const QString& text) {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == text && label->isVisible() && !label->size().isEmpty()) return true;
        return false;
    };
    for (const char* text : {"No Plugin UIs yet - generate one in the Designer",
                             "No backgrounds yet - hover a variation and click Extract Background",
                             "No UI elements yet - hover a variation and click Extract Ui Elements", "Upload"}) {
        SCOPED_TRACE(text);
        QTRY_VERIFY(shown(text));
    }
}

// As a screen reader would use the window: through its accessibility tree.
TEST(MainWindowTest, EveryPageCanBeReachedAndUsedThroughItsAccessibleActions) {
    MainWindow window;
    window.resize(1500, 950);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sidebar = window.findChild<SidebarWidget*>();
    // The custom elements' gallery, with its upload button, is built by a load.
    window.findChild<AssetsPage*>()->LoadCustomElements();
    const QStringList titles = {"Designer", "Plugin Setup", "Assets", "AI Provider", "Exporter"};
    auto checkedEntries = [&] {
        QStringList checked;
        for (QPushButton* button : sidebar->findChildren<QPushButton*>())
            if (button->isChecked()) checked << button->text();
        return checked;
    };
    // The window starts on page 0, so this order makes each step a real change and ends by
    // returning to the designer.
    for (int index : {2, 4, 1, 3, 0}) {
        SCOPED_TRACE(titles[index].toStdString());
        QAccessibleInterface* entry = test::FindAccessible(sidebar, titles[index]);
        ASSERT_NE(entry, nullptr);
        // Checked before use, since doAction reports no failure when an interface does not know
        // the action.
        ASSERT_TRUE(test::ActionsOf(entry).contains(QAccessibleActionInterface::toggleAction()));
        entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(Stack(window)->currentIndex(), index);
        EXPECT_EQ(checkedEntries(), QStringList{titles[index]});
        // Repeated after each switch because a different page's controls are then on screen.
        EXPECT_EQ(test::UnnamedOperables(&window), QStringList());
    }
    // A press, which a checkable button's interface also accepts, clicks it.
    test::FindAccessible(sidebar, "Assets")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Qt answers a press with an animated click that is released by a timer, so the page changes a
    // little later; the toggle above takes effect at once.
    QTRY_COMPARE(Stack(window)->currentIndex(), 2);
    EXPECT_EQ(checkedEntries(), QStringList{"Assets"});
}

TEST(MainWindowTest, PageSwitchingFromTheViewMenuAndTheSidebar) {
    MainWindow window;
    auto* sidebar = window.findChild<SidebarWidget*>();
    FindAction(window, "View", "Assets")->trigger();
    EXPECT_EQ(Stack(window)->currentIndex(), 2);
    // The stack holds the assets page inside a scroll area, so code that looks for the page must
    // not expect it to be the current widget itself.
    EXPECT_NE(qobject_cast<QScrollArea*>(Stack(window)->currentWidget()), nullptr);
    std::vector<bool> checked;
    // The launch button is a push button in the sidebar too, but it selects no page and is left
    // out. Only the third of the five entries may be checked, though the switch came from the
    // menu.
    for (QPushButton* button : sidebar->findChildren<QPushButton*>())
        if (button != sidebar->launchButton) checked.push_back(button->isChecked());
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false, false}));
    emit sidebar->pageSelected(4);
    EXPECT_EQ(Stack(window)->currentIndex(), 4);
    emit sidebar->pageSelected(0);
    EXPECT_EQ(Stack(window)->currentIndex(), 0);
}

TEST(MainWindowTest, LicensingEntryOpensTheLicensingPage) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    MainWindow window;
    FindAction(window, "Licencing", "License Plugin")->trigger();
    // The handler is registered for the whole process, so it is removed while `catcher` still
    // exists and before other tests open an address.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(catcher.urls[0].isValid());
}

TEST(MainWindowTest, SidebarAndDesignerPageSignalsReachTheirSlots) {
    MainWindow window;
    auto* sidebar = window.findChild<SidebarWidget*>();
    auto* page = window.findChild<DesignerPage*>();
    // The exporter page disables the button while no IDE is installed.
    emit sidebar->launchIdeRequested();
    EXPECT_EQ(Status(window), "Choose an installed IDE in the Exporter first");
    struct Row {
        // std::function is needed because the lambdas capture `page`.
        std::function<void()> emitSignal;
        const char* status;
    };
    // The extract rows name row 0 although the history is empty, so the missing connection must be
    // reported before the row matters. The last row checks that markup reaches the status bar as
    // plain characters.
    const Row kRows[] = {
        {[&] { emit page->generateRequested(); }, "Enter a prompt first"},
        {[&] { emit page->extractBackgroundRequested(0); },
         "Fal.ai key not connected - connect on the AI Provider page to extract"},
        {[&] { emit page->extractElementsRequested(0); },
         "Fal.ai key not connected - connect on the AI Provider page to extract"},
        {[&] { emit page->statusMessage("<b>plain</b>"); }, "<b>plain</b>"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.status);
        // Two neighbouring rows expect the same text, so without this reset the second could pass
        // on what the first left behind.
        window.SetStatus("Ready");
        row.emitSignal();
        EXPECT_EQ(Status(window), row.status);
    }
    // A row outside the history selects nothing.
    emit page->variationSelected(5);
    EXPECT_EQ(window.Session().Selected(), nullptr);
}

TEST(MainWindowTest, ResizingKeepsTheAttachmentBarAboveThePromptBar) {
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* page = window.findChild<DesignerPage*>();
    // The stub supplies a real picture, so the attachment is not refused for being undecodable.
    LocalStubProvider stub;
    qv::ai::GenerationRequest request;
    request.prompt = "p";
    page->SetAttachment(stub.Generate(request).value.png, "ref.png");
    // Resized only after attaching, so the bar has to follow the prompt bar to its new place.
    window.resize(1200, 800);
    QWidget* bar = page->findChild<QWidget*>("attachBar");
    QWidget* input = page->findChild<QWidget*>("inputBar");
    // QRect's bottom is top + height - 1, so a bar at y 100 with height 40 ends at 139 and the
    // prompt bar must begin at 140. mapTo gives the prompt bar's position in page coordinates,
    // even if it sits in a nested widget.
    QTRY_COMPARE(bar->geometry().bottom() + 1, input->mapTo(page, QPoint(0, 0)).y());
    EXPECT_EQ(bar->x(), input->mapTo(page, QPoint(0, 0)).x());
}

} // namespace
} // namespace qv::designer

#include "MainWindowTest.moc"
