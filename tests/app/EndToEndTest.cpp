// The designer's main road through the window, offscreen: a new project, a
// prompt on the offline stub, Connect to a loopback stand-in of the hosted
// service, the element-sheet extraction, the slice review with the real
// slicing tool, the import, the export, and a real build of the exported
// standalone and CLAP targets whose editor screenshot shows the slices.

#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/LaunchPrompt.h"
#include "app/MainWindow.h"
#include "app/ProjectPrompt.h"
#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "app/library/AssetsPage.h"
#include "app/library/SliceReviewDialog.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/ProviderPage.h"
#include "app/pages/SetupPage.h"
#include "core/Json.h"
#include "tests/app/LoopbackHttpServer.h"
#include "tests/app/PrintQString.h"
#include "tests/support/TestFiles.h"

namespace qv::designer::test {
namespace {

const QString kData = QStringLiteral(QV_APP_TEST_DATA "/endtoend");
// Names the project's sub-folder and file, the export folder and the built bundles. The CMake
// targets further down use it in lower case, so a change here must be made there too.
constexpr const char* kPluginName = "Echoes";

// Nothing waits, the designer stands beside the slicing tool in the build
// folder's SDK prefix (so its CLAP headers and plug-in helper are found as
// an installed designer finds them), the hosted service is the loopback
// stand-in and no variable of the developer's machine is read.
class EndToEndEnvironment : public ShellEnvironment {
public:
    // Returns at once, so a wait between two polls of the service costs the test no time.
    void SleepFor(std::chrono::milliseconds) const override {}
    QString ApplicationFolder() const override { return QFileInfo(QStringLiteral(QV_SLICE_TOOL_PATH)).absolutePath(); }
    QString Variable(const char*) const override { return {}; }
    QString HostedServiceBaseUrl() const override { return baseUrl; }

    QString baseUrl;
};

// Answers the new-project question from newProject, where an empty optional means no answer. The
// other questions are not expected on this road: each records a test failure and gives the answer
// that declines, so that the window can go on.
class AnsweringProjectPrompt : public ProjectPrompt {
public:
    AnsweringProjectPrompt() : ProjectPrompt(nullptr) {}
    UnsavedAnswer AskUnsavedChanges(const QString& projectName) override {
        ADD_FAILURE() << "asked about unsaved changes of " << projectName.toStdString();
        return UnsavedAnswer::Cancel;
    }
    std::optional<NewProjectAnswer> AskNewProject(const QString&, const std::optional<NewProjectAnswer>&) override {
        return newProject;
    }
    bool AskYesNo(const QString& title, const QString& text) override {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
        return false;
    }
    void Warn(const QString& title, const QString& text, const QString&) override {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    }

    std::optional<NewProjectAnswer> newProject;
};

// Gives the same folder whenever one is asked for and keeps the titles, so the test can check
// which question was put and how often. A warning fails the test with its text.
class AnsweringLaunchPrompt : public LaunchPrompt {
public:
    AnsweringLaunchPrompt() : LaunchPrompt(nullptr) {}
    QString ChooseFolder(const QString& title, const QString&) override {
        titles << title;
        return folder;
    }
    void Warn(const QString& title, const QString& text, const QString&) override {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    }

    QString folder;
    QStringList titles;
};

// The hosted service's queue: a submit answered with status and response
// addresses, one poll still in progress, then the result naming the picture,
// which is the fixture element sheet.
class FakeHostedService {
public:
    FakeHostedService()
        : server([this](const LoopbackHttpServer::Request& request) { return Answer(request); }) {}

    QString BaseUrl() const { return server.BaseUrl(); }
    const std::vector<LoopbackHttpServer::Request>& Requests() const { return server.Requests(); }

    // Served as the picture's bytes, so it has to be filled before the extraction starts. SetUp
    // does so.
    QByteArray sheet;

private:
    std::optional<LoopbackHttpServer::Response> Answer(const LoopbackHttpServer::Request& request) {
        const QByteArray base = BaseUrl().toUtf8();
        // A POST gets this answer whatever its target and body, so the test itself has to check
        // what was submitted.
        if (request.method == "POST")
            return LoopbackHttpServer::Response{
                200, "{\"request_id\":\"r1\",\"status_url\":\"" + base + "/requests/r1/status\",\"response_url\":\"" +
                         base + "/requests/r1\"}"};
        if (request.target == "/requests/r1/status")
            return LoopbackHttpServer::Response{
                200, ++polls == 1 ? "{\"status\":\"IN_PROGRESS\"}" : "{\"status\":\"COMPLETED\"}"};
        if (request.target == "/requests/r1")
            return LoopbackHttpServer::Response{200, "{\"images\":[{\"url\":\"" + base + "/files/sheet.png\"}]}"};
        if (request.target == "/files/sheet.png") return LoopbackHttpServer::Response{200, sheet};
        return LoopbackHttpServer::Response{404, "{\"detail\":\"NOT_FOUND\"}"};
    }

    int polls = 0;
    // Declared after polls and sheet, which its handler uses: members are destroyed in reverse
    // order, so the server goes first.
    LoopbackHttpServer server;
};

// A file that cannot be opened gives the same empty array as an empty file, which is why SetUp
// checks the sheet before a test relies on it.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both texts must match in full, so a mnemonic's ampersand or trailing dots in a menu text would
// have to be part of the name asked for. Top entries without a menu are passed over.
QAction* MenuEntry(QMainWindow& window, const QString& menu, const QString& entry) {
    for (QAction* top : window.menuBar()->actions()) {
        if (top->text() != menu || !top->menu()) continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == entry) return action;
    }
    return nullptr;
}

// Searches the whole tree below parent, not just its direct children, and gives the first button
// with exactly this text, or null. T can be any widget class that has text().
template <typename T>
T* ButtonIn(QWidget* parent, const QString& text) {
    for (T* button : parent->findChildren<T*>())
        if (button->text() == text) return button;
    return nullptr;
}

::testing::AssertionResult PixelIs(const QImage& image, int x, int y, QRgb expected) {
    // Alpha is left out of the comparison: only red, green and blue have to match exactly.
    const QRgb got = image.pixel(x, y);
    if (qRed(got) == qRed(expected) && qGreen(got) == qGreen(expected) && qBlue(got) == qBlue(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << qRed(got) << ","
                                         << qGreen(got) << "," << qBlue(got) << ", expected " << qRed(expected)
                                         << "," << qGreen(expected) << "," << qBlue(expected);
}

// Runs a program to its end; its output is given back for the failure text.
struct ProgramRun {
    // Stays -1 unless the program ends normally, so a check for 0 also catches a program that did
    // not start, crashed or ran longer than five minutes.
    int exitCode = -1;
    QString output;
};
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Both channels go into one text, so a failed build shows its errors among the steps that led
    // to them. The screenshot check also relies on this to notice output on either channel.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun run;
    // If the program is still running after five minutes, the QProcess destructor kills it on
    // return. The output then holds the reason and not what the program printed.
    if (!process.waitForStarted() || !process.waitForFinished(5 * 60 * 1000)) {
        run.output = program + ": " + process.errorString();
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto environment = std::make_unique<EndToEndEnvironment>();
        // The address has to be set here, because Install takes the environment over on the next
        // line.
        environment->baseUrl = service.BaseUrl();
        ShellEnvironment::Install(std::move(environment));
        service.sheet = ReadBytes(kData + "/element-sheet.png");
        // A fatal failure in SetUp keeps the test body from running, so a missing fixture is
        // reported here and not as a puzzling mismatch later on.
        ASSERT_FALSE(service.sheet.isEmpty());
    }
    void TearDown() override {
        // The window goes first, while the test's environment is still installed, so that nothing
        // it does on closing falls outside that environment.
        window.reset();
        ShellEnvironment::Install(nullptr);
    }

    QString Path(const QString& relative) const { return QString::fromStdString(root / relative.toStdString()); }
    QString Status() const { return window->statusBar()->currentMessage(); }

    qv::test::TempFolder root;
    FakeHostedService service;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EndToEndTest, APromptBecomesABuiltPluginWhoseEditorShowsTheSlicedControls) {
#if !QV_CLAP_HEADERS_FOUND
    GTEST_SKIP() << "no CLAP headers: set QV_CLAP_INCLUDE_DIR to a folder holding clap/clap.h";
#endif
    window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->show();
    auto projectAnswers = std::make_unique<AnsweringProjectPrompt>();
    projectAnswers->newProject = ProjectPrompt::NewProjectAnswer{kPluginName, Path("projects")};
    window->SetProjectPrompt(std::move(projectAnswers));
    auto launchAnswers = std::make_unique<AnsweringLaunchPrompt>();
    // Ownership moves to the window below. This plain pointer is kept to read the recorded titles
    // after the export, and must not be used once the window has let go of the prompt.
    AnsweringLaunchPrompt* exportAnswers = launchAnswers.get();
    exportAnswers->folder = Path("exports");
    window->SetLaunchPrompt(std::move(launchAnswers));
    QDir().mkpath(Path("exports"));

    // New project: the folder chosen gets a sub-folder named after it.
    MenuEntry(*window, "File", "New Project")->trigger();
    // With the name Echoes this gives projects/Echoes, and projects/Echoes/Echoes.qvproj for the
    // file.
    const QString projectFolder = Path("projects/") + kPluginName;
    const QString projectFile = projectFolder + "/" + kPluginName + ".qvproj";
    ASSERT_EQ(Status(), "New project created in " + projectFolder);
    ASSERT_TRUE(QFileInfo::exists(projectFile));
    EXPECT_EQ(window->windowTitle(), QString(kPluginName) + " - Quorvel");

    // The formats to build, chosen on the setup page; each edit saves.
    auto* setup = window->findChild<SetupPage*>();
    ASSERT_NE(setup, nullptr);
    setup->findChild<QCheckBox*>("fmtVst3Check")->setChecked(false);
    setup->findChild<QCheckBox*>("fmtStandaloneCheck")->setChecked(true);
    // CLAP is not clicked: it has to be on by default, or the mask compared below would lack it.
    ASSERT_TRUE(setup->findChild<QCheckBox*>("fmtClapCheck")->isChecked());
    EXPECT_FALSE(window->Dirty());
    using qv::plugin::PluginFormat;
    EXPECT_EQ(window->Controller().Project().description.formats,
              static_cast<uint32_t>(PluginFormat::Clap) | static_cast<uint32_t>(PluginFormat::Standalone));

    // A prompt on the offline stub.
    auto* designer = window->findChild<DesignerPage*>();
    auto* models = designer->findChild<QComboBox*>("modelPicker");
    // Picked by the model's id and not by the text shown. An unknown id makes findData return -1,
    // which leaves no model selected.
    models->setCurrentIndex(models->findData(QStringLiteral("openai/gpt-image-2")));
    designer->findChild<QLineEdit*>("promptField")->setText("a dark tape echo with a knob, a button and a fader");
    designer->findChild<QPushButton*>("generateButton")->click();
    // Checked right after the click with no event loop in between, so the stub has to deliver its
    // picture before click returns.
    ASSERT_EQ(window->Session().Variations().size(), 1u) << Status().toStdString();
    EXPECT_TRUE(designer->PromptText().isEmpty());

    // Connect to the hosted service's stand-in with an edit model.
    models->setCurrentIndex(models->findData(QStringLiteral("openai/gpt-image-2/edit")));
    auto* provider = window->findChild<ProviderPage*>();
    // The key field is recognised by its hidden input, not by an object name, so every password
    // field on this page receives the key.
    for (QLineEdit* field : provider->findChildren<QLineEdit*>())
        if (field->echoMode() == QLineEdit::Password) field->setText("test-key");
    ASSERT_NE(ButtonIn<QPushButton>(provider, "Connect"), nullptr);
    ButtonIn<QPushButton>(provider, "Connect")->click();
    ASSERT_EQ(Status(), "AI Provider connected (Fal.ai)");
    ASSERT_STREQ(window->ProviderName(), "fal-ai");

    // The element sheet of the generated variation, from the stand-in.
    emit designer->extractElementsRequested(0);
    ASSERT_EQ(Status(), "UI Elements added to Assets > UI Elements");
    ASSERT_FALSE(service.Requests().empty());
    const LoopbackHttpServer::Request& submit = service.Requests().front();
    EXPECT_EQ(submit.method, "POST");
    EXPECT_EQ(submit.target, "/openai/gpt-image-2/edit");
    EXPECT_EQ(submit.Header("Authorization"), "Key test-key");
    EXPECT_TRUE(submit.body.contains("\"image_urls\":[\"data:image/png;base64,")) << submit.body.toStdString();
    const QString elements = projectFolder + "/UI Generation/Ui Elements";
    // The full file name is not known beforehand, so the sheet is looked up by pattern. Exactly
    // one match is required, as the manifest has to name that file.
    const QStringList sheets = QDir(elements).entryList({"*-el-*.png"}, QDir::Files);
    ASSERT_EQ(sheets.size(), 1) << sheets.join(", ").toStdString();
    const QString sheetPath = elements + "/" + sheets.front();
    EXPECT_EQ(ReadBytes(sheetPath), service.sheet);

    // The manifest beside the sheet, as the user's assistant writes it.
    auto manifest = qv::Json::Parse(qv::test::ReadFile((kData + "/element-sheet.manifest.json").toStdString()));
    ASSERT_TRUE(manifest.ok);
    // The fixture cannot know the name the designer gave the sheet, so its source is replaced with
    // the real one. The manifest takes the sheet's name too: a sheet x-el-1.png gets
    // x-el-1.manifest.json beside it.
    manifest.value.Set("source", qv::Json(ToQv(sheets.front())));
    const QString manifestPath = elements + "/" + QFileInfo(sheets.front()).completeBaseName() + ".manifest.json";
    qv::test::WriteFile(manifestPath.toStdString(), manifest.value.Dump(true));

    // The slice review runs modally: it is driven from inside its own loop.
    window->ShowPage(2);
    auto* assets = window->findChild<AssetsPage*>();
    QStringList reviewStatuses;
    bool reviewed = false;
    QTimer driver;
    driver.setInterval(10);
    // The click on "Review Slices..." returns only once the dialog has closed, so this runs from
    // the dialog's event loop. It looks again every 10 ms until a slice review is the active modal
    // widget.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<SliceReviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped before anything else, because the wait below runs the event loop again and a
        // further tick would enter this function a second time.
        driver.stop();
        reviewed = true;
        QPushButton* reslice = ButtonIn<QPushButton>(dialog, "Re-slice");
        QPushButton* import = ButtonIn<QPushButton>(dialog, "Import to Design");
        if (!reslice || !import) {
            ADD_FAILURE() << "the review has no Re-slice or Import to Design button";
            // The dialog is closed on this path as well, otherwise its loop would keep the test
            // from ending.
            return dialog->reject();
        }
        // The spy has to exist before the click, so that a status sent during the click is caught.
        QSignalSpy statuses(dialog, &SliceReviewDialog::statusMessage);
        reslice->click();
        // The wait looks for a new signal only, so waiting after the status has already come would
        // use up the full 30 seconds.
        if (statuses.isEmpty()) statuses.wait(30000);
        for (const QList<QVariant>& status : statuses) reviewStatuses << status.at(0).toString();
        // Imports only if the sole status is the success text. The dialog closes either way, and
        // the check after the loop then reports what was received.
        if (reviewStatuses == QStringList{"Slices updated"}) import->click();
        dialog->accept();
    });
    driver.start();
    ASSERT_NE(ButtonIn<QPushButton>(assets, "Review Slices..."), nullptr);
    ButtonIn<QPushButton>(assets, "Review Slices...")->click();
    // If no review opened, the timer is still running and would later call a function that refers
    // to locals of this test.
    driver.stop();
    ASSERT_TRUE(reviewed) << Status().toStdString();
    ASSERT_EQ(reviewStatuses, QStringList{"Slices updated"});
    const QString custom = projectFolder + "/UI Generation/Custom Ui Elements";
    for (const char* cut : {"gain.png", "bypass.png", "level.png", "slice-report.json"})
        EXPECT_TRUE(QFileInfo::exists(custom + "/" + cut)) << cut;

    // The import went into the design and the project file.
    ASSERT_EQ(Status(), "Imported 3 sliced controls into the design (project saved)");
    EXPECT_FALSE(window->Dirty());
    // The project file names the slice by its path relative to the project folder, which lets the
    // same path work in the exported copy.
    EXPECT_TRUE(ReadBytes(projectFile).contains("UI Generation/Custom Ui Elements/gain.png"));

    // The export, into a sub-folder named after the plug-in.
    MenuEntry(*window, "Project", "Export Build Bundle")->trigger();
    const QString exported = Path("exports/") + kPluginName;
    ASSERT_EQ(Status(), "Exported build skeleton to " + exported);
    EXPECT_EQ(exportAnswers->titles, QStringList{"Choose Export Folder"});
    EXPECT_EQ(ReadBytes(exported + "/UI Generation/Custom Ui Elements/gain.png"), ReadBytes(custom + "/gain.png"));
    // The slicing tool beside the designer travels with the project.
    EXPECT_EQ(ReadBytes(exported + "/tools/qv_ui_slice"), ReadBytes(QV_SLICE_TOOL_PATH));

    // Stock CMake configures and builds the standalone and CLAP targets in a
    // build folder below the project, where the editor finds its images.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables could point to SDKs on the developer's machine, and the exported project has
    // to build without them.
    environment.remove("QV_VST3_SDK_DIR");
    environment.remove("QV_AAX_SDK_DIR");
    // Applies to the programs run from here on. With print_suppressions=0 the leak checker does
    // not list its suppressions, which would otherwise end up in the output compared word for word
    // below.
    environment.insert("LSAN_OPTIONS", "suppressions=" QV_LSAN_SUPPRESSIONS ":print_suppressions=0");
    const QString build = exported + "/build";
    // The linker flags are given twice because the standalone is an executable and the CLAP
    // plug-in a module, and CMake keeps separate flags for the two.
    const ProgramRun configure = RunProgram(
        QV_CMAKE_COMMAND,
        {"-S", exported, "-B", build, "-G", "Ninja", "-DCMAKE_MAKE_PROGRAM=" QV_MAKE_PROGRAM,
         "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_COMPILER=" QV_CXX_COMPILER, "-DCMAKE_CXX_FLAGS=" QV_PLUGIN_CXX_FLAGS,
         "-DCMAKE_EXE_LINKER_FLAGS=" QV_PLUGIN_LINK_FLAGS, "-DCMAKE_MODULE_LINKER_FLAGS=" QV_PLUGIN_LINK_FLAGS},
        environment);
    ASSERT_EQ(configure.exitCode, 0) << configure.output.toStdString();
    const ProgramRun built = RunProgram(
        QV_CMAKE_COMMAND, {"--build", build, "--target", "echoes", "echoes_clap", "--parallel", "4"}, environment);
    ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(build + "/bundles/" + kPluginName + ".clap"));

    // The standalone's editor screenshot shows each slice at its box.
    const QString screenshot = Path("editor.png");
    // Set only after the build, so that just the standalone sees it. With it the program has to
    // write the picture and end by itself, as RunProgram waits for its exit.
    environment.insert("QV_EDITOR_SCREENSHOT", screenshot);
    const ProgramRun shot = RunProgram(build + "/bundles/" + kPluginName, {}, environment);
    ASSERT_EQ(shot.exitCode, 0) << shot.output.toStdString();
    // The whole output is compared, so one extra line on either channel, such as a warning about a
    // missing image, fails the test.
    EXPECT_EQ(shot.output, QString(kPluginName) + " editor screenshot: ok -> " + screenshot + "\n");
    const QImage image(screenshot);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(240, 120));
    EXPECT_TRUE(PixelIs(image, 50, 60, qRgb(220, 60, 60)));   // the knob's cap, at its pivot
    EXPECT_TRUE(PixelIs(image, 30, 60, qRgb(220, 60, 60)));
    EXPECT_TRUE(PixelIs(image, 130, 60, qRgb(60, 200, 90)));  // the button
    EXPECT_TRUE(PixelIs(image, 195, 25, qRgb(60, 90, 220)));  // the fader, top and bottom
    EXPECT_TRUE(PixelIs(image, 195, 95, qRgb(60, 90, 220)));
    // The points lie in the gap between knob and button, in the gap between button and fader, and
    // to the right of the fader. A slice drawn too large or out of place would show its colour
    // there.
    for (const QPoint between : {QPoint(95, 60), QPoint(165, 60), QPoint(230, 60)}) {
        // qRgb gives fully opaque values, so alpha is forced to 255 here. Without that, a pixel of
        // a slice's colour with another alpha would compare as different and go unnoticed.
        const QRgb got = image.pixel(between) | 0xff000000u;
        EXPECT_FALSE(got == qRgb(220, 60, 60) || got == qRgb(60, 200, 90) || got == qRgb(60, 90, 220))
            << "a slice drawn at (" << between.x() << ", " << between.y() << ")";
    }
}

} // namespace
} // namespace qv::designer::test
