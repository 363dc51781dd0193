/*
 * Drives a real AssetsPage over a temporary library folder and checks how the custom-element
 * gallery reads, imports and deletes its entries. The fixture points the page at one temporary
 * folder and keeps the files a user would pick in another; a test then loads, imports or clicks,
 * and reads back the card labels, the status signal and the disk. LoadCustomElements has its cards
 * ready when it returns, whereas an import or a deletion changes the disk at once and shows its
 * result through a later reload. Tests that look at cards or a success status after such a change
 * therefore wait in Reloaded() first. The dialog test queues its answers before the click that
 * opens the dialog, since that click blocks until the dialog closes.
 */
#include "app/library/AssetsPage.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/QtConvert.h"
#include "tests/app/AssetFixtures.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

namespace fs = std::filesystem;
using test::LabelsWithText;
using test::Picture;
using test::Svg;

// Works on the real file system and real widgets, so a test can compare what the page shows with
// what lies on disk.
class CustomElementsTest : public ::testing::Test {
protected:
    // The project path is left empty and the library root is passed as the third argument, so "UI
    // Generation" is created directly under temp.
    void SetUp() override {
        page.SetProjectContext(qv::Path(), "Demo",
                               ToQvPath(QString::fromStdString(temp.Root().generic_string())));
    }

    // Without a name this is the folder itself; with one, the path of an entry in it. Nothing is
    // created here.
    std::string Custom(const std::string& name = "") const {
        return temp / ("UI Generation/Custom Ui Elements" + (name.empty() ? "" : "/" + name));
    }
    std::string WriteCustom(const std::string& name, const std::string& bytes) const {
        return temp.Write("UI Generation/Custom Ui Elements/" + name, bytes);
    }
    // Files outside the library, as the user picks them.
    QString Source(const std::string& name, const std::string& bytes) const {
        // The file goes to the second temporary folder, so an import has to copy it and the folder
        // watcher does not see it being written.
        return QString::fromStdString(sources.Write(name, bytes));
    }
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted by byte value to be
        // comparable. Capitals therefore come before small letters.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The card's name labels, in gallery order.
    QStringList CardNames() {
        // The card is the delete button's parent, and its labels are found in the order they were
        // made: index 0 is the picture, index 1 the name. A label added before the name would
        // shift this and PictureOf().
        QStringList names;
        for (QPushButton* remove : DeleteButtons())
            names.append(remove->parentWidget()->findChildren<QLabel*>()[1]->text());
        return names;
    }
    QList<QPushButton*> DeleteButtons() {
        // Cards that a reload has replaced could otherwise still be found among the page's
        // children and be counted twice.
        test::DropReplacedWidgets();
        QList<QPushButton*> buttons;
        for (QPushButton* button : page.findChildren<QPushButton*>()) {
            // The tooltip is what tells a delete button from the page's other buttons, so its text
            // must match the page's letter for letter.
            if (button->toolTip() == "Delete this custom UI element") buttons.append(button);
        }
        return buttons;
    }
    // Until the reload that follows the page's own change has shown its
    // cards and told its status.
    void Reloaded() { QTRY_VERIFY_WITH_TIMEOUT(!page.ReloadRunning(), 30000); }
    // Gives the first card with this name, or null when there is none. The tests use the result
    // directly, so they ask for names that CardNames() or the setup leads them to expect.
    QLabel* PictureOf(const QString& name) {
        for (QPushButton* remove : DeleteButtons()) {
            const QList<QLabel*> labels = remove->parentWidget()->findChildren<QLabel*>();
            if (labels[1]->text() == name) return labels[0];
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the page goes first and its folders are still
    // there while it shuts down.
    qv::test::TempFolder temp;
    qv::test::TempFolder sources;
    AssetsPage page;
};

// Covers which entries become cards. The text file and slice-report.json get none, the extension
// is matched without regard to case, and an empty folder still counts as a sequence.
TEST_F(CustomElementsTest, FolderEntriesBecomeElementsSortedByName) {
    WriteCustom("b.jpeg", Picture(3, 3, 0xff00ff00, "JPEG"));
    WriteCustom("a.PNG", Picture(3, 3));
    WriteCustom("C.svg", Svg("viewBox=\"0 0 16 16\""));
    WriteCustom("notes.txt", "text");
    WriteCustom("slice-report.json", "[]");
    fs::create_directories(Custom("seq"));
    page.LoadCustomElements();

    // The order ignores case: by byte value "C" would stand before "a" and "b".
    EXPECT_EQ(CardNames(), QStringList({"a", "b", "C", "seq"}));
    EXPECT_EQ(LabelsWithText(page, "SVG").size(), 1);
    // A folder without any frame is still told as one frame, at the default of 24 fps.
    EXPECT_EQ(LabelsWithText(page, "PNG SEQUENCE • 1 frames @24fps").size(), 1);
    EXPECT_EQ(PictureOf("seq")->text(), "no preview");
    EXPECT_EQ(PictureOf("a")->pixmap().size(), QSize(3, 3));
    EXPECT_EQ(PictureOf("C")->pixmap().size(), QSize(200, 200)) << "small SVG files are enlarged";
    EXPECT_EQ(LabelsWithText(page, "Upload").size(), 1);
}

// Five folders cover the sources of a sequence's name, rate, frame count and preview: no manifest,
// a full one, one with a fractional rate and no frames, one that does not parse, and one whose
// frame path leads out of the folder.
TEST_F(CustomElementsTest, SequencesReadTheirManifestOrCountTheirFrames) {
    WriteCustom("plain/f1.png", Picture(10, 10));
    WriteCustom("plain/f10.png", Picture(20, 20));
    WriteCustom("plain/f2.png", Picture(20, 20));
    WriteCustom("plain/readme.txt", "text");
    WriteCustom("named/sequence.json", R"({"name": "Big Knob", "fps": 30, "frames": ["k2.png", "k1.png"]})");
    WriteCustom("named/k2.png", Picture(6, 6));
    WriteCustom("fraction/sequence.json", R"({"fps": 12.5, "frames": []})");
    WriteCustom("fraction/a.png", Picture(2, 2));
    WriteCustom("broken/sequence.json", "{");
    // A first frame outside the folder is not read.
    temp.Write("outside.png", Picture(30, 30));
    // From UI Generation/Custom Ui Elements/escape, three steps up reach the temporary root, where
    // outside.png does exist. The 2x2 preview checked below therefore comes from a.png because the
    // listed path was refused, not because its file was absent.
    WriteCustom("escape/sequence.json", R"({"frames": ["../../../outside.png"]})");
    WriteCustom("escape/a.png", Picture(2, 2));
    page.LoadCustomElements();

    // "Big Knob" comes from the manifest of the folder "named"; the other four have no name in a
    // readable manifest and show their folder's name.
    EXPECT_EQ(CardNames(), QStringList({"Big Knob", "broken", "escape", "fraction", "plain"}));
    EXPECT_EQ(PictureOf("escape")->pixmap().size(), QSize(2, 2));
    EXPECT_EQ(PictureOf("plain")->pixmap().size(), QSize(10, 10)) << "f1.png comes first";
    // The folder "plain" holds f1, f2 and f10; its readme.txt is not counted as a frame.
    EXPECT_EQ(LabelsWithText(page, "PNG SEQUENCE • 3 frames @24fps").size(), 1);
    // The manifest lists k2.png first, and the preview follows that order. k1.png was never
    // written, yet it counts towards the two frames because the manifest's list is what is
    // counted.
    EXPECT_EQ(PictureOf("Big Knob")->pixmap().size(), QSize(6, 6));
    EXPECT_EQ(LabelsWithText(page, "PNG SEQUENCE • 2 frames @30fps").size(), 1);
    // "fraction" asks for 12.5 fps and is shown at 24. "broken" has no frames at all and
    // "fraction" lists none, but both still show one.
    EXPECT_EQ(LabelsWithText(page, "PNG SEQUENCE • 1 frames @24fps").size(), 3)
        << "escape, fraction and broken";
}

// Covers the sizes an SVG can fail or succeed with: a zero view box, a wide one and a document
// that does not parse. The first two files that cannot be drawn keep their cards and say "no
// preview".
TEST_F(CustomElementsTest, SvgWithoutAUsableSizeHasNoPreview) {
    // Qt measures a document without a view box by its content.
    WriteCustom("empty.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 0\"></svg>");
    WriteCustom("wide.svg", Svg("viewBox=\"0 0 520 100\""));
    WriteCustom("broken.svg", "<svg");
    page.LoadCustomElements();
    EXPECT_EQ(PictureOf("empty")->text(), "no preview");
    EXPECT_EQ(PictureOf("broken")->text(), "no preview");
    // A width of 520 is brought down to 260, half the size, so the height of 100 becomes 50.
    EXPECT_EQ(PictureOf("wide")->pixmap().size(), QSize(260, 50));
}

// The steps build on one another in the same folder: each import meets the files left by the ones
// before, which is how the numbered names come about.
TEST_F(CustomElementsTest, UploadsAreSanitisedAndNeverReplaceAFile) {
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    const std::string png = Picture(4, 4);
    const QString knob = Source("my knob!.png", png);
    // The space and the exclamation mark each turn into an underscore, giving my_knob_.png. The
    // same file picked again below finds that name taken and becomes my_knob__2.png.
    page.ImportCustomElementFiles({knob}, false, 24);
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(), "Added 1 custom UI element(s)");
    // One file, or an SVG file among them, is never a sequence.
    page.ImportCustomElementFiles({knob}, true, 24);
    // The sequence flag is set, but the SVG among the files makes the page import them one by one,
    // which the status "Added 2" confirms.
    page.ImportCustomElementFiles({Source("photo.big.png", png), Source("c.svg", Svg("viewBox=\"0 0 4 4\""))},
                                  true, 24);
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(), "Added 2 custom UI element(s)");
    // The broken SVG is left out while the picture beside it is still copied. Its name is taken,
    // and the number goes before the last extension: photo.big_2.png.
    page.ImportCustomElementFiles({Source("photo.big.png", png), Source("bad.svg", "<svg")}, false, 24);
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(), "Added 1 custom UI element(s); skipped 1 invalid SVG file(s)");
    // All dots would name the folder itself or its parent.
    page.ImportCustomElementFiles({Source("...", png)}, false, 24);
    Reloaded();

    // The name "..." was replaced by "Untitled", without an extension. The file is in the folder
    // but has no card, so it is missing from the gallery's list below.
    EXPECT_EQ(Names(Custom()),
              std::vector<std::string>({"Untitled", "c.svg", "my_knob_.png", "my_knob__2.png",
                                        "photo.big.png", "photo.big_2.png"}));
    EXPECT_EQ(qv::test::ReadFile(Custom("my_knob__2.png")), png);
    EXPECT_EQ(CardNames(), QStringList({"c", "my_knob_", "my_knob__2", "photo.big", "photo.big_2"}));
}

// Checks the timing of a change: the import or deletion itself says nothing, then the reload shows
// the cards and sends the status along with them.
TEST_F(CustomElementsTest, AnUploadOrADeletionIsShownByAReloadOnWorkersWithItsStatus) {
    const std::thread::id gui = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> decoded;
    // The hook is called on worker threads, so the list needs the lock. A decode on the GUI thread
    // would add a suffix to the name and make the comparison below fail.
    page.decodeHook = [&](const qv::Path& file) {
        std::lock_guard lock(mutex);
        decoded.push_back(file.Filename() + (std::this_thread::get_id() == gui ? " on the GUI thread" : ""));
    };
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    page.ImportCustomElementFiles({Source("knob.png", Picture(4, 4))}, false, 24);
    EXPECT_EQ(status.count(), 0) << "told with its card";
    Reloaded();
    EXPECT_EQ(CardNames(), QStringList({"knob"}));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.last()[0].toString(), "Added 1 custom UI element(s)");
    {
        std::lock_guard lock(mutex);
        // One entry means that the new picture was decoded once, and on a worker.
        EXPECT_EQ(decoded, std::vector<std::string>{"knob.png"});
    }

    DeleteButtons()[0]->click();
    // The count is still that of the upload: the deletion's own message waits for its reload.
    EXPECT_EQ(status.count(), 1);
    Reloaded();
    EXPECT_TRUE(CardNames().isEmpty());
    EXPECT_EQ(status.last()[0].toString(), "Deleted custom UI element 'knob'");
    // The reload also rewrites the index, so the deleted element must be gone from it as well.
    EXPECT_EQ(qv::test::ReadFile(temp / "UI Generation/assets-index.json").find("knob"), std::string::npos);
}

TEST_F(CustomElementsTest, AFileThatCannotBeCopiedIsReportedAndNotCounted) {
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    // The path of gone.png is only put together, never written, so copying it fails on opening.
    // The failure belongs to that file alone: a.png is still added, and both outcomes share one
    // message.
    page.ImportCustomElementFiles(
        {Source("a.png", Picture(2, 2)), QString::fromStdString(sources / "gone.png")}, false, 24);
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(),
              "Added 1 custom UI element(s); could not copy 1 file(s): cannot open for read");
    EXPECT_EQ(Names(Custom()), std::vector<std::string>({"a.png"}));
}

// The frames are picked in the order 3, 1, 2 and must come out as 1, 2, 3. The sequence is called
// "knob", the part the file names share without the separator before the number.
TEST_F(CustomElementsTest, SequenceUploadSortsTheFramesAndWritesItsManifest) {
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    const QStringList frames = {Source("knob-03.png", Picture(2, 2, 0xff000003)),
                                Source("knob-01.png", Picture(6, 4, 0xff000001)),
                                Source("knob-02.png", Picture(2, 2, 0xff000002))};
    page.ImportCustomElementFiles(frames, true, 12);
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(), "PNG Sequence 'knob' added (3 frames @12fps)");
    // Compared byte for byte, so indentation, key order and the final newline matter. Width 6 and
    // height 4 are those of knob-01.png, the first frame after sorting; the first one picked is
    // 2x2.
    EXPECT_EQ(qv::test::ReadFile(Custom("knob/sequence.json")), "{\n"
                                                                "    \"fps\": 12,\n"
                                                                "    \"frames\": [\n"
                                                                "        \"knob-01.png\",\n"
                                                                "        \"knob-02.png\",\n"
                                                                "        \"knob-03.png\"\n"
                                                                "    ],\n"
                                                                "    \"height\": 4,\n"
                                                                "    \"name\": \"knob\",\n"
                                                                "    \"width\": 6\n"
                                                                "}\n");
    EXPECT_EQ(qv::test::ReadFile(Custom("knob/knob-02.png")), Picture(2, 2, 0xff000002));
    EXPECT_EQ(LabelsWithText(page, "PNG SEQUENCE • 3 frames @12fps").size(), 1);
    EXPECT_EQ(PictureOf("knob")->pixmap().size(), QSize(6, 4));

    // The folder name is taken now, so the copy goes to knob_2 while the manifest keeps the name
    // "knob". The files are looked up without waiting, because the import has written them before
    // it returns.
    page.ImportCustomElementFiles(frames, true, 12);
    EXPECT_TRUE(fs::exists(Custom("knob_2/knob-03.png")));
    EXPECT_NE(qv::test::ReadFile(Custom("knob_2/sequence.json")).find("\"name\": \"knob\""),
              std::string::npos);
}

// Each case leads to a folder name of its own, because they share one library and a name used
// twice would gain a number.
TEST_F(CustomElementsTest, SequenceNamesAndFrameOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string folder;
        // Holds the expected names with the line breaks and indentation of the manifest, so that a
        // match proves both their order and that nothing stands between them.
        std::string frames;
    };
    // In the first case text order would put knob_10 before knob_2; by number it comes last. In
    // the second the names share no text to take a name from, so the folder is called "1" after
    // the first sorted file, although 2.png was picked first.
    const Case kCases[] = {
        {"numbers, not text, order frames",
         {"knob_2.png", "knob_10.png", "knob_1.png"},
         "knob",
         "\"knob_1.png\",\n        \"knob_2.png\",\n        \"knob_10.png\""},
        {"all digits take the first file's name",
         {"2.png", "1.png", "3.png"},
         "1",
         "\"1.png\",\n        \"2.png\",\n        \"3.png\""},
        {"unsafe characters",
         {"my knob 1.png", "my knob 2.png"},
         "my_knob",
         "\"my_knob_1.png\",\n        \"my_knob_2.png\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the picked files keep exactly the names given in the
        // table.
        qv::test::TempFolder picked;
        QStringList files;
        for (const std::string& file : c.files)
            files.append(QString::fromStdString(picked.Write(file, Picture(1, 1))));
        page.ImportCustomElementFiles(files, true, 24);
        const std::string manifest = qv::test::ReadFile(Custom(c.folder + "/sequence.json"));
        EXPECT_NE(manifest.find(c.frames), std::string::npos) << manifest;
    }
}

TEST_F(CustomElementsTest, DeletingRemovesTheCardsEntryAtOnce) {
    WriteCustom("knob/k1.png", Picture(2, 2));
    WriteCustom("icon.png", Picture(2, 2));
    page.LoadCustomElements();
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    ASSERT_EQ(CardNames(), QStringList({"icon", "knob"}));

    // The gallery is sorted, so index 1 is the folder "knob". It goes together with the frame
    // inside it.
    DeleteButtons()[1]->click();
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(), "Deleted custom UI element 'knob'");
    EXPECT_FALSE(fs::exists(Custom("knob")));
    EXPECT_EQ(CardNames(), QStringList({"icon"}));

    // The file vanishes between the drawing of its card and the click. No events are handled in
    // between, so the card is still there, and deleting what is already gone counts as a success.
    QPushButton* remove = DeleteButtons()[0];
    fs::remove(Custom("icon.png"));
    remove->click();
    Reloaded();
    EXPECT_EQ(status.last()[0].toString(), "Deleted custom UI element 'icon'");
    EXPECT_TRUE(CardNames().isEmpty());
}

// A link to a folder and a link to a file, both in the library with their targets outside it.
// Following either one while deleting would destroy files that do not belong to the library.
TEST_F(CustomElementsTest, DeletingALinkRemovesOnlyTheLink) {
    qv::test::TempFolder outside;
    outside.Write("keep/frame1.png", Picture(2, 2));
    outside.Write("keep.png", Picture(2, 2));
    fs::create_directory_symlink(outside / "keep", Custom("linked"));
    fs::create_symlink(outside / "keep.png", Custom("linked.png"));
    page.LoadCustomElements();
    // Both cards read "linked" because the file's extension is not shown.
    ASSERT_EQ(CardNames(), QStringList({"linked", "linked"}));
    for (QPushButton* remove : DeleteButtons()) remove->click();

    // symlink_status looks at the link itself. A plain exists() follows it and would also say no
    // for a link that is left behind without a target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Custom("linked"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Custom("linked.png"))));
    EXPECT_TRUE(fs::exists(outside / "keep/frame1.png"));
    EXPECT_TRUE(fs::exists(outside / "keep.png"));
}

TEST_F(CustomElementsTest, NothingOutsideTheLibraryIsDeleted) {
    // The custom folder itself leads out of "UI Generation".
    qv::test::TempFolder outside;
    outside.Write("elsewhere/seq/frame1.png", Picture(2, 2));
    outside.Write("elsewhere/photo.png", Picture(2, 2));
    // The folder made by SetUp is replaced by a link, so that entries that look like library files
    // really lie somewhere else.
    fs::remove_all(Custom());
    fs::create_directory_symlink(outside / "elsewhere", Custom());
    page.LoadCustomElements();
    ASSERT_EQ(CardNames(), QStringList({"photo", "seq"}));
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    for (QPushButton* remove : DeleteButtons()) remove->click();

    // A refusal is told at once, one message for each click, so there is no wait for a reload
    // here. The first is about "photo", which sorts before "seq".
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status[0][0].toString(), "Could not delete 'photo': it is not inside the UI Generation folder");
    EXPECT_TRUE(fs::exists(outside / "elsewhere/seq/frame1.png"));
    EXPECT_TRUE(fs::exists(outside / "elsewhere/photo.png"));
}

// Runs body on the modal window once it is shown, from the event loop that
// shows it; a window under it (given as below) does not count.
template <typename Body>
void WhenModal(Body body, QWidget* below = nullptr, int attempts = 500) {
    // Has to be called before the modal window opens, as that call blocks and the timer fires
    // inside the window's own event loop. Each round without a window queues another one 10 ms
    // later, so 500 attempts give up after about five seconds. The lambda copies body because this
    // function has long returned by then; whatever body refers to must still exist.
    QTimer::singleShot(10, [body, below, attempts] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == below) {
            if (attempts > 0)
                WhenModal(body, below, attempts - 1);
            else
                ADD_FAILURE() << "no modal window appeared";
            return;
        }
        body(modal);
    });
}

// Compares the whole caption and returns null if no button has it.
QPushButton* ButtonIn(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

TEST_F(CustomElementsTest, UploadDialogImportsThePickedFramesAsOneSequence) {
    page.LoadCustomElements();
    QPushButton* upload = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        // The upload button has no caption to search for, so it is recognised by being empty and
        // 72 by 72 pixels.
        if (button->text().isEmpty() && button->size() == QSize(72, 72)) upload = button;
    }
    ASSERT_NE(upload, nullptr);
    // The file dialog opens on the working folder.
    test::WriteCwd("fader_1.png", Picture(3, 5));
    test::WriteCwd("fader_2.png", Picture(3, 5));

    bool addWasDisabled = false;
    bool fpsFollowedTheBox = false;
    // Queued before the click on the upload button further down. Capturing locals by reference
    // works because that click returns after the dialog has closed.
    WhenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Upload Custom UI Elements");
        addWasDisabled = !ButtonIn(dialog, "Add")->isEnabled();
        auto* sequence = dialog->findChild<QCheckBox*>();
        auto* fps = dialog->findChild<QSpinBox*>();
        // The frame rate must be locked before the box is ticked and open after it; both halves
        // are needed to show that it follows the box.
        const bool offBefore = !fps->isEnabled();
        sequence->setChecked(true);
        fpsFollowedTheBox = offBefore && fps->isEnabled();
        fps->setValue(30);
        // The upload dialog is passed as the window below. It stays the active modal window until
        // the file dialog opens, and would otherwise be taken for it.
        WhenModal(
            [dialog](QWidget* files) {
                auto* picker = qobject_cast<QFileDialog*>(files);
                ASSERT_NE(picker, nullptr);
                picker->setDirectory(QDir::currentPath());
                // "fileNameEdit" is the object name of the line edit in Qt's own file dialog, and
                // quoted names separated by a space select several files. They are typed in
                // reverse order, which the import has to sort out.
                files->findChild<QLineEdit*>("fileNameEdit")->setText("\"fader_2.png\" \"fader_1.png\"");
                // accept() is protected in QFileDialog, but as a slot it can be invoked by name.
                QMetaObject::invokeMethod(picker, "accept");
            },
            dialog);
        // Returns once the file dialog has closed.
        ButtonIn(dialog, "Choose Files...")->click();
        ButtonIn(dialog, "Add")->click();
    });
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    upload->click();
    Reloaded();

    EXPECT_TRUE(addWasDisabled);
    EXPECT_TRUE(fpsFollowedTheBox);
    ASSERT_GE(status.count(), 1);
    // The 30 comes from the dialog's spin box, which shows that its value reaches the import.
    EXPECT_EQ(status.last()[0].toString(), "PNG Sequence 'fader' added (2 frames @30fps)");
    EXPECT_TRUE(fs::exists(Custom("fader/fader_1.png")));
}

} // namespace
} // namespace qv::designer
