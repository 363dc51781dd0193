/*
 * Checks the assets-index.json file that a load of the page writes for the whole library. The
 * tests fill a temporary library, call one of the page's loads and compare the index with exact
 * text or with a stored file. The rest is about how the file is written: what happens when a
 * folder or a link stands in its place, and that an index with unchanged content is left alone.
 */
#include "app/library/AssetsPage.h"

#include <chrono>
#include <filesystem>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/QtConvert.h"
#include "tests/app/AssetFixtures.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

namespace fs = std::filesystem;
using test::Picture;
using test::Svg;

// The test data folder comes from a macro set by the build.
const fs::path kData = QV_APP_TEST_DATA;

class AssetsIndexTest : public ::testing::Test {
protected:
    // The project name has spaces around it on purpose: the index and the file names in these
    // tests use the trimmed "Demo".
    void SetUp() override {
        page.SetProjectContext(qv::Path(), " Demo ",
                               ToQvPath(QString::fromStdString(temp.Root().generic_string())));
    }
    std::string Index() const { return qv::test::ReadFile(temp / "UI Generation/assets-index.json"); }
    void Write(const std::string& name, const std::string& bytes) const {
        temp.Write("UI Generation/" + name, bytes);
    }

    qv::test::TempFolder temp;
    AssetsPage page;
};

TEST_F(AssetsIndexTest, EmptyLibrary) {
    page.LoadBackgrounds();
    // The whole text is compared, including the way an empty list is written, with its brackets on
    // separate lines.
    EXPECT_EQ(Index(), "{\n"
                       "    \"assets\": [\n"
                       "    ],\n"
                       "    \"generator\": \"Quorvel Designer\",\n"
                       "    \"project\": \"Demo\"\n"
                       "}\n");
}

// Mixes files that belong in the library with ones that test its edges: a nested folder, another
// project's stem, notes, manifests, a broken SVG, fractional sizes and an empty sequence folder.
// The expected text is a stored file, so a change to a name or size here needs the same change
// there.
TEST_F(AssetsIndexTest, ListsEveryFileOfTheLibraryWithItsSize) {
    Write("DemoDesigneUi/Demo-2.jpg", Picture(12, 8, 0xff808080, "JPEG"));
    Write("DemoDesigneUi/Demo-1.png", Picture(30, 20));
    Write("DemoDesigneUi/nested/skipped.png", Picture(1, 1));
    Write("OldDesigneUi/Old-1.png", Picture(1, 1));
    Write("Ui Backgrounds/Demo-bg-2.png", Picture(64, 48));
    Write("Ui Backgrounds/Demo-bg-10.png", Picture(32, 24));
    Write("Ui Backgrounds/Old-bg-1.png", Picture(16, 12));
    Write("Ui Elements/Demo-el-1.png", Picture(40, 40));
    Write("Ui Elements/Demo-el-1.manifest.json", "{}");
    Write("Ui Elements/notes.txt", "text");
    Write("Custom Ui Elements/Icon.SVG", Svg("viewBox=\"0 0 31.6 9.5\""));
    Write("Custom Ui Elements/badge.svg", Svg("width=\"24\" height=\"24\""));
    Write("Custom Ui Elements/broken.svg", "<svg");
    Write("Custom Ui Elements/photo.png", Picture(5, 7));
    Write("Custom Ui Elements/slice-report.json", "[]");
    Write("Custom Ui Elements/knob/sequence.json",
          R"({"name": "knob", "fps": 30, "frames": ["k2.png", "k1.png"]})");
    Write("Custom Ui Elements/knob/k1.png", Picture(9, 9));
    Write("Custom Ui Elements/knob/k2.png", Picture(10, 11));
    Write("Custom Ui Elements/frames/frame_02.png", Picture(3, 3));
    Write("Custom Ui Elements/frames/frame_01.png", Picture(4, 4));
    Write("Custom Ui Elements/listed/sequence.json", R"({"fps": 12.5, "frames": []})");
    Write("Custom Ui Elements/listed/a.png", Picture(2, 2));
    fs::create_directories(temp / "UI Generation/Custom Ui Elements/empty");
    Write("Custom Ui Elements/escape/sequence.json", R"({"frames": ["../photo.png"]})");
    Write("Custom Ui Elements/escape/a.png", Picture(2, 2));

    // Loading one gallery is enough, because the index covers the other folders too.
    page.LoadCustomElements();
    EXPECT_EQ(Index(), qv::test::ReadFile(kData / "assets-index.json"));
}

TEST_F(AssetsIndexTest, AFolderWhereTheIndexGoesIsReportedAndKept) {
    // The folder has something in it, so it cannot simply be swapped for a file.
    fs::create_directories(temp / "UI Generation/assets-index.json/inside");
    Write("Ui Backgrounds/Demo-bg-1.png", Picture(2, 2));
    QSignalSpy status(&page, &AssetsPage::statusMessage);
    page.LoadBackgrounds();
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status[0][0].toString().startsWith("Could not write the asset index: "))
        << status[0][0].toString().toStdString();
    EXPECT_TRUE(fs::is_directory(temp / "UI Generation/assets-index.json/inside"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp / "UI Generation"))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    // Besides the three library folders there is just the blocked index, so the failed write has
    // left no temporary file behind. Capitals sort before the small "a".
    EXPECT_EQ(left, std::vector<std::string>(
                        {"Custom Ui Elements", "Ui Backgrounds", "Ui Elements", "assets-index.json"}));

    // The reload ends on the failure, not on "Assets updated".
    status.clear();
    // The new file lies in a watched folder and sets off a reload by itself; the wait picks up its
    // message.
    Write("Ui Elements/Demo-el-1.png", Picture(2, 2));
    ASSERT_TRUE(status.wait(5000));
    EXPECT_TRUE(status.last()[0].toString().startsWith("Could not write the asset index: "));
}

TEST_F(AssetsIndexTest, AnIndexLinkOutOfTheLibraryIsReplacedNotFollowed) {
    // A shared project whose index is a dangling link to a file of the user's.
    const fs::path home = temp / "home";
    fs::create_directories(home);
    // The link is relative to the folder it lies in, so it leads to home/.bash_aliases, which does
    // not exist. Writing through it would create that file.
    fs::create_symlink("../home/.bash_aliases", temp / "UI Generation/assets-index.json");
    page.LoadBackgrounds();
    EXPECT_FALSE(fs::exists(home / ".bash_aliases"));
    // symlink_status does not follow links, so this holds only if a real file has taken the link's
    // place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp / "UI Generation/assets-index.json")));
    EXPECT_NE(Index().find("\"generator\": \"Quorvel Designer\""), std::string::npos);
}

TEST_F(AssetsIndexTest, AnIndexThatIsUpToDateIsNotWrittenAgain) {
    Write("Ui Backgrounds/Demo-bg-1.png", Picture(2, 2));
    page.LoadBackgrounds();
    const fs::path index = temp / "UI Generation/assets-index.json";
    const std::string written = Index();
    // Marked so that a rewrite, even of the same bytes, would show.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Set after the first load, which does write the index. A day in the past cannot be mistaken
    // for the time of a new write.
    fs::last_write_time(index, stamp);
    page.LoadBackgrounds();
    page.LoadElements();
    EXPECT_EQ(fs::last_write_time(index), stamp);
    EXPECT_EQ(Index(), written);
    // A change in the library is written.
    Write("Ui Elements/Demo-el-1.png", Picture(2, 2));
    // The new element sheet changes the content, so this load has to write where the two before it
    // did not.
    page.LoadElements();
    EXPECT_NE(Index(), written);
}

} // namespace
} // namespace qv::designer
