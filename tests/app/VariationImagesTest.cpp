/*
 * Runs VariationImages against real files in a temporary folder and then checks the session, the
 * disk and the cards built for the pages. A round trip goes from Save, which writes the history
 * and one file per picture, through Load, which brings back the variations without their bytes, to
 * Reload, which reads the picture files into a cache that Image and the card builders draw on. The
 * object also remembers between calls which history it has read or written and which picture files
 * it has read, so several tests make a second object to drop that memory. The failure tests put
 * folders, links or a size limit in the way of a write and compare the exact status text.
 */
#include "app/VariationImages.h"

#ifdef __linux__
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#endif

#include <future>
#include <mutex>
#include <thread>

#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/PictureCache.h"
#include "app/VariationCards.h"
#include "app/library/AssetsPage.h"
#include "tests/app/HistoryFixture.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

using fixture::EncodedPicture;
using fixture::PathIn;
using fixture::ReadBytes;
using fixture::SessionRig;

// Spells the folder layout out instead of calling FolderFor, so a change of layout in the product
// fails the tests. The stem is used as given and must already be sanitised.
qv::Path Picture(const qv::Path& base, const char* stem, const char* file) {
    return base.Child("UI Generation").Child(qv::String(stem) + "DesigneUi").Child(file);
}

TEST(VariationImagesTest, NamesFollowTheSanitisedStem) {
    struct Case {
        const char* name;
        const char* stem;
    };
    // The name is trimmed first, then each run of characters that are not kept becomes one
    // underscore. " My Synth! " turns into "My Synth!" and then "My_Synth_", while "üß" and "!!!"
    // shrink to a single "_". A name that is blank after trimming gives "Untitled".
    constexpr Case kCases[] = {{" My Synth! ", "My_Synth_"}, {"   ", "Untitled"},    {"!!!", "_"},
                               {"Pad Lab", "Pad_Lab"},       {"a.b-c_d", "a.b-c_d"}, {"Grüße", "Gr_e"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VariationImages::FileStem(c.name), c.stem);
    }
    // With a project file the history sits beside it and takes its name from that file, so both
    // "Other" and "/w" are ignored.
    EXPECT_EQ(VariationImages::HistoryPath(qv::Path("/p/Pad Lab.qvproj"), "Other", qv::Path("/w")).Text(),
              "/p/Pad_Lab.aigen");
    // Without a project path the name and the fallback folder decide instead.
    EXPECT_EQ(VariationImages::HistoryPath(qv::Path(), " My Synth! ", qv::Path("/w")).Text(),
              "/w/My_Synth_.aigen");
    // FolderFor sanitises the name itself, so callers pass it raw; FileName is given a stem that
    // is already sanitised.
    EXPECT_EQ(VariationImages::FolderFor(qv::Path("/b"), " My Synth! ").Text(),
              "/b/UI Generation/My_Synth_DesigneUi");
    EXPECT_EQ(VariationImages::FileName("My_Synth_", 12, "png"), "My_Synth_-12.png");
}

TEST(VariationImagesTest, ExtensionIsSniffedFromTheBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* extension;
    };
    // The first two bytes of a JPEG are not enough to be taken for one. Everything not recognised,
    // an empty picture included, falls back to "png", so a file name can be formed for any bytes.
    const Case kCases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, "jpg"}, {{0xFF, 0xD8}, "png"}, {{'G', 'I', 'F', '8'}, "png"}, {{}, "png"}};
    for (const Case& c : kCases) EXPECT_STREQ(VariationImages::Extension(c.bytes), c.extension);
}

TEST(VariationImagesTest, HistoryAndPicturesRoundTrip) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path history = base.Child("Synth.aigen");
    const auto png = EncodedPicture(30, 20, "PNG");
    const auto jpg = EncodedPicture(40, 10, "JPG");

    SessionRig made;
    made.Add(png);
    // The stored size of 1024 x 1536 differs on purpose from the encoded 40 x 10, so the card
    // checks below can tell which of the two was used.
    made.Add(jpg, "openai/gpt-image-2", 1024, 1536);
    VariationImages images;
    const VariationImages::SaveReport report = images.Save(made.session, history, base, "Synth");
    EXPECT_TRUE(report.Complete()) << report.StatusText().toStdString();
    EXPECT_EQ(ReadBytes(Picture(base, "Synth", "Synth-1.png")), png);
    EXPECT_EQ(ReadBytes(Picture(base, "Synth", "Synth-2.jpg")), jpg);

    SessionRig read;
    VariationImages readImages;
    // A second session and a second object make sure that what is checked from here on came from
    // the disk and not from memory.
    ASSERT_EQ(readImages.Load(read.session, history), VariationImages::LoadOutcome::Loaded);
    ASSERT_EQ(read.session.Variations().size(), 2u);
    // The history carries no picture bytes. Until Reload has read the folder, a loaded variation
    // has nothing to show.
    EXPECT_TRUE(read.session.Variations()[0].png.empty());
    readImages.Reload(read.session, base, "Synth");
    EXPECT_EQ(readImages.Image(read.session, 1), png);
    EXPECT_EQ(readImages.Image(read.session, 2), jpg);
    EXPECT_TRUE(AnyPictureDecodes(read.session, readImages));

    // The strip lists the newest variation first, but row stays the index in the session: the card
    // for id 2 comes first with row 1, the one for id 1 second with row 0.
    const auto strip = BuildStripCards(read.session, readImages, "Synth", 3, 2);
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_EQ(strip[0].fileName, "Synth-2.jpg");
    EXPECT_EQ(strip[0].row, 1);
    // A stored size wins over the decoded one, which would be 40 here.
    EXPECT_EQ(strip[0].width, 1024.0f);
    EXPECT_EQ(strip[1].fileName, "Synth-1.png");
    EXPECT_EQ(strip[1].row, 0);
    EXPECT_EQ(strip[1].width, 30.0f); // no stored size: the decoded one
    EXPECT_EQ(strip[1].height, 20.0f);

    // The gallery keeps the session's order, oldest first. Its label uses the trimmed name without
    // sanitising it, so "!" survives, and the size is added only where one was stored.
    auto gallery = BuildGalleryCards(read.session, readImages, " Synth! ");
    ASSERT_EQ(gallery.size(), 2u);
    EXPECT_EQ(gallery[0].label, "Synth!-1");
    EXPECT_EQ(gallery[1].label, "Synth!-2  (1024 x 1536)");

    AssetsPage page;
    page.SetProjectContext({}, "Synth", base);
    // Moving the gallery away must come after the checks on it above.
    page.RefreshAssets(AsPageCards<AssetsPage::VariationCard>(std::move(gallery)));
    QStringList captions;
    for (const QLabel* label : page.findChildren<QLabel*>()) captions << label->text();
    EXPECT_TRUE(captions.contains("Synth!-2  (1024 x 1536)"));
}

// The pages' own cards, with the same fields in the same order.
struct StripCard {
    QString fileName;
    QString prompt;
    int row = -1;
    std::vector<uint8_t> image;
    float width = 0.0f;
    float height = 0.0f;
};
struct GalleryCard {
    QString label;
    std::vector<uint8_t> image;
};

TEST(VariationImagesTest, CardsCopyIntoThePagesOwnTypes) {
    // Each field has its own value, so fields copied in the wrong order show up: with width and
    // height swapped, the height below would be 30 instead of 20.
    std::vector<VariationStripCard> strip{{"S-2.png", "pad", 1, {1, 2}, 30.0f, 20.0f}};
    const auto pageStrip = AsPageCards<StripCard>(std::move(strip));
    ASSERT_EQ(pageStrip.size(), 1u);
    EXPECT_EQ(pageStrip[0].fileName, "S-2.png");
    EXPECT_EQ(pageStrip[0].prompt, "pad");
    EXPECT_EQ(pageStrip[0].row, 1);
    EXPECT_EQ(pageStrip[0].image, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(pageStrip[0].height, 20.0f);
    std::vector<VariationGalleryCard> gallery{{"S-2", {3}}};
    const auto pageGallery = AsPageCards<GalleryCard>(std::move(gallery));
    ASSERT_EQ(pageGallery.size(), 1u);
    EXPECT_EQ(pageGallery[0].label, "S-2");
    EXPECT_EQ(pageGallery[0].image, (std::vector<uint8_t>{3}));
}

TEST(VariationImagesTest, PngHidesJpegAndUndecodablePicturesGetNoCard) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    // Save is not called in this test. The files are written by hand to get combinations that Save
    // would not leave behind.
    SessionRig rig;
    rig.Add(EncodedPicture(8, 8, "PNG"));
    rig.Add(EncodedPicture(8, 8, "PNG"));
    const qv::Path folder = VariationImages::EnsureFolder(base, "S");
    const auto png = EncodedPicture(5, 5, "PNG", Qt::blue);
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("S-1.png"), png).ok);
    // Both extensions exist for id 1, and the PNG has to win. This precedence is why Save must
    // also clear away an old PNG when it writes a JPEG for the same id.
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("S-1.jpg"), EncodedPicture(5, 5, "JPG")).ok);
    // These bytes are no picture at all. They are still read and returned by Image, and only the
    // card builder drops them because they do not decode.
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("S-2.jpg"), {'n', 'o', 'p', 'e'}).ok);

    VariationImages images;
    images.Reload(rig.session, base, "S");
    // What Reload finds on disk takes the place of the 8 x 8 picture the session still holds in
    // memory.
    EXPECT_EQ(images.Image(rig.session, 1), png);
    EXPECT_EQ(images.Image(rig.session, 2), (std::vector<uint8_t>{'n', 'o', 'p', 'e'}));
    const auto cards = BuildStripCards(rig.session, images, "S", 3, 2);
    // Id 2 gets no card, and the remaining one keeps row 0, its index in the session.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].row, 0);
}

TEST(VariationImagesTest, UnreadableHistoryIsKeptAsideBeforeANewOneIsWritten) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path history = base.Child("S.aigen");
    ASSERT_TRUE(qv::File::WriteAllText(history, "{ not json").ok);

    SessionRig rig;
    VariationImages images;
    // Unreadable is told apart from NoHistory, since here there is content that the next save must
    // not lose.
    EXPECT_EQ(images.Load(rig.session, history), VariationImages::LoadOutcome::Unreadable);
    rig.Add(EncodedPicture(8, 8, "PNG"));
    EXPECT_TRUE(images.Save(rig.session, history, base, "S").Complete());

    // The copy's name is the full file name with ".bak" appended, so S.aigen becomes S.aigen.bak
    // and the old extension stays visible.
    auto kept = qv::File::ReadAllText(qv::Path(history.Text() + ".bak"));
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.value, "{ not json");
    SessionRig again;
    VariationImages againImages;
    EXPECT_EQ(againImages.Load(again.session, history), VariationImages::LoadOutcome::Loaded);
    EXPECT_EQ(again.session.Variations().size(), 1u);

    // A readable history is replaced as usual.
    rig.Add(EncodedPicture(8, 8, "PNG"));
    EXPECT_TRUE(images.Save(rig.session, history, base, "S").Complete());
    kept = qv::File::ReadAllText(qv::Path(history.Text() + ".bak"));
    // Had the second save made a copy as well, this file would now hold the one-variation history
    // written by the first save.
    EXPECT_EQ(kept.value, "{ not json");
}

TEST(VariationImagesTest, HistoryAndPictureLinksOutOfTheirFolderAreReplaced) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const std::filesystem::path root(std::string(base.Text()));
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "project/UI Generation/SDesigneUi");
    // A shared project: its history and a picture are links to the user's files.
    std::filesystem::create_symlink("../home/.bash_aliases", root / "project/S.aigen");
    // A relative link target is resolved from the folder that holds the link. Three steps up from
    // SDesigneUi lead past "UI Generation" and "project" to the root, where "home" lies.
    std::filesystem::create_symlink("../../../home/.profile",
                                    root / "project/UI Generation/SDesigneUi/S-1.png");
    const qv::Path project = base.Child("project");

    SessionRig rig;
    VariationImages images;
    rig.Add(EncodedPicture(8, 8, "PNG"));
    EXPECT_TRUE(images.Save(rig.session, project.Child("S.aigen"), project, "S").Complete());
    // The link targets do not exist, so a write that followed a link would have created them here.
    // An empty folder shows that neither write did.
    EXPECT_TRUE(std::filesystem::is_empty(root / "home"));
    // symlink_status looks at the entry itself. Plain status would follow a link that was left in
    // place and could report a regular file anyway.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(root / "project/S.aigen")));
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(root / "project/UI Generation/SDesigneUi/S-1.png")));
}

TEST(VariationImagesTest, DifferingPictureFilesAreKeptAside) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path folder = VariationImages::EnsureFolder(base, "S");
    const auto old = EncodedPicture(8, 8, "PNG", Qt::green);
    // These bytes are a PNG in the place of id 2, whose new picture will be a JPEG and so gets
    // another file name.
    const auto oldJpegHidden = EncodedPicture(9, 9, "PNG", Qt::blue);
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("S-1.png"), old).ok);
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("S-2.png"), oldJpegHidden).ok);

    SessionRig rig;
    const auto first = EncodedPicture(8, 8, "PNG");
    const auto second = EncodedPicture(8, 8, "JPG");
    rig.Add(first);
    rig.Add(second);
    VariationImages images;
    EXPECT_TRUE(images.Save(rig.session, base.Child("S.aigen"), base, "S").Complete());
    EXPECT_EQ(ReadBytes(folder.Child("S-1.png")), first);
    // The old file differs from the new picture, so it is renamed with ".bak" appended before the
    // new one takes its place.
    EXPECT_EQ(ReadBytes(folder.Child("S-1.png.bak")), old);
    // The old "png" of id 2 would hide the new "jpg" when read back.
    EXPECT_EQ(ReadBytes(folder.Child("S-2.jpg")), second);
    // The old PNG has to leave its name even though the new file does not collide with it, as a
    // later Reload would prefer it over S-2.jpg.
    EXPECT_FALSE(qv::File::Exists(folder.Child("S-2.png")));
    EXPECT_EQ(ReadBytes(folder.Child("S-2.png.bak")), oldJpegHidden);

    // Rewriting the same bytes keeps no copy.
    ASSERT_TRUE(qv::File::Remove(folder.Child("S-1.png.bak")).ok);
    ASSERT_TRUE(qv::File::Remove(folder.Child("S-1.png")).ok);
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("S-1.png"), first).ok);
    // A new object has no memory of having written S-1.png, so only a comparison of the contents
    // can tell it that no copy is needed.
    VariationImages fresh;
    EXPECT_TRUE(fresh.Save(rig.session, base.Child("S.aigen"), base, "S").Complete());
    EXPECT_FALSE(qv::File::Exists(folder.Child("S-1.png.bak")));
}

TEST(VariationImagesTest, FailedWritesAreReportedAndTheRestIsWritten) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path folder = VariationImages::EnsureFolder(base, "S");
    // A folder where a file should go makes the write fail even for root.
    ASSERT_TRUE(qv::File::CreateDirectories(folder.Child("S-1.png")).ok);
    const qv::Path history = base.Child("S.aigen");

    SessionRig rig;
    rig.Add(EncodedPicture(8, 8, "PNG"));
    rig.Add(EncodedPicture(8, 8, "PNG"));
    VariationImages images;
    // The picture of id 1 fails, yet the history and the picture of id 2 are still written. A
    // single failure must not end the save.
    auto report = images.Save(rig.session, history, base, "S");
    EXPECT_TRUE(report.historyWritten);
    EXPECT_TRUE(qv::File::Exists(history));
    EXPECT_TRUE(qv::File::Exists(folder.Child("S-2.png")));
    EXPECT_EQ(report.StatusText(), "Could not save variation image S-1.png");

    ASSERT_TRUE(qv::File::Remove(history).ok);
    // The history now meets the same obstacle as S-1.png, which is still blocked. Both failures
    // end up in one status text, history first, joined by "; ".
    ASSERT_TRUE(qv::File::CreateDirectories(history).ok);
    report = images.Save(rig.session, history, base, "S");
    EXPECT_FALSE(report.historyWritten);
    EXPECT_EQ(report.StatusText(),
              "Could not save variation history; Could not save variation image S-1.png");

    // No folder for the pictures at all.
    const qv::Path blocked = base.Child("blocked");
    ASSERT_TRUE(qv::File::WriteAllText(blocked, "a file, not a folder").ok);
    // A fresh history name keeps the history writable, which leaves the folder as the only
    // failure. It is reported once for the folder and not once for each of the two pictures.
    report = images.Save(rig.session, base.Child("T.aigen"), blocked, "S");
    EXPECT_TRUE(report.historyWritten);
    EXPECT_EQ(report.StatusText(), QString("Could not create the variation image folder %1")
                                       .arg(ToQt(VariationImages::FolderFor(blocked, "S"))));
}

// A disk that fills up in the middle of a picture, as a file size limit.
// The GUI thread goes on while the history is written; of the saves made
// meanwhile only the newest is written next.
TEST(VariationImagesTest, HistoryIsWrittenOffTheCallingThreadNewestFirst) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path history = base.Child("S.aigen");
    SessionRig rig;
    VariationImages images;
    // The two promises fix the timing: "entered" tells the test that the first write has begun,
    // and "release" holds that write back until the later saves have been queued.
    std::promise<void> entered;
    std::promise<void> release;
    // The hook runs once per write and each run waits on the release. A plain future can be read
    // only once, so it is shared.
    const std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<size_t> counts;
    std::vector<std::thread::id> threads;
    // The hook is called on the writing thread with the document about to be written. It records
    // how many variations that document has, which identifies the save it came from.
    images.SetBeforeHistoryWrite([&](const qv::Json& document) {
        std::unique_lock<std::mutex> lock(mutex);
        counts.push_back(document.Find("variations")->items.size());
        threads.push_back(std::this_thread::get_id());
        // Only the first call may fulfil the promise, because a second set_value would throw. The
        // lock is given up before the wait so that it is not held while the thread is blocked.
        const bool first = counts.size() == 1;
        lock.unlock();
        if (first) entered.set_value();
        // The time limit lets the writer go on if the test never gets as far as releasing it.
        released.wait_for(std::chrono::seconds(10));
    });
    int failures = 0;
    const auto failed = [&](const VariationImages::SaveReport&) { ++failures; };

    rig.Add(EncodedPicture(8, 8, "PNG"));
    // The returned report can be complete although the history is still waiting to be written. It
    // covers the pictures, which have been dealt with by the time the call returns.
    EXPECT_TRUE(images.SaveInBackground(rig.session, history, base, "S", failed).Complete());
    entered.get_future().wait();
    // These saves hold 2 and 3 variations and arrive while the first write is blocked. The later
    // one replaces the earlier one in the queue.
    for (int i = 0; i < 2; ++i) {
        rig.Add(EncodedPicture(8, 8, "PNG"));
        EXPECT_TRUE(images.SaveInBackground(rig.session, history, base, "S", failed).Complete());
    }
    EXPECT_FALSE(qv::File::Exists(history));
    release.set_value();
    // Once this returns the writer is done, so the vectors can be read below without the mutex and
    // the history can be loaded.
    images.WaitForHistory();

    // Three saves led to two writes: the first with 1 variation and the newest with 3. The save
    // with 2 was overtaken and never reached the disk.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 3}));
    for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
    // The callback is for failures only and stays silent after a successful write.
    EXPECT_EQ(failures, 0);
    SessionRig reread;
    EXPECT_EQ(VariationImages().Load(reread.session, history), VariationImages::LoadOutcome::Loaded);
    EXPECT_EQ(reread.session.Variations().size(), 3u);
}

TEST(VariationImagesTest, AHistoryThatCannotBeWrittenInTheBackgroundSaysSo) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path folder = VariationImages::EnsureFolder(base, "S");
    const qv::Path history = base.Child("S.aigen");
    ASSERT_TRUE(qv::File::CreateDirectories(folder.Child("S-1.png")).ok);
    // A folder in the history's place makes the background write fail, on top of the picture that
    // is blocked in the same way.
    ASSERT_TRUE(qv::File::CreateDirectories(history).ok);

    SessionRig rig;
    rig.Add(EncodedPicture(8, 8, "PNG"));
    VariationImages images;
    QString told;
    const auto report = images.SaveInBackground(rig.session, history, base, "S",
                                                [&](const VariationImages::SaveReport& failed) {
                                                    EXPECT_FALSE(failed.historyWritten);
                                                    told = failed.StatusText();
                                                });
    // At this point only the picture's failure is known. The history's failure comes later through
    // the callback, whose report repeats the picture's so that its text can stand alone.
    EXPECT_EQ(report.StatusText(), "Could not save variation image S-1.png");
    // The macro keeps processing events while it retries, which gives a callback delivered through
    // the event loop the chance to run.
    QTRY_COMPARE(told, QString("Could not save variation history; Could not save variation image S-1.png"));
}

TEST(VariationImagesTest, PictureCutShortLeavesNoPartOfItBehind) {
#ifndef __linux__
    GTEST_SKIP() << "needs the file size limit of Linux";
#else
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    // Random pixels hardly compress. 300 x 300 pixels of three colour bytes make about 270,000
    // bytes, so the PNG stays well above the limit of 65,536 and the write is cut in the middle.
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate());
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG"));
    const std::vector<uint8_t> picture = ToBytes(encoded);
    constexpr rlim_t kLimit = 64 * 1024;
    ASSERT_GT(picture.size(), kLimit);

    SessionRig rig;
    const uint32_t id = rig.Add(picture);
    VariationImages images;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Only the soft limit is lowered. Raising it again up to an unchanged hard limit needs no
    // privilege.
    limited.rlim_cur = kLimit;
    // Going over the limit sends SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, so this has to come before the limit is set.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const VariationImages::SaveReport report = images.Save(rig.session, base.Child("S.aigen"), base, "S");
    // The limit holds for the whole process, so it is lifted right after the save and before any
    // expectation runs.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);

    // The history is far smaller than the limit and is written in full; only the picture fails.
    EXPECT_TRUE(report.historyWritten);
    EXPECT_EQ(report.StatusText(), "Could not save variation image S-1.png");
    // A cut file read back would hide the picture still held in memory.
    images.Reload(rig.session, base, "S");
    EXPECT_TRUE(images.Image(rig.session, id) == picture);
    // The failed picture is not taken as saved. The next save with the same object tries again,
    // and without the limit it succeeds.
    EXPECT_TRUE(images.Save(rig.session, base.Child("S.aigen"), base, "S").Complete());
    EXPECT_TRUE(ReadBytes(VariationImages::FolderFor(base, "S").Child("S-1.png")) == picture);
#endif
}

TEST(VariationImagesTest, RenamingOrMovingTheProjectKeepsEveryPicture) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const auto picture = EncodedPicture(8, 8, "PNG");
    {
        // The block ends the life of the session that holds the original bytes, leaving the file
        // on disk as the only source.
        SessionRig made;
        made.Add(picture);
        VariationImages images;
        ASSERT_TRUE(images.Save(made.session, base.Child("Old.aigen"), base, "Old").Complete());
    }
    // Read back, so the picture lives only in the cache.
    SessionRig rig;
    VariationImages images;
    ASSERT_EQ(images.Load(rig.session, base.Child("Old.aigen")), VariationImages::LoadOutcome::Loaded);
    images.Reload(rig.session, base, "Old");
    ASSERT_EQ(images.CachedCount(), 1u);

    // A rename saves into the new name's folder.
    EXPECT_TRUE(images.Save(rig.session, base.Child("New.aigen"), base, "New").Complete());
    EXPECT_EQ(ReadBytes(Picture(base, "New", "New-1.png")), picture);

    // A move reloads from the new folder before it saves: the picture stays,
    // and another project's file of the same name there is kept aside.
    const qv::Path moved = base.Child("moved");
    const auto foreign = EncodedPicture(8, 8, "PNG", Qt::yellow);
    const qv::Path movedFolder = VariationImages::EnsureFolder(moved, "New");
    ASSERT_TRUE(qv::File::WriteAllBytes(movedFolder.Child("New-1.png"), foreign).ok);
    // The cached picture came from another folder, so the file of the same name here does not
    // replace it. Within one folder a changed file does replace the cached picture.
    images.Reload(rig.session, moved, "New");
    EXPECT_EQ(images.Image(rig.session, 1), picture);
    EXPECT_TRUE(images.Save(rig.session, moved.Child("New.aigen"), moved, "New").Complete());
    EXPECT_EQ(ReadBytes(Picture(moved, "New", "New-1.png")), picture);
    EXPECT_EQ(ReadBytes(Picture(moved, "New", "New-1.png.bak")), foreign);
    // Neither the rename nor the move takes anything away from the folder used first.
    EXPECT_EQ(ReadBytes(Picture(base, "Old", "Old-1.png")), picture);
}

TEST(VariationImagesTest, AHistoryTheSessionNeverReadIsNeverOverwritten) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path history = base.Child("S.aigen");
    const qv::Path kept(history.Text() + ".bak");
    // Another program (a sync client) is still writing the file at load time.
    ASSERT_TRUE(qv::File::WriteAllText(history, "{ \"variations\": [").ok);
    SessionRig rig;
    VariationImages images;
    EXPECT_EQ(images.Load(rig.session, history), VariationImages::LoadOutcome::Unreadable);
    // Kept aside at once, whatever happens to the file next.
    EXPECT_EQ(qv::File::ReadAllText(kept).value, "{ \"variations\": [");

    // It finishes its write: a whole history of two variations.
    SessionRig theirs;
    theirs.Add(EncodedPicture(8, 8, "PNG"));
    theirs.Add(EncodedPicture(8, 8, "PNG"));
    VariationImages theirImages;
    // Written under another file name and by another object, so that "images" knows nothing of
    // this history. The stem "T" keeps its pictures out of the folder used by "S".
    ASSERT_TRUE(theirImages.Save(theirs.session, base.Child("theirs.aigen"), base, "T").Complete());
    const std::string complete = qv::File::ReadAllText(base.Child("theirs.aigen")).value;
    ASSERT_TRUE(qv::File::WriteAllText(history, complete).ok);

    rig.Add(EncodedPicture(8, 8, "PNG"));
    // The file has changed since the failed load, so its present content has to be kept as well.
    // It takes the place of the partial text in the one ".bak" file.
    EXPECT_TRUE(images.Save(rig.session, history, base, "S").Complete());
    EXPECT_EQ(qv::File::ReadAllText(kept).value, complete);
    SessionRig reread;
    VariationImages rereadImages;
    ASSERT_EQ(rereadImages.Load(reread.session, history), VariationImages::LoadOutcome::Loaded);
    // The session's single variation replaces the two from the other program; the histories are
    // not merged.
    EXPECT_EQ(reread.session.Variations().size(), 1u);

    // The history this object wrote itself is replaced as usual.
    rig.Add(EncodedPicture(8, 8, "PNG"));
    EXPECT_TRUE(images.Save(rig.session, history, base, "S").Complete());
    // A copy made by this second save would have put the one-variation history here and lost the
    // other program's.
    EXPECT_EQ(qv::File::ReadAllText(kept).value, complete);
}

// A Generate click reloads the history's pictures: only the files that are
// new or changed since they were read are read again.
TEST(VariationImagesTest, AReloadReadsOnlyNewAndChangedPictureFiles) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    SessionRig rig;
    for (int i = 0; i < 3; ++i) rig.Add(EncodedPicture(8, 8, "PNG"));
    VariationImages images;
    ASSERT_TRUE(images.Save(rig.session, base.Child("S.aigen"), base, "S").Complete());
    images.Reload(rig.session, base, "S");
    // Writing a picture does not count as having read it, so the first reload after the save reads
    // all three files.
    EXPECT_EQ(images.Count().reads, 3u);

    images.Reload(rig.session, base, "S");
    EXPECT_EQ(images.Count().reads, 3u) << "unchanged files were read again";
    EXPECT_EQ(images.CachedCount(), 3u);

    rig.Add(EncodedPicture(8, 8, "PNG"));
    ASSERT_TRUE(images.Save(rig.session, base.Child("S.aigen"), base, "S").Complete());
    images.Reload(rig.session, base, "S");
    EXPECT_EQ(images.Count().reads, 4u);

    // Another program's picture in a variation's place is read and shown.
    const auto replaced = EncodedPicture(40, 24, "PNG", Qt::blue);
    // Different sizes keep the test from depending on the file time alone, which may not move
    // between two quick writes.
    ASSERT_NE(replaced.size(), ReadBytes(Picture(base, "S", "S-2.png")).size());
    ASSERT_TRUE(qv::File::WriteAllBytes(Picture(base, "S", "S-2.png"), replaced).ok);
    images.Reload(rig.session, base, "S");
    // One more read for S-2.png makes five. The cache stays at four entries because the new bytes
    // take the place of the old ones under the same id.
    EXPECT_EQ(images.Count().reads, 5u);
    EXPECT_EQ(images.Image(rig.session, 2), replaced);
    EXPECT_EQ(images.CachedCount(), 4u);

    // A removed variation's picture leaves the cache.
    ASSERT_TRUE(rig.session.Remove(1));
    // The reload drops what no longer belongs to a variation and reads nothing for it, so the
    // cache goes from 4 to 3 while the read count stays at 5.
    images.Reload(rig.session, base, "S");
    EXPECT_EQ(images.Count().reads, 5u);
    EXPECT_EQ(images.CachedCount(), 3u);
    EXPECT_EQ(images.Cached(1), nullptr);
}

// Each click rebuilds every card: the pictures' bytes already looked up are
// not hashed again, and a picture read anew is.
TEST(VariationImagesTest, CardsLookUpOnlyPicturesReadSinceTheLastRefresh) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    SessionRig rig;
    for (int i = 0; i < 3; ++i) rig.Add(EncodedPicture(8, 8, "PNG"));
    VariationImages images;
    // This cache is shared by the whole process and may have been used by earlier tests, so only
    // differences of its counter mean anything.
    PictureCache& pictures = PictureCache::Shared();
    const auto save = [&] { EXPECT_TRUE(images.Save(rig.session, base.Child("S.aigen"), base, "S").Complete()); };
    // Goes through a whole refresh as a click would: reload, then the check for a decodable
    // picture, the gallery and the strip. The counter is taken after the reload, so only what
    // these three users ask for is measured.
    const auto lookupsOfARefresh = [&] {
        images.Reload(rig.session, base, "S");
        const uint64_t before = pictures.Count().lookups;
        EXPECT_TRUE(AnyPictureDecodes(rig.session, images));
        EXPECT_EQ(BuildGalleryCards(rig.session, images, "S").size(), rig.session.Variations().size());
        const auto strip = BuildStripCards(rig.session, images, "S", 3, 2);
        EXPECT_EQ(strip.size(), rig.session.Variations().size());
        return std::pair(pictures.Count().lookups - before, strip);
    };
    save();
    // Three users of three pictures cause 3 lookups and not 9, because a result is kept for the
    // later users within the same refresh.
    EXPECT_EQ(lookupsOfARefresh().first, 3u);
    EXPECT_EQ(lookupsOfARefresh().first, 0u);
    rig.Add(EncodedPicture(8, 8, "PNG"));
    save();
    EXPECT_EQ(lookupsOfARefresh().first, 1u);

    // Another program's picture in a variation's place is looked up again.
    const auto replaced = EncodedPicture(40, 24, "PNG", Qt::blue);
    ASSERT_NE(replaced.size(), ReadBytes(Picture(base, "S", "S-2.png")).size());
    ASSERT_TRUE(qv::File::WriteAllBytes(Picture(base, "S", "S-2.png"), replaced).ok);
    const auto [lookups, strip] = lookupsOfARefresh();
    EXPECT_EQ(lookups, 1u);
    ASSERT_EQ(strip.size(), 4u);
    // The strip runs from id 4 down to id 1, so index 2 is id 2 with row 1. It has no stored size,
    // and the decoded 40 x 24 shows that the new bytes were looked up.
    EXPECT_EQ(strip[2].row, 1);
    EXPECT_EQ(strip[2].width, 40.0f);
    EXPECT_EQ(strip[2].height, 24.0f);
}

// A hand-edited history may list an id twice: both stand for the one file,
// however often it is reloaded.
TEST(VariationImagesTest, AnIdListedTwiceKeepsItsPictureThroughReloads) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    const qv::Path history = base.Child("S.aigen");
    const auto picture = EncodedPicture(8, 8, "PNG");
    {
        SessionRig made;
        made.Add(picture);
        VariationImages images;
        ASSERT_TRUE(images.Save(made.session, history, base, "S").Complete());
    }
    auto text = qv::File::ReadAllText(history);
    ASSERT_TRUE(text.ok);
    auto document = qv::Json::Parse(text.value);
    ASSERT_TRUE(document.ok);
    // The pointer leads into "document", which therefore has to live until the entry has been
    // copied twice below.
    const qv::Json* list = document.value.Find("variations");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 1u);
    qv::Json twice = qv::Json::Array();
    twice.PushBack(list->items.front());
    twice.PushBack(list->items.front());
    qv::Json edited = qv::Json::Object();
    edited.Set("schema", qv::Json(1.0));
    edited.Set("variations", std::move(twice));
    ASSERT_TRUE(qv::File::WriteAllText(history, edited.Dump(true)).ok);

    SessionRig rig;
    VariationImages images;
    ASSERT_EQ(images.Load(rig.session, history), VariationImages::LoadOutcome::Loaded);
    // The load keeps both entries and does not drop the repeated id.
    ASSERT_EQ(rig.session.Variations().size(), 2u);
    // One round would prove too little: the first fills the cache, and the later ones go through a
    // cache that two entries share under one id.
    for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        images.Reload(rig.session, base, "S");
        EXPECT_EQ(images.Image(rig.session, 1), picture);
    }
}

TEST(VariationImagesTest, LoadEmptiesTheCacheAndReportsWhatItFound) {
    QTemporaryDir dir;
    const qv::Path base = PathIn(dir);
    SessionRig rig;
    rig.Add(EncodedPicture(8, 8, "PNG"));
    VariationImages images;
    ASSERT_TRUE(images.Save(rig.session, base.Child("S.aigen"), base, "S").Complete());
    images.Reload(rig.session, base, "S");
    ASSERT_EQ(images.CachedCount(), 1u);

    // Ids start at 1 in each session, so a picture left in the cache would turn up under the same
    // id in the next project. The load has to empty the cache even when it finds no file.
    SessionRig other;
    EXPECT_EQ(images.Load(other.session, base.Child("none.aigen")), VariationImages::LoadOutcome::NoHistory);
    EXPECT_EQ(images.CachedCount(), 0u);
    EXPECT_TRUE(images.Image(other.session, 1).empty());
}

} // namespace
} // namespace qv::designer
