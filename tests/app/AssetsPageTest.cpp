/*
 * Tests the page's galleries from saving and loading to the reload that runs when a watched folder
 * changes. Saves number their files in the library folder, the Load calls read a gallery back in
 * one go, and Reload() does the same for the page with its decoding on worker threads. Most tests
 * compare captions, picture sizes, signals and files on disk. Reload tests turn on
 * loadProgressEnabled through the helper Reloaded(), so that the folder watcher starts no reload
 * of its own, and take a decode hook guarded by a mutex where they need to see the workers.
 */
#include "app/library/AssetsPage.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <optional>
#include <string>

#include <QFileSystemWatcher>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/PictureCache.h"
#include "app/QtConvert.h"
#include "tests/app/AssetFixtures.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

namespace fs = std::filesystem;
using test::LabelsWithText;
using test::Picture;

class AssetsPageTest : public ::testing::Test {
protected:
    // Runs before every test, so the three library folders exist and are watched from the start.
    // Tests that need another name or root set the context again.
    void SetUp() override { page.SetProjectContext(qv::Path(), "Demo", Root()); }

    qv::Path Root() const { return ToQvPath(QString::fromStdString(temp.Root().generic_string())); }
    std::string Backgrounds() const { return temp / "UI Generation/Ui Backgrounds"; }
    std::string Elements() const { return temp / "UI Generation/Ui Elements"; }
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory order is not fixed, so sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

    qv::test::TempFolder temp;
    AssetsPage page;
};

TEST_F(AssetsPageTest, ContextCreatesTheThreeFoldersUnderTheAssetsRoot) {
    EXPECT_TRUE(fs::is_directory(Backgrounds()));
    EXPECT_TRUE(fs::is_directory(Elements()));
    EXPECT_TRUE(fs::is_directory(temp / "UI Generation/Custom Ui Elements"));
    // The folder for generated interfaces is not made by setting the context.
    EXPECT_FALSE(fs::exists(temp / "UI Generation/DemoDesigneUi"));

    qv::test::TempFolder other;
    const std::string project = other.Write("sub/Project.qvproj", "{}");
    // Without an assets root the library goes beside the project file, here in "sub".
    page.SetProjectContext(ToQvPath(QString::fromStdString(project)), "Demo", qv::Path());
    EXPECT_TRUE(fs::is_directory(other / "sub/UI Generation/Ui Elements"));
    auto* watcher = page.findChild<QFileSystemWatcher*>();
    ASSERT_NE(watcher, nullptr);
    const QString base = QString::fromStdString(other / "sub/UI Generation/");
    // The list is exact: the folders of the first context must no longer be watched, or changes
    // there would go on reloading this page.
    EXPECT_EQ(watcher->directories(),
              QStringList({base + "Ui Backgrounds", base + "Ui Elements", base + "Custom Ui Elements"}));
}

// Numbers are looked for from 1 upwards until five in a row are missing, and the new file gets the
// highest number found plus one. With 1, 2 and 6 present, only 3 to 5 are missing, so 6 is reached
// and 7 is written. With 1 and 7, the five from 2 to 6 end the search and 2 is written.
TEST_F(AssetsPageTest, SaveWritesTheNextNumberWithoutFillingGaps) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::string bytes;
        std::string written;
    };
    const std::string png = Picture(2, 2);
    const std::string jpeg = Picture(2, 2, 0xff3366cc, "JPEG");
    // A number counts as taken whether its file is a png or a jpg. The extension written follows
    // the bytes: JPEG data gives .jpg, while two bytes are too few to be taken for it and give
    // .png.
    const Case kCases[] = {
        {"after a jpg", {"Demo-bg-1.png", "Demo-bg-2.jpg", "Demo-bg-3.png"}, png, "Demo-bg-4.png"},
        {"a gap stays a gap", {"Demo-bg-1.png", "Demo-bg-3.png"}, png, "Demo-bg-4.png"},
        {"five missing end the scan", {"Demo-bg-1.png", "Demo-bg-7.png"}, png, "Demo-bg-2.png"},
        {"the run ends at the highest",
         {"Demo-bg-1.png", "Demo-bg-2.png", "Demo-bg-6.png"},
         png,
         "Demo-bg-7.png"},
        {"JPEG bytes", {}, jpeg, "Demo-bg-1.jpg"},
        {"WebP bytes", {}, "RIFF\x10\0\0\0WEBPVP8 ", "Demo-bg-1.png"},
        {"two bytes", {}, "\xff\xd8", "Demo-bg-1.png"},
        {"other stems do not count", {"Other-bg-1.png", "Demo-bg-1.txt"}, png, "Demo-bg-1.png"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, as files left from the one before would change
        // the numbering.
        fs::remove_all(Backgrounds());
        fs::create_directories(Backgrounds());
        for (const std::string& name : c.present) temp.Write("UI Generation/Ui Backgrounds/" + name, png);
        ASSERT_TRUE(page.SaveBackground(Bytes(c.bytes)));
        EXPECT_EQ(qv::test::ReadFile(Backgrounds() + "/" + c.written), c.bytes);
        // One file more than before shows that the save has replaced none of those present.
        EXPECT_EQ(Names(Backgrounds()).size(), c.present.size() + 1);
    }
}

// Numbers 1 to 4 are missing, one fewer than would end the search, so 5 is found and the sheet
// becomes number 6. The png and the jpg of one number count as one.
TEST_F(AssetsPageTest, ElementSheetsAreNumberedInTheirOwnFolder) {
    temp.Write("UI Generation/Ui Elements/Demo-el-5.png", Picture(2, 2));
    temp.Write("UI Generation/Ui Elements/Demo-el-5.jpg", Picture(2, 2, 0xff3366cc, "JPEG"));
    ASSERT_TRUE(page.SaveElements(Bytes(Picture(3, 3))));
    EXPECT_TRUE(fs::exists(Elements() + "/Demo-el-6.png"));
    EXPECT_TRUE(Names(Backgrounds()).empty());
}

TEST_F(AssetsPageTest, StemAndCaptionComeFromTheTrimmedName) {
    // The file stem and the caption part ways here. For the stem, each run of unsuitable
    // characters becomes one underscore, so "Lead / Pad é" gives "Lead_Pad_"; the caption keeps
    // the trimmed name as typed.
    page.SetProjectContext(qv::Path(), "  Lead / Pad é ", Root());
    ASSERT_TRUE(page.SaveBackground(Bytes(Picture(2, 2))));
    EXPECT_TRUE(fs::exists(Backgrounds() + "/Lead_Pad_-bg-1.png"));
    page.LoadBackgrounds();
    EXPECT_EQ(LabelsWithText(page, "Lead / Pad é-bg").size(), 1);

    // Nothing is left of a name of blanks after trimming, so both stem and caption fall back to
    // "Untitled".
    page.SetProjectContext(qv::Path(), " \t ", Root());
    ASSERT_TRUE(page.SaveElements(Bytes(Picture(2, 2))));
    EXPECT_TRUE(fs::exists(Elements() + "/Untitled-el-1.png"));
    page.LoadElements();
    EXPECT_EQ(LabelsWithText(page, "Untitled-el").size(), 1);
}

// Loading finds files by the same numbering as saving, so a file beyond five missing numbers stays
// on disk without a card. Number 5 alone is still found, since just four are missing before it.
TEST_F(AssetsPageTest, LoadShowsTheNumberedFilesOfTheCurrentStem) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        size_t cards;
    };
    const Case kCases[] = {
        {"a deleted number leaves a gap", {"Demo-bg-1.png", "Demo-bg-3.png"}, 2},
        {"numbers after five missing are not read", {"Demo-bg-1.png", "Demo-bg-7.png"}, 1},
        {"png hides the jpg of its number", {"Demo-bg-5.png", "Demo-bg-5.jpg"}, 1},
        {"an empty file is left out", {"Demo-bg-1.png", "Demo-bg-2.png:empty"}, 1},
        {"other names stay on disk", {"Old-bg-1.png", "Demo-bg-x.png", "Demo-bg-01.png"}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Backgrounds());
        // Taken by value because the marker is cut off below. ":empty" has six characters and asks
        // for a file without content.
        for (std::string name : c.present) {
            const bool empty = name.ends_with(":empty");
            if (empty) name.resize(name.size() - 6);
            temp.Write("UI Generation/Ui Backgrounds/" + name, empty ? "" : Picture(2, 2));
        }
        page.LoadBackgrounds();
        EXPECT_EQ(LabelsWithText(page, "Demo-bg").size(), c.cards);
        const bool showsEmptyText =
            LabelsWithText(page, "No backgrounds yet - hover a variation and click Extract Background")
                .size() == 1;
        // The hint must be there exactly when there are no cards, so this checks both its presence
        // and its absence.
        EXPECT_EQ(showsEmptyText, c.cards == 0);
    }
}

TEST_F(AssetsPageTest, GalleriesLayOutRowsOfFourAndScaleLargePicturesDown) {
    page.AddBackground(Bytes(Picture(520, 100)));
    page.AddBackground(Bytes(Picture(100, 100)));
    // Bytes that cannot be decoded still take up a card, with text in place of the picture.
    page.AddBackground(Bytes("not a picture"));
    page.AddBackground(Bytes(Picture(2, 2)));
    page.AddBackground(Bytes(Picture(2, 2)));
    page.RefreshBackgrounds();

    const QList<QLabel*> captions = LabelsWithText(page, "Demo-bg");
    ASSERT_EQ(captions.size(), 5);
    // The picture label is made before the caption, so it is the first one found in a card.
    auto picture = [&](int card) { return captions[card]->parentWidget()->findChildren<QLabel*>().first(); };
    // Wider than 260, so it is halved to 260x50. The 100x100 picture below fits and keeps its
    // size.
    EXPECT_EQ(picture(0)->pixmap().size(), QSize(260, 50));
    EXPECT_EQ(picture(1)->pixmap().size(), QSize(100, 100));
    EXPECT_EQ(picture(2)->text(), "no preview");

    // From a caption the parents lead to the card and then to the gallery, whose layout holds one
    // nested layout per row. Five cards fill a row of four and start a second.
    QLayout* gallery = captions[0]->parentWidget()->parentWidget()->layout();
    ASSERT_NE(gallery->itemAt(0)->layout(), nullptr);
    EXPECT_EQ(gallery->itemAt(0)->layout()->count(), 4);
    EXPECT_EQ(gallery->itemAt(1)->layout()->count(), 1);
}

TEST_F(AssetsPageTest, GeneratedInterfacesShowTheShellsCards) {
    // An empty list shows the hint, which has to be gone again once there are cards.
    page.RefreshAssets({});
    EXPECT_EQ(LabelsWithText(page, "No Plugin UIs yet - generate one in the Designer").size(), 1);
    page.RefreshAssets({{"Variation 1", Bytes(Picture(4, 4))}, {"Variation <b>2</b>", {}}});
    EXPECT_EQ(LabelsWithText(page, "Variation 1").size(), 1);
    // The label holds markup on purpose. It must appear as typed, which is why the text format is
    // checked as well.
    ASSERT_EQ(LabelsWithText(page, "Variation <b>2</b>").size(), 1);
    EXPECT_EQ(LabelsWithText(page, "Variation <b>2</b>")[0]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(LabelsWithText(page, "No Plugin UIs yet - generate one in the Designer").isEmpty());
}

// The generated interfaces' cards in the order their gallery lays them out.
std::vector<QWidget*> VariationCardsShown(AssetsPage& page, const QString& anyCaption) {
    // Widgets that a refresh has replaced must be gone before captions are searched, or one of
    // them could lead to the wrong parent.
    test::DropReplacedWidgets();
    std::vector<QWidget*> cards;
    const QList<QLabel*> found = LabelsWithText(page, anyCaption);
    // The caption serves to find the gallery, so the result is empty until a card with it has been
    // made.
    if (found.isEmpty()) return cards;
    QLayout* gallery = found[0]->parentWidget()->parentWidget()->layout();
    // Rows are the items that are layouts themselves; anything else in the gallery, such as a
    // spacer, is passed over.
    for (int i = 0; i < gallery->count(); ++i)
        if (QLayout* row = gallery->itemAt(i)->layout())
            for (int j = 0; j < row->count(); ++j) cards.push_back(row->itemAt(j)->widget());
    return cards;
}

TEST_F(AssetsPageTest, ALongListOfGeneratedInterfacesIsMadeInStepsAndKeepsTheCardsOfUnchangedOnes) {
    std::vector<AssetsPage::VariationCard> cards;
    const auto add = [&](int i) {
        // New cards go in front, as the shell's newest variation comes first. After 40 of them the
        // list runs from Variation 39 down to Variation 0.
        cards.insert(cards.begin(), {QString("Variation %1").arg(i), Bytes(Picture(4 + i % 3, 4))});
    };
    for (int i = 0; i < 40; ++i) add(i);
    const auto captions = [&] {
        // Variation 0 is the last card of the list, so this stays empty until the gallery has been
        // built to its end. That is what lets the comparison below wait for it.
        QStringList shown;
        for (QWidget* card : VariationCardsShown(page, "Variation 0"))
            shown << card->findChildren<QLabel*>().at(1)->text();
        return shown;
    };
    const auto expected = [&] {
        QStringList labels;
        for (const auto& card : cards) labels << card.label;
        return labels;
    };
    page.RefreshAssets(cards);
    // Three rows of four are twelve cards, from 39 down to 28, so 28 is the last one made before
    // RefreshAssets returns.
    EXPECT_EQ(LabelsWithText(page, "Variation 28").size(), 1) << "the three rows in sight come at once";
    EXPECT_TRUE(LabelsWithText(page, "Variation 0").isEmpty()) << "the others wait for the event loop";
    QTRY_COMPARE(captions(), expected());
    // Remembers the widgets themselves, to tell later whether cards were kept or built again with
    // the same text.
    const std::vector<QWidget*> made = VariationCardsShown(page, "Variation 0");

    // Two Generate clicks in a row: the second refresh comes while the first
    // still places the cards it kept.
    add(40);
    page.RefreshAssets(cards);
    add(41);
    page.RefreshAssets(cards);
    QTRY_COMPARE(captions(), expected());
    const std::vector<QWidget*> now = VariationCardsShown(page, "Variation 0");
    // Two new cards stand in front, and the 40 after them must be the very same widgets in the
    // same order.
    EXPECT_EQ(std::vector<QWidget*>(now.begin() + 2, now.end()), made);
    for (QWidget* card : now) EXPECT_TRUE(card->isVisibleTo(&page));
    // A card placed by both refreshes would be found twice here.
    for (const auto& card : cards) EXPECT_EQ(LabelsWithText(page, card.label).size(), 1) << card.label.toStdString();
}

TEST_F(AssetsPageTest, ProgressIsReportedBeforeEachBackgroundAndElementCard) {
    struct Call {
        int current;
        int total;
        QString label;
        // The defaulted comparison lets the whole list of calls be checked at once, including its
        // order.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // The hook receives a count that starts at 1 together with the number of cards in that
    // gallery.
    page.loadProgress = [&](int current, int total, const QString& label) {
        calls.push_back({current, total, label});
    };
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-1.png", Picture(2, 2));
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-2.png", Picture(2, 2));
    temp.Write("UI Generation/Ui Elements/Demo-el-1.png", Picture(2, 2));
    page.LoadBackgrounds();
    page.LoadElements();
    // Generated interfaces are handed over by the shell and report no progress, so this adds
    // nothing to the expected calls.
    page.RefreshAssets({{"Variation 1", Bytes(Picture(4, 4))}});
    const std::vector<Call> expected = {
        {1, 2, "Loading backgrounds..."}, {2, 2, "Loading backgrounds..."}, {1, 1, "Loading UI elements..."}};
    EXPECT_EQ(calls, expected);
}

// Counts decodes in the picture cache that is shared by the whole process, and so compares
// differences rather than totals.
TEST_F(AssetsPageTest, AReloadDecodesEachPictureOncePerVersionAndReportsProgressSparingly) {
    constexpr int kFiles = 150;
    QSignalSpy status(&page, &AssetsPage::backgroundStatusMessage);
    // Each change in a watched folder reloads the page from disk.
    // A file is written beside its place and renamed over it, as editors
    // do, so that the folder sees a change also when the file was there.
    const auto reloadAfter = [&](const std::string& file, const std::string& bytes) {
        status.clear();
        // The partial file is written to "UI Generation" itself, which is not one of the watched
        // folders. The rename into the backgrounds folder is thus the change that the page sees,
        // and the file is complete by then.
        const std::string written = temp.Write("UI Generation/" + file + ".part", bytes);
        fs::rename(written, Backgrounds() + "/" + file);
        return status.wait(30000) && status.last()[0].toString() == "Assets updated";
    };
    PictureCache& pictures = PictureCache::Shared();
    // Pictures left by earlier tests would otherwise save decodes and spoil the count.
    pictures.Clear();
    uint64_t before = pictures.Count().decodes;
    // Writes 1 to 149; the last one, 150, goes through reloadAfter so that there is a signal to
    // wait for. Each picture has a colour of its own.
    for (int i = 1; i < kFiles; ++i)
        temp.Write("UI Generation/Ui Backgrounds/Demo-bg-" + std::to_string(i) + ".png",
                   Picture(3, 2, qRgb(i, 255 - i, 7)));
    ASSERT_TRUE(reloadAfter("Demo-bg-150.png", Picture(3, 2, qRgb(150, 5, 7))));
    // However many reloads the writes caused, each picture was decoded once.
    EXPECT_EQ(pictures.Count().decodes - before, uint64_t(kFiles));
    const std::string index = qv::test::ReadFile(temp / "UI Generation/assets-index.json");
    // Finds the path directly followed by the width, which shows that the size belongs to this
    // file and not to another entry.
    EXPECT_NE(index.find("\"path\": \"Ui Backgrounds/Demo-bg-150.png\",\n            \"width\": 3"), std::string::npos)
        << index.substr(0, 400);

    // Unchanged files are not decoded again; a changed one is.
    int reports = 0;
    int lastDone = 0;
    page.loadProgress = [&](int done, int total, const QString&) {
        // Counts reports for every gallery, but notes the progress only for the one with 150
        // cards, recognised by its total.
        ++reports;
        if (total == kFiles) lastDone = done;
    };
    before = pictures.Count().decodes;
    // A text file in the folder starts a reload without adding a picture, so no decode is due.
    ASSERT_TRUE(reloadAfter("notes.txt", "not a picture"));
    EXPECT_EQ(pictures.Count().decodes - before, 0u);
    EXPECT_EQ(lastDone, kFiles);
    // Below the 150 cards, so not each card may be reported, although the last one must be, as
    // checked above.
    EXPECT_LE(reports, 110);
    ASSERT_TRUE(reloadAfter("Demo-bg-7.png", Picture(5, 5)));
    // The starting value was taken before the text file, so the one decode covers both reloads: it
    // is the replaced number 7.
    EXPECT_EQ(pictures.Count().decodes - before, 1u);
}

TEST_F(AssetsPageTest, AChangeInAWatchedFolderReloadsTheGalleries) {
    QSignalSpy status(&page, &AssetsPage::backgroundStatusMessage);
    temp.Write("UI Generation/Ui Elements/Demo-el-1.png", Picture(2, 2));
    // Nothing here calls a load; the watcher alone has to notice the file and lead to the cards
    // and the index checked below.
    ASSERT_TRUE(status.wait(5000));
    EXPECT_EQ(status.last()[0].toString(), "Assets updated");
    EXPECT_EQ(LabelsWithText(page, "Demo-el").size(), 1);
    EXPECT_TRUE(fs::exists(temp / "UI Generation/assets-index.json"));

    // The page's own saves land in the same folders.
    status.clear();
    ASSERT_TRUE(page.SaveBackground(Bytes(Picture(2, 2))));
    ASSERT_TRUE(status.wait(5000));
    EXPECT_EQ(status.last()[0].toString(), "Assets updated");
    EXPECT_EQ(LabelsWithText(page, "Demo-bg").size(), 1);
}

TEST_F(AssetsPageTest, FolderTakenByAFileFailsTheSaveAndKeepsEverything) {
    // A plain file now stands where the folder should be, so the folder cannot be created again
    // for the save.
    fs::remove_all(Backgrounds());
    temp.Write("UI Generation/Ui Backgrounds", "the user's own file");
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    EXPECT_FALSE(page.SaveBackground(Bytes(Picture(2, 2))));
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status[0][0].toString().startsWith("Could not save the background: create_directories: "))
        << status[0][0].toString().toStdString();
    EXPECT_EQ(qv::test::ReadFile(Backgrounds()), "the user's own file");
    // The three entries are the user's file and the two other library folders.
    EXPECT_EQ(Names(temp / "UI Generation").size(), 3) << "nothing else was written beside it";
}

TEST_F(AssetsPageTest, AReloadThatFallsDueWhileTheShellLoadsIsDropped) {
    // This is the timer that puts off a reload after a folder change. Watching its timeout shows
    // when the reload would have begun.
    QTimer* reload = page.findChild<QTimer*>();
    ASSERT_NE(reload, nullptr);
    QSignalSpy fired(reload, &QTimer::timeout);
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    page.loadProgressEnabled = true;
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-1.png", Picture(2, 2));
    // Without waiting for the timer, finding no cards would prove nothing: the reload might just
    // not have been due yet.
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EQ(status.count(), 0);
    EXPECT_TRUE(LabelsWithText(page, "Demo-bg").isEmpty());
}

// What a page shows, in the order it made it: each label's text, or its
// picture's size.
QStringList Shown(const AssetsPage& page) {
    QStringList shown;
    // Children are found in the order they were made, so two pages built alike give equal lists.
    // Replaced labels that are still waiting for deletion show up too, which is why callers clear
    // those first.
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            shown << QString("picture %1x%2").arg(label->pixmap().width()).arg(label->pixmap().height());
        else
            shown << label->text();
    }
    return shown;
}

// The page's own reload, with those of its folder watcher held off.
bool Reloaded(AssetsPage& page) {
    // Stays on after the call, so later file changes in the same test do not reload the page by
    // themselves either.
    page.loadProgressEnabled = true;
    QSignalSpy finished(&page, &AssetsPage::reloadFinished);
    page.Reload();
    // The signal also comes at the end of a reload that was superseded, so one signal is not
    // enough and the state is asked again. False means that no signal came for 30 seconds.
    while (page.ReloadRunning())
        if (!finished.wait(30000)) return false;
    return true;
}

// The decodes a reload made, each with its thread; the hook runs on workers.
struct Decodes {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> made;
    void Install(AssetsPage& page) {
        // The hook keeps a pointer to this object, so it must not move and has to outlive the
        // decodes it is to record.
        page.decodeHook = [this](const qv::Path& file) {
            std::lock_guard lock(mutex);
            made.emplace_back(file.Filename(), std::this_thread::get_id());
        };
    }
    // To be called from the GUI thread, as it compares the recorded threads with its own. It
    // empties the record, so the next call covers just what came after.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        std::vector<std::string> names;
        for (const auto& [name, thread] : made) {
            EXPECT_NE(thread, std::this_thread::get_id()) << name << " was decoded on the GUI thread";
            names.push_back(name);
        }
        made.clear();
        // Workers may finish in any order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AssetsPageTest, AReloadDecodesOnWorkersAndOnlyTheFilesThatChanged) {
    Decodes decodes;
    decodes.Install(page);
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-1.png", Picture(3, 2));
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-2.png", Picture(4, 2));
    temp.Write("UI Generation/Ui Elements/Demo-el-1.png", Picture(5, 2));
    temp.Write("UI Generation/Custom Ui Elements/knob.png", Picture(6, 2));
    ASSERT_TRUE(Reloaded(page));
    EXPECT_EQ(decodes.Take(), (std::vector<std::string>{"Demo-bg-1.png", "Demo-bg-2.png", "Demo-el-1.png", "knob.png"}));
    EXPECT_EQ(LabelsWithText(page, "Demo-bg").size(), 2);

    ASSERT_TRUE(Reloaded(page));
    // Nothing has changed on disk, so the second reload must manage without a single decode.
    EXPECT_EQ(decodes.Take(), std::vector<std::string>{});
    // A file of another size is another version.
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-2.png", Picture(7, 7));
    ASSERT_TRUE(Reloaded(page));
    EXPECT_EQ(decodes.Take(), std::vector<std::string>{"Demo-bg-2.png"});
    EXPECT_EQ(LabelsWithText(page, "Demo-bg").size(), 2);
    // The replaced card is deleted later through a posted event. Delivering it now keeps the old
    // 4x2 picture out of the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Shown(page).contains("picture 7x7")) << Shown(page).join(", ").toStdString();
    EXPECT_FALSE(Shown(page).contains("picture 4x2"));
}

// Holds the first reload inside its decoder, lets a second one finish with other files on disk,
// and then sets the first free. Its outdated result must reach neither the cards nor the index.
TEST_F(AssetsPageTest, ASupersededReloadShowsNothingOfWhatItRead) {
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-1.png", Picture(3, 2));
    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false;
    bool released = false;
    // The first reload's decoder waits until the second has finished.
    page.decodeHook = [&](const qv::Path&) {
        // Waiting needs a unique_lock, which is given back while the worker sleeps so that the
        // test can set the flags.
        std::unique_lock lock(mutex);
        blocked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    page.loadProgressEnabled = true;
    QSignalSpy finished(&page, &AssetsPage::reloadFinished);
    page.Reload();
    {
        std::unique_lock lock(mutex);
        // Blocks the GUI thread until the decoder is known to be inside the hook, which works
        // because decoding needs no GUI thread. The predicate also covers a hook that was reached
        // before this wait.
        changed.wait(lock, [&] { return blocked; });
    }
    // The window answers meanwhile.
    bool ticked = false;
    // A zero timer needs a turn of the event loop, so its firing shows that the GUI thread is free
    // while the decoder hangs.
    QTimer::singleShot(0, &page, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);

    // Without the file the second reload has nothing to decode and does not get caught in the
    // hook, which is still closed.
    fs::remove(Backgrounds() + "/Demo-bg-1.png");
    ASSERT_TRUE(Reloaded(page));
    EXPECT_EQ(LabelsWithText(page, "Demo-bg").size(), 0);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // The worker must be done with the hook before the locals it uses go away. Delivering the
    // posted events afterwards gives a late result the chance to appear, if there were one.
    page.WaitForWorkers();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(LabelsWithText(page, "Demo-bg").size(), 0) << "the first reload's card";
    EXPECT_EQ(finished.count(), 2) << "the superseded one's end, then the second's";
    const std::string index = qv::test::ReadFile(temp / "UI Generation/assets-index.json");
    EXPECT_EQ(index.find("Demo-bg-1"), std::string::npos) << index;
}

// The page has two ways to the same result: the separate Load calls and Reload(). This compares
// labels, picture sizes and the index of both over a library with a gap, a broken picture, an SVG
// and a sequence.
TEST_F(AssetsPageTest, AReloadShowsAndIndexesWhatTheLoadsOneByOneDo) {
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-1.png", Picture(300, 100));
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-2.jpg", Picture(4, 3, 0xff00ff00, "JPEG"));
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-4.png", "not a picture");
    temp.Write("UI Generation/Ui Elements/Demo-el-1.png", Picture(5, 9));
    temp.Write("UI Generation/Ui Elements/Demo-el-1.manifest.json", "{}");
    temp.Write("UI Generation/DemoDesigneUi/variation-1.png", Picture(8, 6));
    temp.Write("UI Generation/Custom Ui Elements/Knob.png", Picture(6, 2));
    temp.Write("UI Generation/Custom Ui Elements/arrow.svg", test::Svg("viewBox=\"0 0 40 20\""));
    temp.Write("UI Generation/Custom Ui Elements/meter/f1.png", Picture(2, 7));
    temp.Write("UI Generation/Custom Ui Elements/meter/f2.png", Picture(2, 7));
    temp.Write("UI Generation/Custom Ui Elements/meter/sequence.json",
               R"({"name": "Meter", "fps": 12, "frames": ["f1.png", "f2.png"]})");
    const std::string indexPath = temp / "UI Generation/assets-index.json";

    // A second page on the same folder serves as the measure. Both write to one index file, so its
    // text is read and the file removed before the reload; what is read later is then the reload's
    // own.
    AssetsPage oneByOne;
    oneByOne.SetProjectContext(qv::Path(), "Demo", Root());
    oneByOne.LoadBackgrounds();
    oneByOne.LoadElements();
    oneByOne.LoadCustomElements();
    const std::string expectedIndex = qv::test::ReadFile(indexPath);
    fs::remove(indexPath);

    ASSERT_TRUE(Reloaded(page));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Shown(page), Shown(oneByOne));
    // Two empty pages would be equal as well, so this makes sure that there was something to
    // compare.
    EXPECT_GT(Shown(page).size(), 10);
    EXPECT_EQ(qv::test::ReadFile(indexPath), expectedIndex);
    // 40 is the width of the view box in arrow.svg, which shows that SVG sizes reach the index.
    EXPECT_NE(expectedIndex.find("\"width\": 40"), std::string::npos) << expectedIndex;
    // Again with nothing changed: the same.
    ASSERT_TRUE(Reloaded(page));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Shown(page), Shown(oneByOne));
}

// Where the shown captions of a shown page lie, in the page's coordinates,
// from the top.
QList<QPoint> CaptionPlaces(AssetsPage& page, const QString& caption) {
    QList<QPoint> places;
    for (QLabel* label : test::LabelsWithText(page, caption))
        if (label->isVisible()) places << label->mapTo(&page, QPoint(0, 0));
    // Sorted by row and then from left to right, so the order in which the labels were made has no
    // influence.
    std::sort(places.begin(), places.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    return places;
}

TEST_F(AssetsPageTest, AReloadPlacesTheCardsWhereTheLoadsOneByOneDo) {
    // More than a hundred cards, with a short last row.
    constexpr int kFiles = 107;
    for (int i = 1; i <= kFiles; ++i)
        temp.Write("UI Generation/Ui Backgrounds/Demo-bg-" + std::to_string(i) + ".png",
                   Picture(2 + i % 7, 2 + i % 5, qRgb(i, 7, 9)));
    AssetsPage oneByOne;
    oneByOne.SetProjectContext(qv::Path(), "Demo", Root());
    for (AssetsPage* shown : {&page, &oneByOne}) {
        // Places depend on the size of the window and on the page being shown, so both pages get
        // the same treatment.
        shown->resize(1400, 900);
        shown->show();
    }
    oneByOne.LoadBackgrounds();
    ASSERT_TRUE(Reloaded(page));
    // Layouts settle in the event loop, so the comparison is tried again until the places agree or
    // the time is up.
    QTRY_COMPARE(CaptionPlaces(page, "Demo-bg"), CaptionPlaces(oneByOne, "Demo-bg"));
    EXPECT_EQ(CaptionPlaces(page, "Demo-bg").size(), kFiles);
    EXPECT_EQ(page.sizeHint(), oneByOne.sizeHint());
    // A reload that takes the cards up again places them alike.
    temp.Write("UI Generation/Ui Backgrounds/Demo-bg-3.png", Picture(30, 20));
    oneByOne.LoadBackgrounds();
    ASSERT_TRUE(Reloaded(page));
    QTRY_COMPARE(CaptionPlaces(page, "Demo-bg"), CaptionPlaces(oneByOne, "Demo-bg"));
    EXPECT_EQ(page.sizeHint(), oneByOne.sizeHint());
}

TEST_F(AssetsPageTest, ReviewSlicesNeedsAManifestAndItsSheet) {
    struct Case {
        const char* name;
        // No value means that no manifest file is written, as opposed to one with useless content.
        std::optional<std::string> manifest;
        std::string status;
    };
    // A picture elsewhere on the machine that a shared manifest names.
    qv::test::TempFolder other;
    const std::string outside = other.Write("private.png", Picture(2, 2));
    // Both private.png files exist, one in another folder and one two steps above "Ui Elements".
    // The "not found" messages for them therefore show that the place was refused, not that a file
    // was absent.
    temp.Write("private.png", Picture(2, 2));
    const Case kCases[] = {
        {"no manifest", std::nullopt, "No slice manifest found in Ui Elements - run qv_ui_slice first"},
        {"not JSON", "{", "Slice manifest is not valid JSON"},
        {"an array", "[]", "Slice manifest is not valid JSON"},
        {"no source", "{}", "Elements image from manifest not found: "},
        {"missing sheet", R"({"source": "Demo-el-9.png"})",
         "Elements image from manifest not found: Demo-el-9.png"},
        {"absolute source", R"({"source": ")" + outside + R"("})",
         "Elements image from manifest not found: " + outside},
        {"source out of the folder", R"({"source": "../../private.png"})",
         "Elements image from manifest not found: ../../private.png"},
    };
    QPushButton* review = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        // The button has no other mark, so its caption is what finds it.
        if (button->text() == "Review Slices...") review = button;
    }
    ASSERT_NE(review, nullptr);
    temp.Write("UI Generation/Ui Elements/Demo-el-1.png", Picture(2, 2));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Removes the manifest of the case before; doing so when there is none is not an error.
        fs::remove(Elements() + "/Demo-el-1.manifest.json");
        if (c.manifest) temp.Write("UI Generation/Ui Elements/Demo-el-1.manifest.json", *c.manifest);
        // A new spy for each case, so index 0 is the first message of this very click.
        QSignalSpy status(&page, &AssetsPage::statusMessage);
        review->click();
        ASSERT_GE(status.count(), 1);
        EXPECT_EQ(status[0][0].toString(), QString::fromStdString(c.status));
    }
}

} // namespace
} // namespace qv::designer
