/*
 * Drives a real main window through opening, editing, saving, renaming and closing projects in a
 * temporary folder, then compares the window, its controller and the files on disk. The fixture
 * replaces the window's dialogs with a prompt whose answers a test sets before it runs a command,
 * and whose recorded questions it reads afterwards. Tests of delayed saves install an environment
 * and pass time through it by hand; others wait on real file-watcher signals. The dialog tests at
 * the end use the real prompt and answer its modal boxes from calls queued beforehand.
 */
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/NewProjectDialog.h"
#include "app/ProjectPrompt.h"
#include "app/QtConvert.h"
#include "app/library/AssetsPage.h"
#include "app/pages/AppMenuBar.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/SetupPage.h"
#include "core/File.h"
#include "project/Project.h"
#include "tests/app/DueCallsEnvironment.h"
#include "tests/app/GuiTestImages.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

// QStringLiteral pastes its argument into a string literal at compile time, so the build has to
// define the macro as a quoted path, not as a bare word.
const QString kData = QStringLiteral(QV_APP_TEST_DATA);

// Answers every dialog of the lifecycle at once with what the test put in.
class ScriptedPrompt : public ProjectPrompt {
public:
    using ProjectPrompt::ProjectPrompt;

    // Answers are taken from the front, one for each question. A test that expects a question has
    // to put its answer here first; a question met with an empty queue is a test failure.
    std::deque<UnsavedAnswer> unsavedAnswers;
    int unsavedQuestions = 0;
    // Not used up by an answer: the same value is given each time a new dialog opens without typed
    // texts. Empty stands for a cancelled dialog.
    std::optional<NewProjectAnswer> newProject;
    // Used up by the first dialog that opens again. Left empty, it makes that second dialog a
    // cancel, which ends the loop of warning and asking again.
    std::optional<NewProjectAnswer> retryAnswer;
    QStringList reopenedWith;
    QString newProjectRoot;
    // This and the two file answers below stay in force until a test changes them. An empty string
    // plays the part of a cancelled chooser.
    QString folder;
    QString openFile;
    QString saveFile;
    QStringList titles;
    // The default refuses, so a test that wants an overwrite to go ahead has to say so.
    bool yes = false;
    QStringList questions;
    QStringList warnings;

    // Counts the question before looking for an answer, so unexpected ones are counted too.
    // ADD_FAILURE does not leave the function, so a value is still needed; Cancel is the answer
    // that makes the window abandon its command and keep the project.
    UnsavedAnswer AskUnsavedChanges(const QString&) override {
        ++unsavedQuestions;
        if (unsavedAnswers.empty()) {
            ADD_FAILURE() << "unexpected question about unsaved changes";
            return UnsavedAnswer::Cancel;
        }
        const UnsavedAnswer answer = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return answer;
    }
    // The dialog's first answer is `newProject`; when it opens again with
    // what was typed, it answers `retryAnswer` once, then cancels.
    std::optional<NewProjectAnswer> AskNewProject(const QString& root,
                                                  const std::optional<NewProjectAnswer>& typed) override {
        // Recorded before any answer is chosen, so a test can tell that the dialog was asked for
        // even when the answer is a cancel.
        newProjectRoot = root;
        if (!typed) return newProject;
        reopenedWith << typed->name + " @ " + typed->folder;
        // The exchange hands over the answer and empties the member in one step, so a third dialog
        // in the same command gets a cancel instead of the same answer over and over.
        return std::exchange(retryAnswer, std::nullopt);
    }
    QString ChooseFolder(const QString& title, const QString&) override {
        titles << title;
        return folder;
    }
    QString ChooseOpenFile(const QString& title, const QString&, const QString&) override {
        titles << title;
        return openFile;
    }
    QString ChooseSaveFile(const QString& title, const QString&, const QString&) override {
        titles << title;
        return saveFile;
    }
    bool AskYesNo(const QString& title, const QString& text) override {
        questions << title + ": " + text;
        return yes;
    }
    void Warn(const QString& title, const QString& text, const QString&) override {
        warnings << title + ": " + text;
    }
};

QString Status(MainWindow& window) { return window.statusBar()->currentMessage(); }

// Finds a descendant by object name, at any depth. The check is an EXPECT because ASSERT can only
// be used in functions that return void; a wrong name is therefore reported with the name, and
// null goes back to the caller.
template <typename T>
T* Child(QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Finds the category box with the given text, counting from zero among boxes that carry no object
// name. The && chain matters: `seen` goes up only after name and text have matched. For "Delay"
// with occurrence 1, the first box labelled Delay raises `seen` from 0 to 1 and is passed over,
// and the second is returned.
QCheckBox* CategoryBox(SetupPage& page, const QString& text, int occurrence) {
    int seen = 0;
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        if (box->objectName().isEmpty() && box->text() == text && seen++ == occurrence) return box;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// Reads the file afresh, apart from the window's controller, so a check on the result is a check
// on what was really written. A failed load is recorded with its message and the test goes on with
// the value that came back.
qv::Project LoadFile(const QString& path) {
    auto loaded = qv::Project::Load(ToQvPath(path));
    EXPECT_TRUE(loaded.ok) << loaded.error.message;
    return loaded.value;
}

// Gives the raw bytes, so that a comparison before and after also notices a rewrite that changed
// just the formatting. A file that cannot be opened gives an empty array.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Builds a parameter control. The default is a position within the range, not a value in its unit:
// for a range of 20 to 2000, 0.5 means 20 + 0.5 * 1980 = 1010, which is the number the setup table
// shows.
qv::QvuNode Control(int32_t kind, const char* name, float min, float max, float normalisedDefault,
                    const char* unit) {
    qv::QvuNode node;
    node.kind = kind;
    node.w = node.h = 48;
    node.text = name;
    node.minValue = min;
    node.maxValue = max;
    node.defaultValue = normalisedDefault;
    node.unit = unit;
    return node;
}

// Members are destroyed in reverse order, so the window goes before the temporary folder it has
// files in. `prompt` and `page` are borrowed pointers into the window and are valid for as long as
// it lives.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        auto owned = std::make_unique<ScriptedPrompt>(&window);
        // The raw pointer is taken before the move, since `owned` is null afterwards. The window
        // owns the prompt from then on and the test goes on scripting it through this pointer.
        prompt = owned.get();
        window.SetProjectPrompt(std::move(owned));
        page = window.findChild<SetupPage*>();
        ASSERT_NE(page, nullptr);
    }

    QString Path(const QString& name) const { return temp.path() + "/" + name; }

    // The fixture project in its own folder, with its project folder moved
    // into the test's folder and a design of a knob and, inside a panel, a
    // slider.
    QString WriteFixture(const QString& fileName = "Crystal Delay.qvproj") {
        // A controller of its own writes the file, so the window under test has not seen the
        // project until a test loads it.
        DesignerController source;
        EXPECT_TRUE(source.LoadProject(ToQvPath(kData + "/setup-project.qvproj")).ok);
        // Pointing the build at a folder inside the temporary one keeps what the window creates
        // there out of the source data.
        source.Project().build.projectFolder = ToQv(Path("Crystal Build"));
        qv::QvuNode panel;
        panel.kind = qv::QvuNode::Panel;
        panel.children.push_back(Control(qv::QvuNode::Slider, "Mix", 0, 100, 0.25f, "%"));
        // The order fixes the rows of the setup table, which walks the tree depth first: the knob
        // "Time" is row 0 and the slider "Mix", a level deeper in the panel, is row 1.
        source.Qvu().root.children = {Control(qv::QvuNode::Knob, "Time", 20, 2000, 0.5f, "ms"), panel};
        const QString file = Path("Crystal/" + fileName);
        EXPECT_TRUE(QDir().mkpath(Path("Crystal")));
        EXPECT_TRUE(source.SaveProject(ToQvPath(file)).ok);
        return file;
    }

    // Picks the watcher by the file it watches, because the window may own several. Null means
    // that no watcher has the project file at this moment, which can be so for a short while after
    // the file has been replaced.
    QFileSystemWatcher* ProjectWatcher() {
        const QString file = ToQt(window.ProjectPath());
        for (QFileSystemWatcher* watcher : window.findChildren<QFileSystemWatcher*>())
            if (watcher->files().contains(file)) return watcher;
        return nullptr;
    }

    QTemporaryDir temp;
    MainWindow window;
    ScriptedPrompt* prompt = nullptr;
    SetupPage* page = nullptr;
};

TEST_F(LifecycleTest, OpeningFillsTheSetupPageAndWritesNothing) {
    const QString file = WriteFixture();
    // Taken before the window opens the file, so the comparison at the end covers the loading as
    // well as the filling of the fields.
    const QByteArray before = ReadBytes(file);
    window.LoadProjectPath(ToQvPath(file));

    EXPECT_EQ(Status(window), "Opened project");
    EXPECT_EQ(window.windowTitle(), "Crystal Delay - Quorvel");
    EXPECT_FALSE(window.Dirty());
    EXPECT_EQ(window.ProjectPath(), ToQvPath(file));
    EXPECT_EQ(window.findChild<AppMenuBar*>()->RecentProjects().front(), ToQvPath(file));
    // The loading dialog has to be destroyed by the time the load returns, not just hidden; a
    // hidden one would still be found among the children.
    EXPECT_TRUE(window.findChildren<QProgressDialog*>().isEmpty());

    EXPECT_EQ(page->Name(), "Crystal Delay");
    EXPECT_EQ(page->Vendor(), QString::fromUtf8("Nørd Audio"));
    EXPECT_EQ(page->ProjectFolder(), Path("Crystal Build"));
    EXPECT_EQ(page->BuildType(), "Debug");
    // This is 2^32 - 1, the largest unsigned 32-bit value. It does not fit the int of a QSpinBox,
    // which is why this field is a QDoubleSpinBox: a double holds whole numbers of this size
    // exactly.
    EXPECT_EQ(page->AaxManufacturerId(), 4294967295u);
    EXPECT_EQ(page->Vst3Categories(), QStringList({"Delay", "Reverb"}));
    EXPECT_EQ(page->ChannelLayout(), "5.1");
    EXPECT_EQ(page->Vst3SdkDir(), "/opt/sdk/vst3");
    const auto rows = page->ParameterEdits();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Time");
    // The table shows the default in the parameter's unit: the stored 0.5 in the range 20 to 2000
    // gives 1010.
    EXPECT_EQ(rows[0].defaultValue, 1010.0);
    EXPECT_EQ(rows[1].name, "Mix");
    EXPECT_EQ(rows[1].unit, "%");
    EXPECT_TRUE(Child<QLabel>(*page, "ideStatusLabel")
                    ->text()
                    .startsWith("Folder: " + Path("Crystal Build") + " - set up for "));
    // Filling the page is not an edit.
    EXPECT_EQ(ReadBytes(file), before);
}

// Installs a test's environment for as long as it lives.
struct InstalledEnvironment {
    // Borrowed: the installed environment is owned by ShellEnvironment, and this pointer is of use
    // until the destructor installs null in its place.
    test::DueCallsEnvironment* environment;
    InstalledEnvironment() {
        auto owned = std::make_unique<test::DueCallsEnvironment>();
        environment = owned.get();
        ShellEnvironment::Install(std::move(owned));
    }
    // Runs when the test body ends, also when an ASSERT returns early. The fixture's window is
    // destroyed later than that, so it outlives the environment installed here.
    ~InstalledEnvironment() { ShellEnvironment::Install(nullptr); }
    test::DueCallsEnvironment* operator->() const { return environment; }
};

TEST_F(LifecycleTest, EverySetupEditReachesTheProjectAndItsFile) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    using Description = qv::plugin::PluginDescription;
    // One edit through a widget and the condition it must bring about. The same condition is tried
    // on the controller's project and on the project read back from the file.
    struct Row {
        const char* what;
        std::function<void()> edit;
        std::function<bool(const qv::Project&)> holds;
    };
    // The outer lambda works by reference, but the one it returns copies `name` and `value`: they
    // are parameters, gone once the helper returns, while the returned edit runs later from the
    // table. The copied pointers lead to string literals, which live for the whole program.
    const auto text = [&](const char* name, const char* value) {
        return [=, this] { Child<QLineEdit>(*page, name)->setText(value); };
    };
    // A pointer to member lets one helper serve the string fields of the description; the next one
    // does the same for the build settings.
    const auto field = [](qv::String Description::*member, const char* value) {
        return [=](const qv::Project& p) { return p.description.*member == value; };
    };
    const auto build = [](qv::String qv::ProjectBuildConfig::*member, const char* value) {
        return [=](const qv::Project& p) { return p.build.*member == value; };
    };
    // The rows share one open project and their edits pile up, so a new row must not undo what a
    // later one relies on. The category rows show the stored order: ticking Fx gives
    // "Fx,Delay,Reverb" with the new entry in front, and unticking the second Delay box takes
    // Delay out of the AAX list while the VST3 list keeps its own.
    const Row kRows[] = {
        {"name", text("nameEdit", "Prism Delay"), field(&Description::name, "Prism Delay")},
        {"vendor", text("vendorNameEdit", "Acme"), field(&Description::vendor, "Acme")},
        {"version", text("versionEdit", "3.0.0"), field(&Description::version, "3.0.0")},
        {"bundle id", text("bundleIdEdit", "com.acme.prism"), field(&Description::bundleId, "com.acme.prism")},
        {"unique id", text("uniqueIdEdit", "PrDl"), field(&Description::uniqueId, "PrDl")},
        {"description", text("descriptionEdit", "Echoes"), field(&Description::pluginDescription, "Echoes")},
        {"copyright", text("copyrightEdit", "Acme"), field(&Description::copyright, "Acme")},
        {"website", text("websiteEdit", "acme.example"), field(&Description::website, "acme.example")},
        {"email", text("emailEdit", "a@acme.example"), field(&Description::email, "a@acme.example")},
        {"manufacturer", text("manufacturerCodeEdit", "Acme"), field(&Description::manufacturerCode, "Acme")},
        {"au prefix", text("auExportPrefixEdit", "PrismAU"), field(&Description::auExportPrefix, "PrismAU")},
        {"lv2", text("lv2UriEdit", "urn:acme:prism"), field(&Description::lv2Uri, "urn:acme:prism")},
        {"au subtype", text("auSubtypeEdit", "Prsm"), field(&Description::auSubtype, "Prsm")},
        {"clap", text("clapFeaturesEdit", "audio-effect"), field(&Description::clapFeatures, "audio-effect")},
        {"team", text("teamIdEdit", "ZYXWV98765"), field(&Description::teamId, "ZYXWV98765")},
        {"macos", text("minMacOsEdit", "12.0"), field(&Description::minMacOs, "12.0")},
        {"windows", text("minWindowsEdit", "11"), field(&Description::minWindows, "11")},
        {"vst3 sdk", text("vst3SdkDirEdit", "/sdk/v"), build(&qv::ProjectBuildConfig::vst3SdkDir, "/sdk/v")},
        {"aax sdk", text("aaxSdkDirEdit", "/sdk/a"), build(&qv::ProjectBuildConfig::aaxSdkDir, "/sdk/a")},
        {"clap sdk", text("clapSdkDirEdit", "/sdk/c"), build(&qv::ProjectBuildConfig::clapSdkDir, "/sdk/c")},
        {"au sdk", text("auSdkDirEdit", "/sdk/u"), build(&qv::ProjectBuildConfig::auSdkDir, "/sdk/u")},
        {"build type", [&] { Child<QComboBox>(*page, "buildTypeCombo")->setCurrentText("Release"); },
         build(&qv::ProjectBuildConfig::buildType, "Release")},
        {"au main type", [&] { Child<QComboBox>(*page, "auMainTypeCombo")->setCurrentIndex(0); },
         field(&Description::auMainType, "kAudioUnitType_Effect")},
        {"layout", [&] { Child<QComboBox>(*page, "channelLayoutCombo")->setCurrentText("7.1.4"); },
         field(&Description::channelLayout, "7.1.4")},
        {"aax manufacturer", [&] { Child<QDoubleSpinBox>(*page, "aaxManufacturerIdSpin")->setValue(3000000000.0); },
         [](const qv::Project& p) { return p.description.aaxManufacturerId == 3000000000u; }},
        {"aax product", [&] { Child<QDoubleSpinBox>(*page, "aaxProductIdSpin")->setValue(7); },
         [](const qv::Project& p) { return p.description.aaxProductId == 7u; }},
        {"latency", [&] { Child<QSpinBox>(*page, "latencySpin")->setValue(64); },
         [](const qv::Project& p) { return p.description.latencySamples == 64u; }},
        {"tail", [&] { Child<QSpinBox>(*page, "tailSpin")->setValue(9); },
         [](const qv::Project& p) { return p.description.tailSamples == 9u; }},
        {"inputs", [&] { Child<QSpinBox>(*page, "numInputsSpin")->setValue(2); },
         [](const qv::Project& p) { return p.description.numInputs == 2u; }},
        {"outputs", [&] { Child<QSpinBox>(*page, "numOutputsSpin")->setValue(2); },
         [](const qv::Project& p) { return p.description.numOutputs == 2u; }},
        {"midi outputs", [&] { Child<QSpinBox>(*page, "midiOutputsSpin")->setValue(2); },
         [](const qv::Project& p) { return p.description.midiOutputs == 2u && p.description.midiOutput; }},
        {"midi inputs off", [&] {
             // Count and flag are separate fields of the description, and the condition of this
             // row wants both off, so both widgets are changed before it is tried.
             Child<QSpinBox>(*page, "midiInputsSpin")->setValue(0);
             Child<QCheckBox>(*page, "midiInputCheck")->setChecked(false);
         }, [](const qv::Project& p) { return p.description.midiInputs == 0u && !p.description.midiInput; }},
        {"presets", [&] { Child<QCheckBox>(*page, "supportsPresetsCheck")->setChecked(false); },
         [](const qv::Project& p) { return !p.description.supportsPresets; }},
        {"synth", [&] { Child<QCheckBox>(*page, "isSynthCheck")->setChecked(false); },
         [](const qv::Project& p) { return !p.description.isSynth; }},
        {"formats", [&] {
             // Three formats are switched off and the mask that remains is 9, that is 8 + 1: two
             // bits, matching the two names in the formats label checked after the loop.
             Child<QCheckBox>(*page, "fmtAuCheck")->setChecked(false);
             Child<QCheckBox>(*page, "fmtAaxCheck")->setChecked(false);
             Child<QCheckBox>(*page, "fmtStandaloneCheck")->setChecked(false);
         }, [](const qv::Project& p) { return p.description.formats == 9u; }},
        {"vst3 category", [&] { CategoryBox(*page, "Fx", 0)->setChecked(true); },
         field(&Description::vst3Category, "Fx,Delay,Reverb")},
        {"aax category", [&] { CategoryBox(*page, "Delay", 1)->setChecked(false); },
         field(&Description::aaxCategory, "Modulation,SoundField")},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        row.edit();
        // Checked before any time passes: an edit has to be in the controller's project at once,
        // and only its writing to the file is put off.
        EXPECT_TRUE(row.holds(window.Controller().Project()));
        // A second is longer than the pause the automatic save waits for, so the file read on the
        // next line holds this row's edit and not just the earlier ones.
        environment->Pass(std::chrono::seconds(1));
        EXPECT_TRUE(row.holds(LoadFile(file)));
        // A project that has a file is saved by itself, so no edit leaves it marked as changed.
        EXPECT_FALSE(window.Dirty());
    }
    EXPECT_EQ(window.windowTitle(), "Prism Delay - Quorvel");
    EXPECT_EQ(Child<QLabel>(*page, "formatsLabel")->text(), "VST3 CLAP");
    // The setup edits never touched the design's interface tree members
    // other than through the parameter table.
    EXPECT_EQ(window.Controller().Qvu().root.children.size(), 2u);
}

TEST_F(LifecycleTest, SetupKeystrokesAreSavedTogetherAndNoneIsLost) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    window.show();
    window.activateWindow();
    // Focus events reach a window only while it is active, and the saves on leaving a field
    // further down depend on them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A field on a page that is not showing cannot hold the focus, so the page is brought up
    // before setFocus.
    window.ShowPage(1);
    auto* vendor = Child<QLineEdit>(*page, "vendorNameEdit");
    auto* version = Child<QLineEdit>(*page, "versionEdit");
    vendor->setFocus();
    const QByteArray before = ReadBytes(file);

    // Typing goes on: nothing is written until it pauses.
    vendor->setText("A");
    QTest::keyClicks(vendor, "cme");
    EXPECT_EQ(window.Controller().Project().description.vendor, "Acme");
    // The three passes show that a keystroke restarts the wait. The "!" comes 400 ms after "cme";
    // at 800 ms nothing is written, though the last pass shows that 800 ms without a keystroke are
    // enough. A wait counted from the first keystroke would have saved by the second pass.
    environment->Pass(std::chrono::milliseconds(400));
    QTest::keyClicks(vendor, "!");
    environment->Pass(std::chrono::milliseconds(400));
    EXPECT_EQ(ReadBytes(file), before);
    // An edit still waiting for its automatic save does not count as an unsaved change.
    EXPECT_FALSE(window.Dirty());
    environment->Pass(std::chrono::milliseconds(400));
    EXPECT_EQ(LoadFile(file).description.vendor, "Acme!");

    // The report of that save, arriving after the next keystroke, takes
    // nothing back.
    QFileSystemWatcher* watcher = ProjectWatcher();
    ASSERT_NE(watcher, nullptr);
    // The spy starts after the save but can still catch its report, because the watcher delivers
    // it through the event loop, which has not run since.
    QSignalSpy reported(watcher, &QFileSystemWatcher::fileChanged);
    QTest::keyClicks(vendor, "?");
    // The report may have come in while the key was being handled. QSignalSpy::wait waits for a
    // further signal, so calling it then would sit out the five seconds and fail.
    if (reported.isEmpty()) {
        ASSERT_TRUE(reported.wait(5000));
    }
    // Lets handling that was queued by the report run before the text is checked. At this point
    // the file says "Acme!" and the field "Acme!?", so a reload would show as a lost "?".
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Vendor(), "Acme!?");
    EXPECT_EQ(window.Controller().Project().description.vendor, "Acme!?");

    // Leaving the field saves at once.
    version->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return version->hasFocus(); }));
    // No time is passed before this read, so the save must have come from the change of focus and
    // not from the pause in typing.
    EXPECT_EQ(LoadFile(file).description.vendor, "Acme!?");

    // So does closing, without asking about unsaved changes.
    QTest::keyClicks(version, "1");
    EXPECT_TRUE(window.close());
    EXPECT_EQ(prompt->unsavedQuestions, 0);
    // Compared with the field, not with a fixed text, since the "1" was typed onto whatever
    // version the fixture has.
    EXPECT_EQ(LoadFile(file).description.version, ToQv(page->Version()));
}

TEST_F(LifecycleTest, AKeystrokeOutsideTheParameterTableLeavesTheDesignAsItIs) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    // Kept for comparing addresses, not for use: once the design is replaced, the widget behind it
    // may be gone.
    const gui::Widget* built = window.Controller().BuildWidgetTree();
    ASSERT_NE(built, nullptr);
    QTest::keyClicks(Child<QLineEdit>(*page, "vendorNameEdit"), "x");
    // The same root widget proves that the keystroke did not put a new tree in place, as doing so
    // drops the built widgets; the table edit below shows that case.
    EXPECT_EQ(window.Controller().RootWidget(), built);
    // An edit in the table replaces the design, and with it the widgets.
    Child<QWidget>(*page, "parameterRow0")->findChild<QLineEdit*>()->setText("Delay Time");
    EXPECT_EQ(window.Controller().Qvu().root.children.at(0).text, "Delay Time");
    EXPECT_EQ(window.Controller().RootWidget(), nullptr);
}

TEST_F(LifecycleTest, ParameterRowsEditTheirNodesInTreeOrder) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    QWidget* knobRow = Child<QWidget>(*page, "parameterRow0");
    QWidget* sliderRow = Child<QWidget>(*page, "parameterRow1");
    knobRow->findChild<QLineEdit*>()->setText("Delay Time");
    // The spin boxes of a row come in the order they were made: 0 is the minimum, 1 the maximum
    // and 2 the default, the last in the parameter's unit. With a maximum of 2000, the 5000 set
    // here is stored as the normalised 1.0.
    QList<QDoubleSpinBox*> knob = knobRow->findChildren<QDoubleSpinBox*>();
    knob[2]->setValue(5000); // above max
    QList<QDoubleSpinBox*> slider = sliderRow->findChildren<QDoubleSpinBox*>();
    // With minimum and maximum both 0 the range has no width, and working out a position in it
    // would divide by zero. The stored default has to come out as 0.
    slider[1]->setValue(0); // max equal to min
    // A spin box contains a line edit of its own, so a search at any depth would return those as
    // well. Among the direct children, 0 is the name and 1 the unit.
    sliderRow->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly).at(1)->setText("dB");
    environment->Pass(std::chrono::seconds(1));

    DesignerController reread;
    ASSERT_TRUE(reread.LoadProject(ToQvPath(file)).ok);
    // The same expectations run on the live design and on the one read back, so the saved file
    // cannot differ from what the window holds in these fields.
    for (const qv::QvuTree* tree : {&std::as_const(window).Controller().Qvu(), &std::as_const(reread).Qvu()}) {
        const qv::QvuNode& time = tree->root.children.at(0);
        EXPECT_EQ(time.text, "Delay Time");
        EXPECT_EQ(time.defaultValue, 1.0f);
        // Child 1 of the root is the panel, and the slider is the panel's first child. The row's
        // edits must reach it there and not the panel.
        const qv::QvuNode& mix = tree->root.children.at(1).children.at(0);
        EXPECT_EQ(mix.text, "Mix");
        EXPECT_EQ(mix.maxValue, 0.0f);
        EXPECT_EQ(mix.defaultValue, 0.0f);
        EXPECT_EQ(mix.unit, "dB");
    }
}

TEST_F(LifecycleTest, AnInvertedRangeIsReportedBeforeAnExportAndKeepsItsDefault) {
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    auto* label = Child<QLabel>(*page, "validationLabel");
    EXPECT_FALSE(label->text().contains("BadParameterRange"));
    QList<QDoubleSpinBox*> knob = Child<QWidget>(*page, "parameterRow0")->findChildren<QDoubleSpinBox*>();
    // The default is set while the range is still 20 to 2000, then the minimum, then the maximum.
    // In the inverted range the 300 still in its box gives (300 - 500) / (100 - 500) = 0.5; a
    // value kept from the step in between, with 500 to 2000, would be a different one.
    knob[2]->setValue(300);
    knob[0]->setValue(500);
    knob[1]->setValue(100);
    EXPECT_TRUE(label->text().contains("BadParameterRange")) << label->text().toStdString();
    const qv::QvuNode& time = window.Controller().Qvu().root.children.at(0);
    EXPECT_EQ(time.minValue, 500.0f);
    EXPECT_EQ(time.defaultValue, 0.5f) << "300 lies half way from 500 to 100";

    window.OnExport();
    EXPECT_TRUE(Status(window).startsWith("Cannot export - ")) << Status(window).toStdString();
    EXPECT_TRUE(Status(window).contains("BadParameterRange"));
    // The refusal has to come before the question for a folder, so the user does not pick one for
    // an export that cannot happen.
    EXPECT_FALSE(prompt->titles.contains("Choose Export Folder"));
}

// A keystroke outside the parameter table neither applies the table to the
// design nor walks it for its ranges: the findings shown are those of the
// design's last change.
TEST_F(LifecycleTest, AKeystrokeShowsTheDesignsRangeFindingsWithoutWalkingIt) {
    window.LoadProjectPath(ToQvPath(WriteFixture()));
    auto* label = Child<QLabel>(*page, "validationLabel");
    auto* vendor = Child<QLineEdit>(*page, "vendorNameEdit");
    DesignerController& controller = window.Controller();
    // A change the table has not read, so that a reading of it would show.
    controller.Qvu().root.children.at(0).text = "Renamed";
    // Read after the change above, so a revision that moves from here on is the doing of the
    // keystrokes.
    const uint64_t revision = controller.QvuRevision();
    vendor->setText("Acme");
    vendor->setText("Acme!");
    // Read through const access, so this check takes no mutable reference to the design before the
    // revision is compared. "Renamed" also survives only if the table, which still says "Time",
    // was not applied over it.
    EXPECT_EQ(std::as_const(controller).Qvu().root.children.at(0).text, "Renamed");
    EXPECT_EQ(controller.QvuRevision(), revision);

    qv::QvuTree tree = std::as_const(controller).Qvu();
    // A minimum of 5000 above the maximum of 2000 inverts the range. The work is done on a copy
    // and handed in through SetQvu, the way a change of the design arrives.
    tree.root.children.at(0).minValue = 5000;
    controller.SetQvu(tree);
    // The table has to be filled from the new tree as well, or it would still hold the old
    // minimum.
    page->SetParameters(tree);
    // Counted after the design is in place. Of the three edits that follow, the first checks the
    // ranges once and the other two reuse its findings, which gives the one check more expected at
    // the end. Each text differs from the one before, since setText with an unchanged text signals
    // nothing.
    const uint64_t checks = controller.RangeChecks();
    vendor->setText("Acme");
    EXPECT_TRUE(label->text().contains("BadParameterRange")) << label->text().toStdString();
    vendor->setText("Acme!");
    vendor->setText("");
    EXPECT_TRUE(label->text().contains("MissingVendor")) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains("BadParameterRange")) << label->text().toStdString();
    EXPECT_EQ(controller.RangeChecks(), checks + 1);

    tree.root.children.at(0).minValue = 20;
    controller.SetQvu(tree);
    page->SetParameters(tree);
    vendor->setText("Acme");
    EXPECT_FALSE(label->text().contains("BadParameterRange")) << label->text().toStdString();
}

TEST_F(LifecycleTest, AProjectFolderEditIsAdoptedOnceItsEditFinishes) {
    const QString file = WriteFixture();
    // The asset library beside the project file comes along to a new folder.
    ASSERT_TRUE(QDir().mkpath(Path("Crystal/UI Generation/Ui Backgrounds")));
    QImage plate(8, 8, QImage::Format_ARGB32);
    plate.fill(Qt::darkGray);
    ASSERT_TRUE(plate.save(Path("Crystal/UI Generation/Ui Backgrounds/Crystal_Delay-bg-1.png")));
    window.LoadProjectPath(ToQvPath(file));
    // Taken after loading, so folders that the load itself creates are not blamed on the typing.
    const QStringList entriesBefore = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QLineEdit* folderEdit = Child<QLineEdit>(*page, "projectFolderEdit");
    folderEdit->clear();
    // Typing the path passes through each of its prefixes, and each one is a possible folder name.
    // That is what makes adopting the folder on every change harmful.
    QTest::keyClicks(folderEdit, Path("Moved"));
    // Typing saved nothing that moves files: no folder for any prefix, the
    // old folder still in the project and its file.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    EXPECT_EQ(window.Controller().Project().build.projectFolder, ToQv(Path("Crystal Build")));
    EXPECT_EQ(LoadFile(file).build.projectFolder, ToQv(Path("Crystal Build")));

    // The assets reload shows its progress in the loading dialog.
    QString progressLabel;
    // The key press below returns only when the reload is over and its dialog gone. A call queued
    // beforehand runs from the events handled during the load, while the dialog is still there; if
    // there is none, the label stays empty and the check fails.
    QTimer::singleShot(0, &window, [&] {
        if (auto* dialog = window.findChild<QProgressDialog*>()) progressLabel = dialog->labelText();
    });
    QTest::keyClick(folderEdit, Qt::Key_Return);
    EXPECT_EQ(progressLabel, "Loading backgrounds...");
    QStringList expected = entriesBefore;
    expected << "Moved";
    // entryList returns names in order, so the appended folder has to be sorted into place before
    // the lists are compared.
    expected.sort();
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
    const qv::Project saved = LoadFile(file);
    EXPECT_EQ(saved.build.projectFolder, ToQv(Path("Moved")));
    // The IDE was set up for the old folder, so adopting a new one must clear it both in the file
    // and in the open project.
    EXPECT_EQ(saved.build.activeIde, "");
    EXPECT_EQ(window.Controller().Project().build.activeIde, "");
    EXPECT_EQ(Child<QLabel>(*page, "ideStatusLabel")->text(),
              "Folder: " + Path("Moved") + " - no IDE attached yet.");
    EXPECT_TRUE(QFileInfo::exists(Path("Moved/UI Generation/Ui Backgrounds/Crystal_Delay-bg-1.png")));
    EXPECT_EQ(window.UiGenerationRoot(), ToQvPath(Path("Moved/UI Generation")));
    EXPECT_TRUE(window.findChildren<QProgressDialog*>().isEmpty());
}

TEST_F(LifecycleTest, TheHistoryFollowsANameOnlyOnceItsEditFinishes) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    // The folder for a plug-in's pictures takes its name from the plug-in, so following each
    // keystroke would leave behind one for "P" and one for "Pa".
    const QString pictures = Path("Crystal Build/UI Generation");
    QLineEdit* name = Child<QLineEdit>(*page, "nameEdit");
    name->clear();
    QTest::keyClicks(name, "Pad");
    // The name is saved once typing pauses, and no keystroke makes a
    // picture folder of its own.
    environment->Pass(std::chrono::seconds(1));
    // The two things a name drives come at different times: the text is saved when typing pauses,
    // while folders and history wait until the edit is finished with Return.
    EXPECT_EQ(LoadFile(file).description.name, "Pad");
    for (const char* prefix : {"P", "Pa", "Pad"})
        EXPECT_FALSE(QFileInfo::exists(pictures + "/" + prefix + "DesigneUi")) << prefix;
    EXPECT_FALSE(QFileInfo::exists(Path("Crystal/Crystal_Delay.aigen")));

    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(QFileInfo(pictures + "/PadDesigneUi").isDir());
    EXPECT_FALSE(QFileInfo::exists(pictures + "/PDesigneUi"));
    // The history lies beside the project file, under the file's stem.
    QTRY_VERIFY(QFileInfo(Path("Crystal/Crystal_Delay.aigen")).isFile());
    EXPECT_EQ(window.windowTitle(), "Pad - Quorvel");
}

TEST_F(LifecycleTest, ExtractedAssetsFollowARenameOfThePlugin) {
    const QString file = WriteFixture();
    const QString assets = Path("Crystal Build/UI Generation");
    ASSERT_TRUE(QDir().mkpath(assets + "/Ui Backgrounds"));
    ASSERT_TRUE(QDir().mkpath(assets + "/Ui Elements"));
    QImage plate(8, 8, QImage::Format_ARGB32);
    plate.fill(Qt::darkGray);
    // "Pad-bg-1.png" already has the new name, so the renamed backgrounds must step around it:
    // number 1 becomes Pad-bg-2.png and number 2 becomes Pad-bg-3.jpg, each keeping its extension.
    // The single element has no such neighbour and keeps number 1.
    for (const char* name : {"Ui Backgrounds/Crystal_Delay-bg-1.png", "Ui Backgrounds/Crystal_Delay-bg-2.jpg",
                             "Ui Elements/Crystal_Delay-el-1.png", "Ui Backgrounds/Pad-bg-1.png"})
        ASSERT_TRUE(plate.save(assets + "/" + name));
    QFile manifest(assets + "/Ui Elements/Crystal_Delay-el-1.manifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // The manifest names its picture inside the file as well as by its own file name, so a rename
    // has to change both or the pair comes apart.
    manifest.write(R"({"source": "Crystal_Delay-el-1.png", "controls": []})");
    manifest.close();
    window.LoadProjectPath(ToQvPath(file));
    auto* assetsPage = window.findChild<AssetsPage*>();
    // Looks for a label with exactly this text. Captions use the plug-in's name with its spaces,
    // while file names have underscores in their place.
    const auto shows = [&](const QString& text) {
        for (QLabel* label : assetsPage->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    const auto files = [&](const char* folder) {
        return QDir(assets + "/" + folder).entryList(QDir::Files, QDir::Name);
    };
    // A precondition: without the old caption now, finding the new one later would say nothing
    // about the rename.
    ASSERT_TRUE(shows("Crystal Delay-bg"));

    QLineEdit* name = Child<QLineEdit>(*page, "nameEdit");
    name->clear();
    QTest::keyClicks(name, "Pad");
    QTest::keyClick(name, Qt::Key_Return);
    // A number the new name already has keeps its picture; the renamed ones
    // follow it in their order.
    EXPECT_EQ(files("Ui Backgrounds"), QStringList({"Pad-bg-1.png", "Pad-bg-2.png", "Pad-bg-3.jpg"}));
    EXPECT_EQ(files("Ui Elements"), QStringList({"Pad-el-1.manifest.json", "Pad-el-1.png"}));
    auto document = qv::Json::Parse(qv::File::ReadAllText(ToQvPath(assets + "/Ui Elements/Pad-el-1.manifest.json")).value);
    ASSERT_TRUE(document.ok);
    EXPECT_EQ(document.value.Find("source")->stringValue, "Pad-el-1.png");
    EXPECT_TRUE(shows("Pad-bg"));
    EXPECT_TRUE(shows("Pad-el"));
    EXPECT_FALSE(shows("No backgrounds yet - hover a variation and click Extract Background"));
    const std::string index = qv::File::ReadAllText(ToQvPath(assets + "/assets-index.json")).value;
    // The index must name the renamed files, and no trace of the old name may remain in it.
    EXPECT_NE(index.find("Pad-bg-3.jpg"), std::string::npos);
    EXPECT_EQ(index.find("Crystal"), std::string::npos);

    // A name typed and saved from the menu, the field never left.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Drum");
    window.OnSaveProject();
    // No Return was pressed and the field still has the focus, so it is the save command that has
    // to finish the pending name edit and rename the files with it.
    EXPECT_EQ(files("Ui Elements"), QStringList({"Drum-el-1.manifest.json", "Drum-el-1.png"}));

    // Save As under another name carries them on as well.
    prompt->saveFile = Path("Crystal/Lead Box.qvproj");
    window.OnSaveProjectAs();
    EXPECT_EQ(files("Ui Elements"), QStringList({"Lead_Box-el-1.manifest.json", "Lead_Box-el-1.png"}));
    EXPECT_TRUE(shows("Lead Box-el"));
}

// Each change of project loads the assets page through its reload, whose
// pictures are decoded on workers while the window goes on; a file renamed
// after the plug-in keeps the picture decoded under its old name.
TEST_F(LifecycleTest, ProjectChangesLoadTheAssetsPageOnItsWorkers) {
    const QString file = WriteFixture();
    const QString library = Path("Crystal Build/UI Generation");
    // A project without a file keeps its library under the working folder, so this path lies
    // outside the temporary folder.
    const QString untitled = QDir::currentPath() + "/UI Generation";
    // The lambda returns nothing because ASSERT needs that. A failure in it ends just the lambda,
    // and the test goes on from the call.
    const auto writePicture = [](const QString& path, Qt::GlobalColor colour) {
        QImage plate(8, 8, QImage::Format_ARGB32);
        plate.fill(colour);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(plate.save(path));
    };
    writePicture(library + "/Ui Backgrounds/Crystal_Delay-bg-1.png", Qt::darkGray);
    auto* assetsPage = window.findChild<AssetsPage*>();
    // The hook runs on worker threads while the test reads the list on its own, so each access to
    // `decoded` takes this lock.
    std::mutex mutex;
    std::vector<std::string> decoded;
    const std::thread::id gui = std::this_thread::get_id();
    // A decode on the GUI thread is written down with a suffix. The name then no longer matches
    // the expected list, so the thread is checked along with the file.
    assetsPage->decodeHook = [&](const qv::Path& picture) {
        std::lock_guard lock(mutex);
        decoded.push_back(picture.Filename() + (std::this_thread::get_id() == gui ? " on the GUI thread" : ""));
    };
    const auto shows = [&](const QString& text) {
        for (QLabel* label : assetsPage->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    QLineEdit* name = Child<QLineEdit>(*page, "nameEdit");
    struct Case {
        const char* name;
        std::function<void()> change;
        QString caption;
        QString index;
        // The pictures that may be decoded during this change. An empty list means the one already
        // decoded has to be reused under its new name.
        std::vector<std::string> decoded;
    };
    // Each case starts from the state the one before it left: the file opened as Crystal Delay is
    // renamed Pad, then Lead Box, and then closed. They cannot be reordered or run alone.
    const Case kCases[] = {
        {"open", [&] { window.LoadProjectPath(ToQvPath(file)); }, "Crystal Delay-bg",
         library + "/assets-index.json", {"Crystal_Delay-bg-1.png"}},
        {"rename in the field",
         [&] {
             name->clear();
             QTest::keyClicks(name, "Pad");
             QTest::keyClick(name, Qt::Key_Return);
         },
         "Pad-bg", library + "/assets-index.json", {}},
        {"save as another name",
         [&] {
             prompt->saveFile = Path("Crystal/Lead Box.qvproj");
             window.OnSaveProjectAs();
         },
         "Lead Box-bg", library + "/assets-index.json", {}},
        {"close",
         [&] {
             // Written just before the close, so the page of the untitled project has a picture
             // that was never decoded before.
             writePicture(untitled + "/Ui Backgrounds/Untitled-bg-1.png", Qt::darkRed);
             window.OnCloseProject();
         },
         "Untitled-bg", untitled + "/assets-index.json", {"Untitled-bg-1.png"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            decoded.clear();
        }
        c.change();
        EXPECT_TRUE(shows(c.caption));
        // The change has to come back with its reload finished, though the decoding itself went on
        // elsewhere; otherwise the caption and the list below would depend on timing.
        EXPECT_FALSE(assetsPage->ReloadRunning());
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(decoded, c.decoded);
        }
        // replace works in place and the case is const, so a copy is made first. "Crystal
        // Delay-bg" becomes "Crystal_Delay-bg-1.png".
        const QString shownFile = QString(c.caption).replace(' ', '_') + "-1.png";
        EXPECT_TRUE(ReadBytes(c.index).contains(("Ui Backgrounds/" + shownFile).toUtf8())) << shownFile.toStdString();
    }
}

TEST_F(LifecycleTest, AFailedAutomaticSaveSaysWhatCouldNotBeWritten) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    // A folder where the file goes: no write succeeds, even as root.
    ASSERT_TRUE(QFile::remove(file));
    // The folder inside makes this one non-empty, so it cannot be replaced by renaming a finished
    // temporary file over it either.
    ASSERT_TRUE(QDir().mkpath(file + "/occupied"));
    page->findChild<QLineEdit*>("vendorNameEdit")->setText("Unsaved");
    environment->Pass(std::chrono::seconds(1));
    // The failed save leaves the edit in memory alone, so the project now counts as changed,
    // unlike one whose save is merely pending.
    EXPECT_TRUE(window.Dirty());
    EXPECT_TRUE(Status(window).startsWith("Could not save the project file " + file + ": "))
        << Status(window).toStdString();
    // Something must follow the colon: the message has to carry a reason along with the path.
    EXPECT_GT(Status(window).size(), QString("Could not save the project file " + file + ": ").size());
}

TEST_F(LifecycleTest, BrowsingForTheProjectFolderAdoptsTheChoice) {
    // A cancelled choice comes first and must leave the folder as it was, which for an untitled
    // project is empty.
    prompt->folder = "";
    emit page->browseProjectFolderRequested();
    EXPECT_EQ(prompt->titles, QStringList{"Choose Project Folder"});
    EXPECT_EQ(page->ProjectFolder(), "");

    prompt->folder = Path("Picked");
    ASSERT_TRUE(QDir().mkpath(prompt->folder));
    emit page->browseProjectFolderRequested();
    EXPECT_EQ(page->ProjectFolder(), Path("Picked"));
    EXPECT_EQ(window.Controller().Project().build.projectFolder, ToQv(Path("Picked")));
    EXPECT_EQ(Child<QLabel>(*page, "ideStatusLabel")->text(),
              "Folder: " + Path("Picked") + " - no IDE attached yet.");
    // An untitled project has no file to keep the choice in.
    EXPECT_TRUE(window.Dirty());
    EXPECT_EQ(window.windowTitle(), "* Untitled - Quorvel");
}

TEST_F(LifecycleTest, ResolvingTheProjectFolderAsksOnlyWhileThereIsNone) {
    EXPECT_EQ(Child<QLabel>(*page, "ideStatusLabel")->text(),
              "No project folder yet - you'll be asked to choose one on first IDE launch. Plugin sources, "
              "workspace file and builds live there.");
    prompt->folder = "";
    EXPECT_EQ(window.ResolveProjectFolder(), qv::Path());
    prompt->folder = Path("Chosen");
    ASSERT_TRUE(QDir().mkpath(prompt->folder));
    EXPECT_EQ(window.ResolveProjectFolder(), ToQvPath(Path("Chosen")));
    // Three calls, two questions. The first was cancelled and stored nothing, so the second asks
    // again; the third finds the folder chosen by then and returns it without asking.
    EXPECT_EQ(prompt->titles,
              QStringList({"Choose Project Folder for Untitled", "Choose Project Folder for Untitled"}));
    EXPECT_EQ(Status(window), "Project folder: " + Path("Chosen"));
    EXPECT_EQ(page->ProjectFolder(), Path("Chosen"));
    EXPECT_EQ(window.ResolveProjectFolder(), ToQvPath(Path("Chosen")));
    EXPECT_EQ(prompt->titles.size(), 2);
}

TEST_F(LifecycleTest, NewSaveAsCloseAndReopen) {
    ASSERT_TRUE(QDir().mkpath(Path("Other")));
    // Spaces around the name and a slash behind the folder are there to be trimmed: the project
    // goes into "Projects/My Synth" and its name has no spaces at the ends.
    prompt->newProject = ProjectPrompt::NewProjectAnswer{"  My Synth  ", Path("Projects/")};
    window.OnNewProject();
    const QString folder = Path("Projects/My Synth");
    const QString file = folder + "/My Synth.qvproj";
    EXPECT_EQ(prompt->newProjectRoot, QDir::homePath() + "/Documents/Quorvel Projects");
    EXPECT_EQ(Status(window), "New project created in " + folder);
    EXPECT_EQ(window.windowTitle(), "My Synth - Quorvel");
    EXPECT_EQ(window.ProjectPath(), ToQvPath(file));
    EXPECT_EQ(LoadFile(file).description.name, "My Synth");
    EXPECT_EQ(LoadFile(file).build.projectFolder, ToQv(folder));
    EXPECT_EQ(page->Name(), "My Synth");
    EXPECT_NE(ProjectWatcher(), nullptr);

    // Creating it again asks before overwriting; No leaves all as it was.
    page->findChild<QLineEdit*>("vendorNameEdit")->setText("Kept");
    // The same answer as before is given, so the target file exists now. `yes` is false by
    // default, which refuses the overwrite.
    window.OnNewProject();
    EXPECT_EQ(prompt->questions, QStringList{"New Project: " + file + " already exists. Overwrite it?"});
    EXPECT_EQ(window.Controller().Project().description.vendor, "Kept");

    // A name in capitals keeps its extension; the stem names the plug-in.
    prompt->saveFile = Path("Other/demo.QVPROJ");
    window.OnSaveProjectAs();
    EXPECT_EQ(Status(window), "Saved " + Path("Other/demo.QVPROJ"));
    EXPECT_TRUE(QFileInfo::exists(Path("Other/demo.QVPROJ")));
    EXPECT_FALSE(QFileInfo::exists(Path("Other/demo.QVPROJ.qvproj")));
    EXPECT_EQ(window.windowTitle(), "demo - Quorvel");
    EXPECT_EQ(page->Name(), "demo");
    EXPECT_EQ(LoadFile(Path("Other/demo.QVPROJ")).description.vendor, "Kept");

    // A name without an extension gets one added, in contrast to the one in capitals above.
    prompt->saveFile = Path("Other/second");
    window.OnSaveProjectAs();
    EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Other/second.qvproj")));
    EXPECT_EQ(LoadFile(Path("Other/second.qvproj")).description.name, "second");
    EXPECT_EQ(prompt->titles, QStringList({"Save Project As", "Save Project As"}));
    prompt->titles.clear();

    // A folder where the file should go: the save fails and the open file
    // stays the project's.
    ASSERT_TRUE(QDir().mkpath(Path("Other/taken.qvproj")));
    prompt->saveFile = Path("Other/taken.qvproj");
    window.SetStatus("before");
    window.OnSaveProjectAs();
    EXPECT_EQ(prompt->warnings, QStringList{"Save Project: Could not save the project file."});
    EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Other/second.qvproj")));
    EXPECT_EQ(Status(window), "before");
    // The plug-in takes its new name before the file is written. After the failure the project is
    // therefore called "taken" while its file is still second.qvproj, and the difference counts as
    // an unsaved change.
    EXPECT_TRUE(window.Dirty());
    EXPECT_EQ(window.windowTitle(), "* taken - Quorvel");
    prompt->warnings.clear();
    window.OnSaveProject();
    // The plain save goes to the old file and puts the name "taken" in it. This is why reopening
    // second.qvproj further down shows that name.
    EXPECT_EQ(LoadFile(Path("Other/second.qvproj")).description.name, "taken");
    EXPECT_FALSE(window.Dirty());

    window.OnCloseProject();
    EXPECT_EQ(Status(window), "Project closed");
    EXPECT_EQ(window.windowTitle(), "Untitled - Quorvel");
    EXPECT_EQ(window.ProjectPath(), qv::Path());
    EXPECT_EQ(page->Name(), "Untitled");
    EXPECT_EQ(page->ProjectFolder(), "");

    window.OnOpenRecent();
    EXPECT_EQ(Status(window), "Opened project");
    EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Other/second.qvproj")));
    EXPECT_EQ(page->Name(), "taken");

    prompt->openFile = Path("Other/demo.QVPROJ");
    window.OnOpenProject();
    EXPECT_EQ(window.windowTitle(), "demo - Quorvel");
    EXPECT_EQ(page->Vendor(), "Kept");

    // Save writes back to the open file.
    window.OnSaveProject();
    EXPECT_EQ(Status(window), "Saved " + Path("Other/demo.QVPROJ"));
    // Each switch so far found a project whose edits were saved to its file, so there was nothing
    // to ask about.
    EXPECT_EQ(prompt->unsavedQuestions, 0);
    EXPECT_TRUE(prompt->warnings.isEmpty());

    // A history that cannot be written stays reported after the project's save.
    // The save's own history write must be done before its file is replaced.
    window.WaitForHistory();
    QFile::remove(Path("Other/demo.aigen"));
    ASSERT_TRUE(QDir().mkpath(Path("Other/demo.aigen")));
    window.OnSaveProject();
    QTRY_COMPARE(Status(window), QString("Could not save variation history"));
    EXPECT_FALSE(window.Dirty());
}

// Sets each part of the designer page to something other than its default, so that a part left out
// of the reset shows up after the close.
TEST_F(LifecycleTest, ClosingReturnsTheDesignerPageToAnUntitledProject) {
    auto* designer = window.findChild<DesignerPage*>();
    ASSERT_NE(designer, nullptr);
    designer->SetAttachment(test::EncodedPicture(8, 8, Qt::red), "Variation #2");
    Child<QComboBox>(*designer, "qualityPicker")->setCurrentIndex(1);
    auto* models = Child<QComboBox>(*designer, "modelPicker");
    models->setCurrentIndex(models->findData("google/nano-banana-3/edit"));
    designer->OnRatioSelected(103);
    Child<QLineEdit>(*designer, "promptField")->setText("warm tape");
    designer->AppendChat("Generated variation #2");
    // The window is never shown here, so isVisible would be false for every child. isVisibleTo
    // asks whether the label would show if the page did. The check also makes sure there is
    // something to hide.
    ASSERT_TRUE(Child<QLabel>(*designer, "attachName")->isVisibleTo(designer));

    window.OnCloseProject();
    EXPECT_TRUE(designer->Attachment().empty());
    EXPECT_FALSE(Child<QLabel>(*designer, "attachName")->isVisibleTo(designer));
    EXPECT_FALSE(Child<QWidget>(*designer, "attachBar")->isVisibleTo(designer));
    EXPECT_EQ(designer->ModelId(), "openai/gpt-image-2");
    EXPECT_EQ(designer->QualityId(), "medium");
    EXPECT_FALSE(designer->IsNanoModel());
    EXPECT_EQ(designer->SelectedRatioPreset(), 1);
    EXPECT_EQ(designer->PromptText(), "");
    EXPECT_TRUE(Child<QTextEdit>(*designer, "chatLine")->toPlainText().isEmpty());
}

TEST_F(LifecycleTest, FileMenuEntriesReachTheLifecycle) {
    // Looks through the File menu of the real menu bar and fires the action, which tests the
    // connections and not just the handlers. The failure line is reached only if no entry has the
    // text, since a match returns at once.
    const auto trigger = [&](const QString& entry) {
        for (QAction* top : window.menuBar()->actions()) {
            if (top->text() != "File" || !top->menu()) continue;
            for (QAction* action : top->menu()->actions())
                if (action->text() == entry) return action->trigger();
        }
        ADD_FAILURE() << entry.toStdString();
    };
    // No answer is scripted, so the dialog counts as cancelled. The recorded root is the proof
    // that the menu entry reached it.
    trigger("New Project");
    EXPECT_FALSE(prompt->newProjectRoot.isEmpty());
    trigger("Open Project");
    trigger("Save");
    trigger("Save As");
    // Two titles are for saving: the untitled project has no file, so a plain Save asks for one
    // just as Save As does.
    EXPECT_EQ(prompt->titles, QStringList({"Open Project", "Save Project As", "Save Project As"}));
    window.SetStatus("Ready");
    trigger("Close Project");
    EXPECT_EQ(Status(window), "Project closed");
}

TEST_F(LifecycleTest, NewProjectNamesStayInsideTheChosenFolder) {
    struct Case {
        const char* name;
        const char* folder;
        const char* file;
        const char* pluginName;
    };
    // The folder and file names are made harmless, but the plug-in keeps the name as typed:
    // "a/b:c" is stored under "a_b_c". ".." would climb out of the chosen folder and becomes
    // "Untitled". A folder that already ends in the project's name, even with slashes behind it,
    // is used as it is and not nested as Root/Pad/Pad.
    const Case kCases[] = {
        {"a/b:c", "Root", "Root/a_b_c/a_b_c.qvproj", "a/b:c"},
        {"..", "Root", "Root/Untitled/Untitled.qvproj", ".."},
        {"Pad", "Root/Pad//", "Root/Pad/Pad.qvproj", "Pad"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        prompt->newProject = ProjectPrompt::NewProjectAnswer{c.name, Path(c.folder)};
        window.OnNewProject();
        EXPECT_EQ(window.ProjectPath(), ToQvPath(Path(c.file)));
        EXPECT_TRUE(QFileInfo(Path(c.file)).isFile());
        EXPECT_EQ(window.Controller().Project().description.name, c.pluginName);
    }

    // Blank names or folders create nothing.
    for (const auto& answer : {ProjectPrompt::NewProjectAnswer{"   ", Path("Root")},
                               ProjectPrompt::NewProjectAnswer{"Lead", "  "}}) {
        prompt->newProject = answer;
        window.OnNewProject();
        // The path is still that of the last project made in the loop above, which shows that a
        // blank answer changes nothing.
        EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Root/Pad/Pad.qvproj")));
    }

    // A file where the folder should go.
    QFile blocker(Path("Blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompt->newProject = ProjectPrompt::NewProjectAnswer{"Lead", Path("Blocked")};
    window.OnNewProject();
    EXPECT_EQ(prompt->warnings, QStringList{"New Project: Could not create the project folder " +
                                            Path("Blocked/Lead") + ": Not a directory."});
    EXPECT_EQ(prompt->reopenedWith, QStringList{"Lead @ " + Path("Blocked")});
    EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Root/Pad/Pad.qvproj")));
    EXPECT_EQ(window.windowTitle(), "Pad - Quorvel");

    // Put right in the dialog that opened again, the project is made.
    prompt->warnings.clear();
    prompt->reopenedWith.clear();
    prompt->retryAnswer = ProjectPrompt::NewProjectAnswer{"Lead", Path("Free")};
    window.OnNewProject();
    // `newProject` still names the blocked folder, so the command warns once, opens the dialog
    // again and then succeeds with the retry answer.
    EXPECT_EQ(prompt->warnings.size(), 1);
    EXPECT_EQ(prompt->reopenedWith.size(), 1);
    EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Free/Lead/Lead.qvproj")));
    EXPECT_TRUE(QFileInfo(Path("Free/Lead/Lead.qvproj")).isFile());

    // A folder where the file should go: the new project stays open, marked
    // changed, and says where it could not be saved.
    ASSERT_TRUE(QDir().mkpath(Path("Taken/Lead/Lead.qvproj")));
    // Something already lies at the target path, so an overwrite question must not end the command
    // before the save is tried.
    prompt->yes = true;
    prompt->newProject = ProjectPrompt::NewProjectAnswer{"Lead", Path("Taken")};
    window.OnNewProject();
    EXPECT_EQ(window.ProjectPath(), ToQvPath(Path("Taken/Lead/Lead.qvproj")));
    EXPECT_EQ(window.Controller().Project().description.name, "Lead");
    EXPECT_TRUE(window.Dirty());
    EXPECT_EQ(window.windowTitle(), "* Lead - Quorvel");
    // Unlike a folder that cannot be made, a file that cannot be written does not bring the old
    // project back: the new one is open in memory and the status tells the user it is not on disk.
    EXPECT_EQ(Status(window), "New project created (could not save to " + Path("Taken/Lead") + ")");
}

TEST(NewProjectDialogTest, OpensAgainWithTheTextsTyped) {
    NewProjectDialog dialog("/docs/Quorvel Projects", {});
    auto* name = dialog.findChild<QLineEdit*>("newProjectNameEdit");
    auto* folder = dialog.findChild<QLineEdit*>("newProjectFolderEdit");
    // This folder is not the one derived from the root and the name "Lead", so the dialog treats
    // it as the user's choice and a later change of name leaves it alone.
    dialog.SetTexts("Lead", "/mnt/full");
    EXPECT_EQ(name->text(), "Lead");
    EXPECT_EQ(folder->text(), "/mnt/full");
    name->setText("Bass");
    EXPECT_EQ(folder->text(), "/mnt/full") << "a folder of the user's own stays";

    // Root plus "Lead" is just what the dialog would have suggested itself, so the folder counts
    // as untouched and turns into ".../Bass" with the name.
    dialog.SetTexts("Lead", "/docs/Quorvel Projects/Lead");
    name->setText("Bass");
    EXPECT_EQ(folder->text(), "/docs/Quorvel Projects/Bass") << "the default folder keeps following the name";

    // Through the prompt, as the window opens it again.
    ProjectPrompt prompt(nullptr);
    // The prompt blocks in the dialog's own event loop, so the call that accepts it has to be
    // queued before. It runs once that loop has started and the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* reopened = qobject_cast<NewProjectDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(reopened, nullptr);
        reopened->accept();
    });
    const auto answer =
        prompt.AskNewProject("/docs/Quorvel Projects", ProjectPrompt::NewProjectAnswer{"Lead", "/mnt/full"});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->name, "Lead");
    EXPECT_EQ(answer->folder, "/mnt/full");
}

TEST(NewProjectDialogTest, TheFolderFollowsTheNameUntilTheUserPicksOne) {
    QStringList asked;
    QString answer;
    // The chooser is passed in as a function, so the test can stand in for it. It reads `answer`
    // by reference: empty acts as a cancel, and a later value takes effect without a new dialog.
    NewProjectDialog dialog("/docs/Quorvel Projects", [&](const QString& title, const QString& start) {
        asked << title + " @ " + start;
        return answer;
    });
    auto* name = dialog.findChild<QLineEdit*>("newProjectNameEdit");
    auto* folder = dialog.findChild<QLineEdit*>("newProjectFolderEdit");
    EXPECT_EQ(dialog.windowTitle(), "New Project");
    EXPECT_EQ(name->text(), "Untitled");
    EXPECT_EQ(folder->text(), "/docs/Quorvel Projects/Untitled");
    name->setText("a/b:c");
    EXPECT_EQ(folder->text(), "/docs/Quorvel Projects/a_b_c");
    // After trimming, ".." is left, which is no usable folder name, so the suggestion falls back
    // to "Untitled".
    name->setText(" .. ");
    EXPECT_EQ(folder->text(), "/docs/Quorvel Projects/Untitled");
    EXPECT_FALSE(dialog.FolderEdited());

    name->setText("Pad");
    dialog.findChild<QPushButton*>("newProjectBrowseButton")->click();
    EXPECT_EQ(asked, QStringList{"Project Folder @ /docs/Quorvel Projects/Pad"});
    // A cancelled chooser is no choice, so the folder must go on following the name.
    EXPECT_FALSE(dialog.FolderEdited());
    answer = "/music/";
    dialog.findChild<QPushButton*>("newProjectBrowseButton")->click();
    EXPECT_TRUE(dialog.FolderEdited());
    // The picked folder is a parent: the project's own name is added to it, giving "/music/Pad".
    // From then on the name is free to change without moving it.
    EXPECT_EQ(folder->text(), "/music/Pad");
    name->setText("Lead");
    EXPECT_EQ(folder->text(), "/music/Pad");
}

TEST(NewProjectDialogTest, TypingInTheFolderStopsItFollowingTheName) {
    NewProjectDialog dialog("/root", nullptr);
    auto* folder = dialog.findChild<QLineEdit*>("newProjectFolderEdit");
    QTest::keyClicks(folder, "x");
    EXPECT_TRUE(dialog.FolderEdited());
    dialog.findChild<QLineEdit*>("newProjectNameEdit")->setText("Pad");
    // The "x" lands behind the suggested "/root/Untitled", and the later name change does not
    // write over it.
    EXPECT_EQ(folder->text(), "/root/Untitledx");
}

TEST(NewProjectDialogTest, FolderRule) {
    struct Case {
        const char* folder;
        const char* stem;
        const char* result;
    };
    // The name is added unless the folder already ends in it. Surrounding spaces and trailing
    // slashes of both kinds are dropped before that comparison, so "/a/Pad/\/" gives "/a/Pad".
    // Upper and lower case count as different, so "/a/pad" gives "/a/pad/Pad". A blank folder
    // gives an empty result, not one made of the name alone.
    constexpr Case kCases[] = {
        {"  /a/b  ", "Pad", "/a/b/Pad"},
        {"/a/Pad", "Pad", "/a/Pad"},
        {"/a/Pad/\\/", "Pad", "/a/Pad"},
        {"C:\\Music\\Pad\\", "Pad", "C:\\Music\\Pad"},
        {"/a/pad", "Pad", "/a/pad/Pad"},
        {"   ", "Pad", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(NewProjectFolder(c.folder, c.stem), c.result);
    }
    EXPECT_EQ(NewProjectFileStem("  My Synth "), "My Synth");
    // Each character that is not allowed becomes one underscore and none are merged: one for the
    // star, then five for the question mark, the quote, the two angle brackets and the bar.
    EXPECT_EQ(NewProjectFileStem("x*y?\"<>|"), "x_y_____");
    // Dots and spaces alone leave nothing to name a file by.
    EXPECT_EQ(NewProjectFileStem(". ."), "Untitled");
}

TEST(ProjectPromptTest, UnsavedChangesBoxAnswersSaveDiscardOrCancel) {
    ProjectPrompt prompt(nullptr);
    using Answer = ProjectPrompt::UnsavedAnswer;
    struct Case {
        QMessageBox::StandardButton button;
        Answer answer;
    };
    constexpr Case kCases[] = {{QMessageBox::Save, Answer::Save},
                               {QMessageBox::Discard, Answer::Discard},
                               {QMessageBox::Cancel, Answer::Cancel}};
    for (const Case& c : kCases) {
        QString text;
        // Queued before the question, because AskUnsavedChanges returns only after its box is
        // answered. The captured locals are still alive then, as the call below waits for the
        // click inside the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            box->button(c.button)->click();
        });
        EXPECT_EQ(prompt.AskUnsavedChanges("Pad"), c.answer);
        EXPECT_EQ(text, "\"Pad\" has changes that are not saved. Save them first?");
    }
}

TEST(ProjectPromptTest, NamesAndPathsAreShownAsPlainText) {
    ProjectPrompt prompt(nullptr);
    const QString name = "<b>Pad</b>";
    struct Case {
        const char* what;
        std::function<void()> ask;
        QString text;
    };
    const Case kCases[] = {
        {"unsaved", [&] { prompt.AskUnsavedChanges(name); },
         "\"<b>Pad</b>\" has changes that are not saved. Save them first?"},
        {"yes/no", [&] { prompt.AskYesNo("New Project", name + " already exists. Overwrite it?"); },
         "<b>Pad</b> already exists. Overwrite it?"},
        {"warning", [&] { prompt.Warn("Open Project", name); }, "<b>Pad</b>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starts as the wrong format on purpose: if the queued call never gets at the box, the
        // check for plain text fails instead of passing by accident.
        Qt::TextFormat format = Qt::RichText;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            text = box->text();
            // Closes the box without picking a button. The answers do not matter here, but without
            // this the call to `ask` would never return.
            box->reject();
        });
        c.ask();
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ProjectPromptTest, NewProjectDialogGivesBackWhatWasTyped) {
    ProjectPrompt prompt(nullptr);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<NewProjectDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("newProjectNameEdit")->setText("Lead");
        dialog->accept();
    });
    const auto answer = prompt.AskNewProject("/docs/Quorvel Projects");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->name, "Lead");
    EXPECT_EQ(answer->folder, "/docs/Quorvel Projects/Lead");

    // Closing the dialog by its window counts as a cancel and must give no answer at all, not one
    // with the suggested texts.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(prompt.AskNewProject("/docs").has_value());
}

TEST_F(LifecycleTest, AFailedOpenLeavesEverythingAsItWas) {
    InstalledEnvironment environment;
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    page->findChild<QLineEdit*>("vendorNameEdit")->setText("Edited");
    // The edit is saved first, so `saved` holds it. The bytes can then be compared after each
    // failed open without a pending save changing them.
    environment->Pass(std::chrono::seconds(1));
    const QByteArray saved = ReadBytes(file);
    ASSERT_NE(ProjectWatcher(), nullptr);
    window.SetStatus("before");

    QFile broken(Path("broken.qvproj"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A project the model reads, with a tree it does not: nothing of it may
    // reach the open project.
    broken.write(R"({"version": 1, "description": {"name": "Intruder", "vendor": "X"}, "build": {}, "qvu": 7})");
    broken.close();
    // Two ways to fail: a file that exists but cannot be read as a project, and one that is not
    // there. Both must give the same warning and leave the same state.
    for (const QString& bad : {Path("broken.qvproj"), Path("missing.qvproj")}) {
        SCOPED_TRACE(bad.toStdString());
        prompt->warnings.clear();
        window.LoadProjectPath(ToQvPath(bad));
        EXPECT_EQ(prompt->warnings, QStringList{"Open Project: Could not open the selected project file."});
        EXPECT_EQ(window.ProjectPath(), ToQvPath(file));
        EXPECT_EQ(window.Controller().Project().description.name, "Crystal Delay");
        EXPECT_EQ(window.Controller().Project().description.vendor, "Edited");
        EXPECT_EQ(window.Controller().Qvu().root.children.size(), 2u);
        EXPECT_EQ(page->Vendor(), "Edited");
        EXPECT_EQ(window.windowTitle(), "Crystal Delay - Quorvel");
        EXPECT_EQ(Status(window), "before");
        EXPECT_EQ(window.findChild<AppMenuBar*>()->RecentProjects().size(), 1u);
        EXPECT_TRUE(window.findChildren<QProgressDialog*>().isEmpty());
        // A failed open must not cost the open project its watcher, or later edits from outside
        // would go unnoticed.
        EXPECT_NE(ProjectWatcher(), nullptr);
        EXPECT_EQ(ReadBytes(file), saved);
    }
}

TEST_F(LifecycleTest, UnsavedChangesAskSaveDiscardOrCancel) {
    const QString other = WriteFixture();
    // Gives the recent-project commands something to open; without an entry they might end before
    // reaching the question.
    window.findChild<AppMenuBar*>()->AddRecentProject(ToQvPath(other));
    prompt->openFile = other;
    prompt->newProject = ProjectPrompt::NewProjectAnswer{"Fresh", Path("Fresh")};
    // Shown for the sake of the row that closes the window: a refused close has to leave it
    // visible.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    page->findChild<QLineEdit*>("vendorNameEdit")->setText("Unsaved");
    ASSERT_TRUE(window.Dirty());

    using Answer = ProjectPrompt::UnsavedAnswer;
    struct Row {
        const char* command;
        std::function<void()> run;
    };
    // The six commands that would throw away the open project. Each is answered with Cancel in the
    // loop, so the state is the same for the next one.
    const Row kRows[] = {
        {"new", [&] { window.OnNewProject(); }},
        {"open", [&] { window.OnOpenProject(); }},
        {"open recent", [&] { window.OnOpenRecent(); }},
        {"recent menu", [&] { emit window.findChild<AppMenuBar*>()->recentProjectSelected(other); }},
        {"close project", [&] { window.OnCloseProject(); }},
        {"close window", [&] { EXPECT_FALSE(window.close()); }},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.command);
        const int asked = prompt->unsavedQuestions;
        // One answer is queued for each command, so a command that asks twice fails on the empty
        // queue as well as on the count.
        prompt->unsavedAnswers = {Answer::Cancel};
        row.run();
        EXPECT_EQ(prompt->unsavedQuestions, asked + 1);
        EXPECT_TRUE(window.Dirty());
        EXPECT_EQ(window.windowTitle(), "* Untitled - Quorvel");
        EXPECT_EQ(window.Controller().Project().description.vendor, "Unsaved");
        EXPECT_TRUE(window.isVisible());
    }

    // Save on a project without a file asks for one, and a cancelled choice
    // cancels the command.
    prompt->unsavedAnswers = {Answer::Save};
    prompt->saveFile = "";
    window.OnCloseProject();
    EXPECT_EQ(window.Controller().Project().description.vendor, "Unsaved");

    prompt->unsavedAnswers = {Answer::Save};
    prompt->saveFile = Path("kept.qvproj");
    window.OnCloseProject();
    EXPECT_EQ(Status(window), "Project closed");
    EXPECT_EQ(LoadFile(Path("kept.qvproj")).description.vendor, "Unsaved");

    page->findChild<QLineEdit*>("vendorNameEdit")->setText("Dropped");
    prompt->unsavedAnswers = {Answer::Discard};
    window.OnCloseProject();
    // The vendor is back at the value a fresh project has, so neither the dropped edit nor the
    // vendor of the project saved before is left over.
    EXPECT_EQ(window.Controller().Project().description.vendor, "Quorvel");
    EXPECT_FALSE(window.Dirty());

    // Nothing to lose: no question.
    EXPECT_TRUE(window.close());
    // Six cancelled commands, two closes answered with Save, of which the first was called off at
    // the file choice, and one with Discard: 6 + 2 + 1 = 9. The last close adds none.
    EXPECT_EQ(prompt->unsavedQuestions, 9);
}

TEST_F(LifecycleTest, OutsideEditsAreAdoptedAndOwnSavesIgnored) {
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    QFileSystemWatcher* watcher = ProjectWatcher();
    ASSERT_NE(watcher, nullptr);

    // A setup edit saves by replacing the file: the watcher reports it, keeps
    // watching the new file and nothing is reloaded.
    {
        QSignalSpy changed(watcher, &QFileSystemWatcher::fileChanged);
        page->findChild<QLineEdit*>("vendorNameEdit")->setText("Own");
        // Set after the edit and before the report arrives, so a reload caused by the window's own
        // save would show by replacing this text.
        window.SetStatus("after own save");
        ASSERT_TRUE(changed.wait(5000));
        // A watcher loses a path when its file is replaced, so the window has to add it again.
        // That may take a moment, hence the repeated check.
        QTRY_VERIFY(watcher->files().contains(file));
        EXPECT_EQ(Status(window), "after own save");
        EXPECT_EQ(LoadFile(file).description.vendor, "Own");
    }

    // An editor that replaces the file, then one that writes in place.
    DesignerController outside;
    // A second controller plays the other program. It loads the file first, so its save differs
    // from the file in the vendor alone.
    ASSERT_TRUE(outside.LoadProject(ToQvPath(file)).ok);
    outside.Project().description.vendor = "Outside";
    ASSERT_TRUE(outside.SaveProject(ToQvPath(file)).ok);
    QTRY_COMPARE(Status(window), QString("Plugin Setup reloaded from disk (external edit)"));
    EXPECT_EQ(page->Vendor(), "Outside");
    EXPECT_EQ(window.Controller().Project().description.vendor, "Outside");
    EXPECT_EQ(window.windowTitle(), "Crystal Delay - Quorvel");
    // The next change may be made only once the file is watched again; one made earlier could go
    // unreported and the wait for it would time out.
    QTRY_VERIFY(watcher->files().contains(file));

    window.SetStatus("waiting");
    outside.Project().build.projectFolder = ToQv(Path("Elsewhere"));
    outside.Project().description.version = "9.9.9";
    {
        QFile inPlace(file);
        // Opening with Truncate rewrites the same file, where the save above replaced it with
        // another. The watcher has to cope with both.
        ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
        qv::Json document = outside.Project().ToJson();
        inPlace.write(QByteArray::fromStdString(document.Dump(true)));
    }
    QTRY_COMPARE(Status(window), QString("Plugin Setup reloaded from disk (external edit)"));
    EXPECT_EQ(page->Version(), "9.9.9");
    EXPECT_EQ(page->ProjectFolder(), Path("Elsewhere"));
    // A project folder changed from outside also moves the place where the window looks for its
    // pictures.
    EXPECT_EQ(window.UiGenerationRoot(), ToQvPath(Path("Elsewhere/UI Generation")));
    // The tree is not the file's to change from outside.
    EXPECT_EQ(window.Controller().Qvu().root.children.size(), 2u);

    // A change of the build settings alone is adopted too.
    window.SetStatus("build only");
    QTRY_VERIFY(watcher->files().contains(file));
    // From the file as the window left it, so only the build settings differ.
    ASSERT_TRUE(outside.LoadProject(ToQvPath(file)).ok);
    outside.Project().build.buildType = "Release";
    outside.Project().build.vst3SdkDir = ToQv(Path("sdk/vst3"));
    ASSERT_TRUE(outside.SaveProject(ToQvPath(file)).ok);
    QTRY_COMPARE(Status(window), QString("Plugin Setup reloaded from disk (external edit)"));
    EXPECT_EQ(page->BuildType(), "Release");
    EXPECT_EQ(page->Vst3SdkDir(), Path("sdk/vst3"));
    EXPECT_EQ(window.Controller().Project().build.buildType, "Release");

    // A change of the tree alone is no setup edit.
    window.SetStatus("tree only");
    QSignalSpy changed(watcher, &QFileSystemWatcher::fileChanged);
    QTRY_VERIFY(watcher->files().contains(file));
    DesignerController treeOnly;
    ASSERT_TRUE(treeOnly.LoadProject(ToQvPath(file)).ok);
    // Just the tree is changed, so the setup part of the file still matches the open project and
    // there is nothing to adopt.
    treeOnly.Qvu().root.children.clear();
    ASSERT_TRUE(treeOnly.SaveProject(ToQvPath(file)).ok);
    // Waiting for the report first is what gives the next two checks their meaning: the window has
    // heard of the change and left its status and its own design alone.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(Status(window), "tree only");
    EXPECT_EQ(window.Controller().Qvu().root.children.size(), 2u);
}

TEST_F(LifecycleTest, AnOutsideEditReportedDuringALoadIsLookedAtOnceItEnds) {
    const QString file = WriteFixture();
    window.LoadProjectPath(ToQvPath(file));
    QFileSystemWatcher* watcher = ProjectWatcher();
    ASSERT_NE(watcher, nullptr);

    // Stands in for a load in progress. A report that comes in now must be remembered, as the
    // watcher will not send it again when the load is over.
    window.BeginLoading("Loading assets...");
    QSignalSpy changed(watcher, &QFileSystemWatcher::fileChanged);
    DesignerController outside;
    ASSERT_TRUE(outside.LoadProject(ToQvPath(file)).ok);
    outside.Project().description.vendor = "Outside";
    ASSERT_TRUE(outside.SaveProject(ToQvPath(file)).ok);
    ASSERT_TRUE(changed.wait(5000));
    // The report has arrived but the project is untouched. The two escaped bytes are the UTF-8
    // form of the letter in the vendor's name, as strings in the project are compared here byte by
    // byte.
    EXPECT_EQ(window.Controller().Project().description.vendor, "N\xc3\xb8rd Audio");

    window.EndLoading();
    QTRY_COMPARE(Status(window), QString("Plugin Setup reloaded from disk (external edit)"));
    EXPECT_EQ(window.Controller().Project().description.vendor, "Outside");
}

// A transparent sheet with a red knob and a blue fader where the fixture
// manifest's boxes are.
void WriteSheet(const QString& path) {
    QImage sheet(200, 100, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    // Without a pen the shapes have no outline, so they cover just their own areas: the circle
    // runs from 20 to 80 both ways and the rectangle from 120 to 180 across and 30 to 70 down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(QPoint(50, 50), 30, 30);
    painter.setBrush(QColor(30, 60, 220));
    painter.drawRect(120, 30, 60, 40);
    // The painter has to let go of the image before it is saved, so that all drawing is finished.
    painter.end();
    ASSERT_TRUE(sheet.save(path));
}

TEST_F(LifecycleTest, SlicedControlsOfARealToolRunAreImportedAndSaved) {
    InstalledEnvironment environment;
    // Name and last folder are the same, so the project goes straight into "Synth" without a
    // second folder of that name.
    prompt->newProject = ProjectPrompt::NewProjectAnswer{"Synth", Path("Synth")};
    window.OnNewProject();
    const QString file = Path("Synth/Synth.qvproj");
    ASSERT_EQ(window.ProjectPath(), ToQvPath(file));

    const QString elements = Path("Synth/UI Generation/Ui Elements");
    const QString custom = Path("Synth/UI Generation/Custom Ui Elements");
    ASSERT_TRUE(QDir().mkpath(elements));
    ASSERT_TRUE(QDir().mkpath(Path("Synth/UI Generation/Ui Backgrounds")));
    WriteSheet(elements + "/Synth-el-1.png");
    WriteSheet(Path("Synth/UI Generation/Ui Backgrounds/Synth-bg-1.png"));
    const QString manifest = elements + "/Synth-el-1.manifest.json";
    // QFile::copy does not overwrite and returns false if the target exists, so this also confirms
    // that the new project has no such manifest yet.
    ASSERT_TRUE(QFile::copy(kData + "/slice/sheet.manifest.json", manifest));

    QProcess tool;
    tool.start(QString::fromUtf8(QV_SLICE_TOOL_PATH), {"slice", elements + "/Synth-el-1.png", manifest, custom});
    // start returns at once. This wait, of up to a minute, also returns false if the tool could
    // not be started, so the exit code is read only after a real run.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    AssetsPage* assets = window.findChild<AssetsPage*>();
    // The signal is sent by hand with the files the tool has just written, which joins its real
    // output to the window's import without clicking through the page.
    emit assets->slicesImported(manifest, custom + "/slice-report.json");
    EXPECT_EQ(Status(window), "Imported 4 sliced controls into the design (project saved)");
    EXPECT_FALSE(window.Dirty());
    const auto rows = page->ParameterEdits();
    // Two rows though the design gets four children: the background and the decoration are images,
    // and images have no parameter.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "gain");
    EXPECT_EQ(rows[0].maxValue, 10.0);
    EXPECT_EQ(rows[0].unit, "dB");
    EXPECT_EQ(rows[1].name, "mix");

    DesignerController reread;
    ASSERT_TRUE(reread.LoadProject(ToQvPath(file)).ok);
    const qv::QvuNode& root = reread.Qvu().root;
    EXPECT_EQ(root.w, 200.0f);
    // The manifest's unnamed decoration is cut as "control", an image.
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[3].kind, qv::QvuNode::Image);
    EXPECT_EQ(root.children[0].image, "UI Generation/Ui Backgrounds/Synth-bg-1.png");
    EXPECT_EQ(root.children[1].image, "UI Generation/Custom Ui Elements/gain.png");
    // Image paths are stored relative to the project folder, so they are joined to it before
    // looking for the file.
    EXPECT_TRUE(QFileInfo::exists(Path("Synth/") + ToQt(root.children[1].image)));

    // The table now edits the imported controls.
    Child<QWidget>(*page, "parameterRow1")->findChild<QLineEdit*>()->setText("Blend");
    environment->Pass(std::chrono::seconds(1));
    ASSERT_TRUE(reread.LoadProject(ToQvPath(file)).ok);
    // Row 1 of the table is child 2 of the root: child 0 is the background, which has no row, then
    // come "gain" and "mix".
    EXPECT_EQ(reread.Qvu().root.children[2].text, "Blend");

    // The manifest is passed as the report too. It is valid JSON but no array, so the import must
    // refuse it and say why.
    emit assets->slicesImported(manifest, manifest);
    EXPECT_EQ(Status(window), "Slice import failed: slice-report must be a JSON array");

    // Without a file the import waits for a save.
    window.OnCloseProject();
    // The files of the earlier run are still on disk, so the same import can be repeated with an
    // untitled project; the design changes but there is no file to save it to.
    emit assets->slicesImported(manifest, custom + "/slice-report.json");
    EXPECT_EQ(Status(window),
              "Imported 4 sliced controls into the design (save the project to keep them)");
    EXPECT_TRUE(window.Dirty());
    EXPECT_EQ(window.windowTitle(), "* Untitled - Quorvel");
}

} // namespace
} // namespace qv::designer
