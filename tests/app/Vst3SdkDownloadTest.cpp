/*
 * Runs Vst3SdkDownload against a loopback server that plays the code hosting site, so a whole
 * download, from question to assembled folder, takes place on the test machine. The fixture builds
 * one zip per SDK part, installs an environment that points at the server and a temporary
 * application folder, and puts an older copy where the SDK will go. A test then alters the
 * archives, the server's behaviour or the size limits and starts the download. What it checks
 * afterwards is the recorded boxes, the requests that arrived, the signals and the folders on
 * disk.
 */
#include "app/Vst3SdkDownload.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/SdkDiscovery.h"
#include "app/ShellEnvironment.h"
#include "tests/app/LoopbackHttpServer.h"
#include "tests/app/PrintQString.h"
#include "tests/app/ZipWriter.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

using test::LoopbackHttpServer;
using test::MakeZip;
using test::ZipEntry;

// Its two public settings, vst3Variable and searchPath, have to be set before the object is handed
// to ShellEnvironment::Install, because the test gives up its pointer there.
class DownloadEnvironment : public ShellEnvironment {
public:
    DownloadEnvironment(QString base, QString app) : base(std::move(base)), app(std::move(app)) {}
    QString CodeHostingBaseUrl() const override { return base; }
    QString ApplicationFolder() const override { return app; }
    // Answers for one variable and reports any other as empty, so settings of the machine that
    // runs the tests do not get in by this way.
    QString Variable(const char* name) const override {
        return QLatin1String(name) == QLatin1String("QV_VST3_SDK_DIR") ? vst3Variable : QString();
    }
    QStringList ExecutableSearchPath() const override {
        // Left unset, the real search path applies and the unzip tool can be found; a value
        // replaces the path entirely, which is how a test hides the tool.
        return searchPath ? *searchPath : ShellEnvironment::ExecutableSearchPath();
    }
    QString base;
    QString app;
    QString vst3Variable;
    std::optional<QStringList> searchPath;
};

// Answers the question with Yes and records every box.
class AnsweredDownload : public Vst3SdkDownload {
public:
    using Vst3SdkDownload::Vst3SdkDownload;
    // The kind is "question", "information" or "warning", after the method that was called;
    // Warning() selects on it.
    struct Box {
        QString kind, title, text;
    };
    // Returns at once instead of opening a modal box, so Start() goes on without anyone at the
    // screen.
    bool Ask(const QString& title, const QString& text) override {
        boxes.push_back({"question", title, text});
        return answer;
    }
    void Inform(const QString& title, const QString& text) override { boxes.push_back({"information", title, text}); }
    void Warn(const QString& title, const QString& text) override { boxes.push_back({"warning", title, text}); }

    bool answer = true;
    std::vector<Box> boxes;
};

// Builds an entry name inside the single top folder that wraps an archive: "vst3_base" and
// "README.md" give "vst3_base-v3.8.1_build_84/README.md". The assembled SDK is expected without
// that folder, as base/README.md.
std::string Wrapped(const char* repository, const std::string& path) {
    return std::string(repository) + "-v3.8.1_build_84/" + path;
}

class Vst3SdkDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each part first gets a README that holds its own repository name, which later shows
        // which archive filled which folder. The special archives below must come after this loop,
        // or it would overwrite them.
        for (const Vst3SdkPart& part : kVst3SdkParts)
            archives[part.repository] = MakeZip({{Wrapped(part.repository, "README.md"), part.repository}});
        // The main archive brings its own base folder, so the test can tell whether the vst3_base
        // part replaces that folder or is merged into it.
        archives["vst3sdk"] = MakeZip({{Wrapped("vst3sdk", "CMakeLists.txt"), "project(vst3sdk)"},
                                       {Wrapped("vst3sdk", "base/stale.txt"), "replaced by its part"}});
        archives["vst3_public_sdk"] = MakeZip({{Wrapped("vst3_public_sdk", "source/main.cpp"), "int main();"}});
        // Two top folders: copied as they are, not from inside one of them.
        archives["vst3_doc"] = MakeZip({{"guide/a.md", "a"}, {"api/b.md", "b"}});

        // The environment is installed before the target folder is asked for, so that the folder
        // is worked out with the test's settings in place.
        QDir().mkpath(App());
        ShellEnvironment::Install(std::make_unique<DownloadEnvironment>(server.BaseUrl(), App()));
        // An earlier, incomplete copy that nothing but a finished download may replace.
        target = DownloadedVst3SdkDir();
        QDir().mkpath(target);
        // There is a CMakeLists.txt but no public.sdk folder, and the tests expect Start() to
        // offer the download in spite of this copy.
        qv::test::WriteFile((target + "/CMakeLists.txt").toStdString(), "earlier");
        qv::test::WriteFile((target + "/earlier.txt").toStdString(), "kept");
    }
    void TearDown() override {
        ShellEnvironment::Install(nullptr);
        // Uses the path stored in SetUp, so it does not matter that the test's environment has
        // already been taken out.
        QDir(target).removeRecursively();
    }

    QString App() const { return QString::fromStdString(root / "bin"); }

    // Called for each request. It notes what the progress dialog shows at that moment, then picks
    // the answer by repository: none for the held part, 500 for the failing one, the zip for the
    // others.
    std::optional<LoopbackHttpServer::Response> Serve(const LoopbackHttpServer::Request& request) {
        auto* dialog = window.findChild<QProgressDialog*>();
        // An entry reads like "2 Downloading vst3_cmake (3 of 8)...": the value counts the parts
        // already finished, so it is one below the part's number.
        progress.push_back(dialog ? QStringLiteral("%1 %2").arg(dialog->value()).arg(dialog->labelText()) : "none");
        for (const auto& [repository, bytes] : archives) {
            // The whole path has to match, tag included. A wrongly built address falls through to
            // the 404 and fails the download.
            if (request.target != "/steinbergmedia/" + QByteArray(repository.c_str()) +
                                      "/archive/refs/tags/v3.8.1_build_84.zip")
                continue;
            // No answer at all keeps the part in flight, which gives a test time to cancel or
            // destroy the download.
            if (repository == held) return std::nullopt;
            if (repository == failing) return LoopbackHttpServer::Response{500, "busy"};
            return LoopbackHttpServer::Response{200, bytes};
        }
        return LoopbackHttpServer::Response{404, "not found"};
    }

    // Starts the download and waits for its end; the outcome.
    bool Run() {
        // The spy must exist before Start(), since the end may be signalled during that call. The
        // count is looked at first because wait() only notices a signal that comes later.
        QSignalSpy finished(&download, &Vst3SdkDownload::finished);
        download.Start();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(30000));
        EXPECT_FALSE(download.IsDownloading());
        // A signal that never came also yields false, after the expectation above has already
        // failed.
        return !finished.isEmpty() && finished.front().front().toBool();
    }

    // The contents are compared, not just the presence of the files, so a copy that was partly
    // overwritten is noticed as well.
    void ExpectEarlierCopyAndNoLeftovers() {
        EXPECT_EQ(qv::test::ReadFile((target + "/CMakeLists.txt").toStdString()), "earlier");
        EXPECT_EQ(qv::test::ReadFile((target + "/earlier.txt").toStdString()), "kept");
        ExpectNoLeftovers();
    }

    void ExpectNoLeftovers() {
        // The dialog may go away only once the event loop runs, so this waits instead of looking
        // once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<QProgressDialog*>().isEmpty(); }, 30000));
        // The system's temporary folder is shared: a matching folder left by another process at
        // the same time would fail this check too.
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({"Quorvex-vst3sdk*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        // Hidden entries are listed as well, so a staging folder or a backup beside the target
        // would show up here.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"vst3sdk"});
    }

    // Gives the text of the first warning, or an empty string if there was none. A test that runs
    // several downloads must clear the boxes in between, or it reads the warning of an earlier
    // run.
    QString Warning() const {
        for (const auto& box : download.boxes)
            if (box.kind == "warning") {
                EXPECT_EQ(box.title, "VST3 SDK download failed");
                return box.text;
            }
        return {};
    }

    qv::test::TempFolder root;
    std::map<std::string, QByteArray> archives;
    std::string held;
    std::string failing;
    std::vector<QString> progress;
    // The handler looks at archives, held and failing afresh for each request, so a test may
    // change them between two runs.
    LoopbackHttpServer server{[this](const auto& request) { return Serve(request); }};
    QWidget window;
    // Declared after the window, so it is destroyed first and the window it was given outlives it.
    AnsweredDownload download{&window};
    QString target;
};

TEST_F(Vst3SdkDownloadTest, DownloadsEveryPartInOrderAndAssemblesTheSdk) {
    QSignalSpy found(&download, &Vst3SdkDownload::sdkFolderFound);
    QSignalSpy status(&download, &Vst3SdkDownload::statusMessage);
    ASSERT_TRUE(Run());

    ASSERT_EQ(server.Requests().size(), 8u);
    EXPECT_EQ(server.Requests().front().Header("User-Agent"), "Quorvex-Designer");
    const std::vector<QString> expectedProgress = {
        "0 Downloading vst3sdk (1 of 8)...",          "1 Downloading vst3_base (2 of 8)...",
        "2 Downloading vst3_cmake (3 of 8)...",       "3 Downloading vst3_doc (4 of 8)...",
        "4 Downloading vst3_pluginterfaces (5 of 8)...", "5 Downloading vst3_public_sdk (6 of 8)...",
        "6 Downloading vst3_tutorials (7 of 8)...",   "7 Downloading vstgui (8 of 8)...",
    };
    // Compares the whole list, so the order of the parts and the dialog's value at each request
    // are both fixed.
    EXPECT_EQ(progress, expectedProgress);

    const auto read = [&](const char* file) { return qv::test::ReadFile((target + "/" + file).toStdString()); };
    // The main archive supplies the root of the tree and the other parts go into folders whose
    // names may differ from the repository: vst3_public_sdk becomes public.sdk and vstgui becomes
    // vstgui4.
    EXPECT_EQ(read("CMakeLists.txt"), "project(vst3sdk)");
    EXPECT_EQ(read("public.sdk/source/main.cpp"), "int main();");
    EXPECT_EQ(read("base/README.md"), "vst3_base");
    EXPECT_FALSE(QFileInfo::exists(target + "/base/stale.txt"));
    EXPECT_EQ(read("vstgui4/README.md"), "vstgui");
    EXPECT_EQ(read("doc/guide/a.md"), "a");
    EXPECT_EQ(read("doc/api/b.md"), "b");
    // The earlier copy is replaced as a whole; a file that the new SDK does not have does not
    // survive.
    EXPECT_FALSE(QFileInfo::exists(target + "/earlier.txt"));
    ExpectNoLeftovers();

    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().front().toString(), target);
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.front().front().toString(), "VST3 SDK installed to " + target);
    // Exactly two boxes, the question and then the good news, so a warning along the way would be
    // noticed.
    ASSERT_EQ(download.boxes.size(), 2u);
    EXPECT_EQ(download.boxes[0].title, "Download VST3 SDK");
    EXPECT_TRUE(download.boxes[0].text.startsWith("Download the Steinberg VST3 SDK (v3.8.1_build_84) from GitHub?\n\n8 "
                                                  "archives (about 80 MB) will be downloaded and assembled into:\n" +
                                                  target + "\n\n"));
    EXPECT_EQ(download.boxes[1].title, "VST3 SDK ready");
    EXPECT_EQ(download.boxes[1].text, "The VST3 SDK has been installed to:\n" + target +
                                          "\n\n.vst3 builds are now enabled for this project.");

    // A second press finds the downloaded copy.
    download.Start();
    // Still eight requests and just one more box: no question is asked this time, yet
    // sdkFolderFound is emitted again and its count reaches 2.
    EXPECT_EQ(server.Requests().size(), 8u);
    ASSERT_EQ(download.boxes.size(), 3u);
    EXPECT_EQ(download.boxes[2].title, "VST3 SDK");
    EXPECT_EQ(download.boxes[2].text, "The VST3 SDK is already installed at:\n" + target +
                                          "\n\nIt has been set as this project's VST3 SDK dir.");
    EXPECT_EQ(found.size(), 2);
}

TEST_F(Vst3SdkDownloadTest, SdkNamedByTheVariableIsReportedInsteadOfDownloaded) {
    // An empty CMakeLists.txt and one file below public.sdk are enough for the folder to be taken
    // as an SDK.
    root.Write("sdk/CMakeLists.txt", "");
    root.Write("sdk/public.sdk/x.h", "");
    auto environment = std::make_unique<DownloadEnvironment>(server.BaseUrl(), App());
    // The variable ends in a slash while the path expected below does not, so the reported folder
    // has to be tidied.
    environment->vst3Variable = QString::fromStdString(root / "sdk/");
    ShellEnvironment::Install(std::move(environment));
    QSignalSpy found(&download, &Vst3SdkDownload::sdkFolderFound);

    download.Start();
    // Nothing waits for events here, so the SDK must be found and reported before Start() returns.
    EXPECT_TRUE(server.Requests().empty());
    const QString sdk = QString::fromStdString(root / "sdk");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().front().toString(), sdk);
    ASSERT_EQ(download.boxes.size(), 1u);
    EXPECT_EQ(download.boxes[0].title, "VST3 SDK");
    EXPECT_EQ(download.boxes[0].text, "The VST3 SDK is already installed at:\n" + sdk +
                                          "\n\nIt has been set as this project's VST3 SDK dir.");
    ExpectEarlierCopyAndNoLeftovers();
}

TEST_F(Vst3SdkDownloadTest, DeclinedQuestionDownloadsNothing) {
    download.answer = false;
    download.Start();
    EXPECT_FALSE(download.IsDownloading());
    EXPECT_TRUE(server.Requests().empty());
    // The one box is the question itself: declining brings neither a warning nor any other
    // message.
    EXPECT_EQ(download.boxes.size(), 1u);
    ExpectEarlierCopyAndNoLeftovers();
}

TEST_F(Vst3SdkDownloadTest, ServerErrorEndsTheDownloadAndKeepsTheEarlierCopy) {
    failing = "vst3_doc";
    EXPECT_FALSE(Run());
    // vst3_doc is the fourth part, so four requests mean that nothing more was fetched after the
    // error.
    EXPECT_EQ(server.Requests().size(), 4u);
    const QString warning = Warning();
    EXPECT_TRUE(warning.startsWith("The download did not complete:\n")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("vst3_doc")) << warning.toStdString();
    EXPECT_TRUE(warning.endsWith("\n\nCheck your internet connection and try again.")) << warning.toStdString();
    ExpectEarlierCopyAndNoLeftovers();
}

TEST_F(Vst3SdkDownloadTest, CancelWhileThirdPartDownloadsEndsQuietly) {
    held = "vst3_cmake";
    QSignalSpy finished(&download, &Vst3SdkDownload::finished);
    QSignalSpy status(&download, &Vst3SdkDownload::statusMessage);
    download.Start();
    // Once the third request has arrived it stays unanswered, so the click below is sure to hit a
    // running download.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 3; }, 20000));
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();

    EXPECT_TRUE(finished.count() == 1 || finished.wait(10000));
    EXPECT_FALSE(download.IsDownloading());
    // Cancelling gives one status message and no warning, unlike a failure.
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.front().front().toString(), "VST3 SDK download cancelled");
    EXPECT_EQ(Warning(), QString());
    EXPECT_EQ(server.Requests().size(), 3u);
    ExpectEarlierCopyAndNoLeftovers();
}

TEST_F(Vst3SdkDownloadTest, DownloadDestroyedWhileAPartIsInFlightEndsCleanly) {
    held = "vst3_base";
    // Made on the heap, apart from the fixture's own download, so that it can be deleted in the
    // middle of its work.
    auto* early = new AnsweredDownload(&window);
    QSignalSpy finished(early, &Vst3SdkDownload::finished);
    early->Start();
    // Two requests mean that the first part has already been received, so there may be files to
    // tidy up when the object goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 2; }, 20000));
    delete early;
    // Destruction must not emit finished, and it alone has to remove the dialog and the temporary
    // files.
    EXPECT_TRUE(finished.isEmpty());
    ExpectEarlierCopyAndNoLeftovers();
}

TEST_F(Vst3SdkDownloadTest, UnsafeArchivesAreRefusedBeforeUnpacking) {
    struct Case {
        const char* name;
        const char* repository;
        ZipEntry entry;
        const char* reason;
    };
    // The first ".." leaves the wrapping folder and the second leaves the folder being unpacked
    // into. Octal 0120777 marks an entry as a symbolic link, and its content, "/tmp", is where the
    // link points.
    const Case cases[] = {
        {"parent step", "vst3_base", {Wrapped("vst3_base", "../../escaped.txt"), "x"}, "steps out of its folder"},
        {"link", "vst3_pluginterfaces", {Wrapped("vst3_pluginterfaces", "link"), "/tmp", 0120777}, "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray safe = archives[c.repository];
        // The bad entry comes second, behind an ordinary one, so a check of the first entry alone
        // would miss it.
        archives[c.repository] = MakeZip({{Wrapped(c.repository, "README.md"), "x"}, c.entry});
        download.boxes.clear();
        EXPECT_FALSE(Run());

        const QString warning = Warning();
        EXPECT_TRUE(warning.startsWith("The SDK could not be assembled:\nRefused ")) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QString::fromStdString(c.entry.name + "\" " + c.reason))) << warning.toStdString();
        EXPECT_TRUE(warning.endsWith("\n\nTry again, or download the SDK manually from " + server.BaseUrl() +
                                     "/steinbergmedia/vst3sdk and set its folder above."))
            << warning.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).absolutePath() + "/escaped.txt"));
        ExpectEarlierCopyAndNoLeftovers();
        // Without this the bad vst3_base archive would still be served in the link case and be
        // refused there in place of the expected one.
        archives[c.repository] = safe;
    }
}

TEST_F(Vst3SdkDownloadTest, OversizedArchivesAreRefused) {
    struct Case {
        const char* name;
        qint64 maxArchive;
        quint64 maxUnpacked;
        const char* box; // how the warning begins
        QString reason;
    };
    // Stored entries: the archive is a little larger than what it unpacks to.
    const std::string big(64 * 1024, 'x');
    // Each case tightens one limit and passes the class's own constant for the other, so only one
    // of them can cause the refusal.
    const Case cases[] = {
        {"archive", 32 * 1024, Vst3SdkDownload::kMaxUnpackedBytes, "The download did not complete:\n",
         "The archive vst3_doc is larger than 32768 bytes"},
        {"unpacked", Vst3SdkDownload::kMaxArchiveBytes, 48 * 1024,
         "The SDK could not be assembled:\nRefused ", "vst3_doc.zip: it unpacks to more than 49152 bytes"},
    };
    // Two entries of 32768 bytes unpack to 65536. Each is below the 49152 of the second case and
    // only their sum is above it, so the total must be counted. The archive itself is over the
    // 32768 of the first case.
    archives["vst3_doc"] =
        MakeZip({{"guide/a.md", big.substr(0, 32 * 1024)}, {"guide/b.md", big.substr(0, 32 * 1024)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        download.maxArchiveBytes = c.maxArchive;
        download.maxUnpackedBytes = c.maxUnpacked;
        download.boxes.clear();
        EXPECT_FALSE(Run());
        const QString warning = Warning();
        EXPECT_TRUE(warning.startsWith(c.box)) << warning.toStdString();
        EXPECT_TRUE(warning.contains(c.reason)) << warning.toStdString();
        ExpectEarlierCopyAndNoLeftovers();
    }
}

TEST_F(Vst3SdkDownloadTest, AnArchiveWithoutItsRecordedDigestIsRefused) {
    const QByteArray served = archives["vst3_cmake"];
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex());
    QSettings settings("Quorvel", "Designer");
    // A SHA-256 has 64 hex digits, so the recorded text has the length of a digest but does not
    // match the archive.
    settings.setValue("vst3sdk/sha256/vst3_cmake", QString(64, '0'));
    EXPECT_FALSE(Run());
    const QString warning = Warning();
    EXPECT_TRUE(warning.contains("The archive vst3_cmake does not have its recorded SHA-256 (expected " +
                                 QString(64, '0') + ", received " + digest + ")"))
        << warning.toStdString();
    // The digest is checked as soon as the third part is in, before the fourth is asked for.
    EXPECT_EQ(server.Requests().size(), 3u);
    ExpectEarlierCopyAndNoLeftovers();

    // The digest it has lets it through, in either letter case.
    settings.setValue("vst3sdk/sha256/vst3_cmake", digest.toUpper());
    // toHex() writes lower case and the stored text is now upper case, so this passes only if the
    // comparison ignores case.
    EXPECT_TRUE(Run());
}

TEST_F(Vst3SdkDownloadTest, FailedAssemblyKeepsTheEarlierCopy) {
    struct Case {
        const char* name;
        const char* repository;
        QByteArray archive;
        bool withoutUnzip;
        const char* error;
    };
    // A zip without entries gets as far as unzip, whose own complaint then has to appear in the
    // warning. In the last case the archive is fine and only the tool is missing.
    const Case cases[] = {
        {"tree without CMakeLists.txt", "vst3sdk", MakeZip({{Wrapped("vst3sdk", "README.md"), "x"}}), false,
         "\nIncomplete SDK tree\n"},
        {"unzip fails", "vst3_tutorials", MakeZip({}), false, "zipfile is empty"},
        {"unzip missing", "vst3sdk", archives["vst3sdk"], true, "\nCould not start the extraction tool (unzip)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new environment, so a search path set for one does not carry over to
        // the next.
        auto environment = std::make_unique<DownloadEnvironment>(server.BaseUrl(), App());
        // This folder is never created, so no unzip can be found in it.
        if (c.withoutUnzip) environment->searchPath = QStringList{QString::fromStdString(root / "no-tools")};
        ShellEnvironment::Install(std::move(environment));
        const QByteArray safe = archives[c.repository];
        archives[c.repository] = c.archive;
        download.boxes.clear();
        EXPECT_FALSE(Run());
        EXPECT_TRUE(Warning().startsWith("The SDK could not be assembled:\n")) << Warning().toStdString();
        EXPECT_TRUE(Warning().contains(c.error)) << Warning().toStdString();
        ExpectEarlierCopyAndNoLeftovers();
        archives[c.repository] = safe;
    }
}

} // namespace
} // namespace qv::designer
