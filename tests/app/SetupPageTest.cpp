/*
 * Drives the page as a user or its window would: it is filled from a project or a parameter tree,
 * widgets found by object name are changed, and the getters and signal counts are checked. A
 * change made by hand is expected to raise settingsChanged once, while changes made by filling the
 * page come with its loading flag raised. The tests that draw, scroll or move the focus show the
 * page first and wait until the window is exposed or active, because layout and focus are settled
 * only then.
 */
#include "app/pages/SetupPage.h"

#include <functional>
#include <memory>
#include <utility>

#include <QAbstractSpinBox>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include "app/QtConvert.h"
#include "project/DesignerController.h"
#include "project/ExportValidation.h"
#include "project/Project.h"
#include "project/QvuNode.h"

namespace qv::designer {
namespace {

qv::Project FixtureProject() {
    auto loaded = qv::Project::Load(qv::Path(QV_APP_TEST_DATA "/setup-project.qvproj"));
    // An ASSERT would return without a value, which a function with a result does not allow. After
    // a failed load the test therefore runs on with whatever value the loader left.
    EXPECT_TRUE(loaded.ok) << loaded.error.message;
    return loaded.value;
}

// What the window copies back on every change of the page.
void CopyPageIntoProject(const SetupPage& page, qv::Project& project) {
    qv::plugin::PluginDescription& d = project.description;
    d.name = ToQv(page.Name());
    d.vendor = ToQv(page.Vendor());
    d.version = ToQv(page.Version());
    d.bundleId = ToQv(page.BundleId());
    d.uniqueId = ToQv(page.UniqueId());
    d.pluginDescription = ToQv(page.Description());
    d.copyright = ToQv(page.Copyright());
    d.website = ToQv(page.Website());
    d.email = ToQv(page.Email());
    d.manufacturerCode = ToQv(page.ManufacturerCode());
    d.auExportPrefix = ToQv(page.AuExportPrefix());
    d.lv2Uri = ToQv(page.Lv2Uri());
    d.auSubtype = ToQv(page.AuSubtype());
    d.clapFeatures = ToQv(page.ClapFeatures());
    d.teamId = ToQv(page.TeamId());
    d.minMacOs = ToQv(page.MinMacOs());
    d.minWindows = ToQv(page.MinWindows());
    project.build.projectFolder = ToQv(page.ProjectFolder());
    project.build.buildType = ToQv(page.BuildType());
    project.build.vst3SdkDir = ToQv(page.Vst3SdkDir());
    project.build.aaxSdkDir = ToQv(page.AaxSdkDir());
    project.build.clapSdkDir = ToQv(page.ClapSdkDir());
    project.build.auSdkDir = ToQv(page.AuSdkDir());
    d.aaxManufacturerId = page.AaxManufacturerId();
    d.aaxProductId = page.AaxProductId();
    d.latencySamples = static_cast<uint32_t>(page.LatencySamples());
    d.tailSamples = static_cast<uint32_t>(page.TailSamples());
    d.supportsPresets = page.SupportsPresets();
    d.channelLayout = ToQv(page.ChannelLayout());
    d.auMainType = ToQv(page.AuMainType());
    // The checked names are joined with bare commas, the form in which categories are stored. A
    // blank after the comma would keep a name from being recognised when it is loaded again.
    d.vst3Category = ToQv(page.Vst3Categories().join(","));
    d.aaxCategory = ToQv(page.AaxCategories().join(","));
    d.numInputs = static_cast<uint32_t>(page.NumInputs());
    d.numOutputs = static_cast<uint32_t>(page.NumOutputs());
    d.isSynth = page.IsSynth();
    d.midiInputs = static_cast<uint32_t>(page.MidiInputs());
    d.midiOutputs = static_cast<uint32_t>(page.MidiOutputs());
    // A count above zero implies the flag: with the box unchecked and 16 inputs, midiInput still
    // becomes true.
    d.midiInput = page.MidiInput() || page.MidiInputs() > 0;
    d.midiOutput = page.MidiOutput() || page.MidiOutputs() > 0;
    using qv::plugin::PluginFormat;
    // A checked box adds its format's bit, so a page with no format checked gives 0.
    d.formats = (page.FmtVst3() ? uint32_t(PluginFormat::Vst3) : 0) |
                (page.FmtAu() ? uint32_t(PluginFormat::AudioUnit) : 0) |
                (page.FmtAax() ? uint32_t(PluginFormat::Aax) : 0) |
                (page.FmtClap() ? uint32_t(PluginFormat::Clap) : 0) |
                (page.FmtStandalone() ? uint32_t(PluginFormat::Standalone) : 0);
}

// Searches the whole widget tree below the page. A missing name is reported but null is still
// returned, so a caller that uses the pointer at once would crash after the message.
template <typename T>
T* Child(const SetupPage& page, const char* name) {
    T* widget = page.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The default value is a fraction of the range and not a value within it: 0.5 stands for the
// middle. Fields not named here, such as the unit and the parameter index, keep what a new node
// has.
qv::QvuNode Node(int32_t kind, const char* text, float minValue = 0, float maxValue = 1, float defaultValue = 0.5f) {
    qv::QvuNode node;
    node.kind = kind;
    node.text = text;
    node.minValue = minValue;
    node.maxValue = maxValue;
    node.defaultValue = defaultValue;
    return node;
}

TEST(SetupPageTest, FixtureProjectReadsBackUnchanged) {
    const qv::Project fixture = FixtureProject();
    SetupPage page;
    page.LoadFromProject(fixture);

    // Both ids exceed 2147483647, the largest value a QSpinBox can hold with its int, which is why
    // these fields are double spin boxes that show no decimals.
    EXPECT_EQ(Child<QDoubleSpinBox>(page, "aaxManufacturerIdSpin")->text(), "4294967295");
    EXPECT_EQ(Child<QDoubleSpinBox>(page, "aaxProductIdSpin")->text(), "2147483648");
    EXPECT_EQ(Child<QLabel>(page, "formatsLabel")->text(), "VST3 CLAP AU AAX Standalone");
    EXPECT_EQ(page.Vendor(), QString::fromUtf8("Nørd Audio"));

    // Starts from the fixture so that parts the page does not hold compare equal. The description
    // and two build fields are emptied first, so a value the page fails to give back shows up as a
    // difference.
    qv::Project readBack = fixture;
    readBack.description = qv::plugin::PluginDescription();
    readBack.build.projectFolder.clear();
    readBack.build.buildType.clear();
    CopyPageIntoProject(page, readBack);
    EXPECT_EQ(readBack.ToJson().Dump(true), fixture.ToJson().Dump(true));
}

TEST(SetupPageTest, ShownValuesStandInForMissingOnes) {
    qv::Project project;
    project.description.name = "Verb";
    project.description.vendor = "Acme";
    // From here on the project holds values the page cannot show as they are: no channel layout,
    // MIDI input without a count, an unknown main type, and a build type that differs from an
    // entry's spelling.
    project.description.channelLayout = "";
    project.description.midiInput = true;
    project.description.auMainType = "kAudioUnitType_Unknown";
    project.build.buildType = "debug";
    SetupPage page;
    page.LoadFromProject(project);

    // The expected ids are derived on a copy, so the test follows the derivation instead of
    // repeating its numbers.
    qv::plugin::PluginDescription derived = project.description;
    qv::plugin::EnsureDerivedIds(derived);
    EXPECT_EQ(page.AaxManufacturerId(), derived.aaxManufacturerId);
    EXPECT_EQ(page.AaxProductId(), derived.aaxProductId);
    EXPECT_EQ(page.AuSubtype(), "Verb");
    EXPECT_EQ(page.ChannelLayout(), "Stereo");
    // The project has the MIDI flag but no number of inputs, and the page fills in 16.
    EXPECT_EQ(page.MidiInputs(), 16);
    EXPECT_EQ(page.AuMainType(), "kAudioUnitType_Effect");
    EXPECT_EQ(page.BuildType(), "Release");
    EXPECT_EQ(Child<QLabel>(page, "formatsLabel")->text(), "VST3 CLAP");
}

TEST(SetupPageTest, CategoryTextsCheckTheirBoxes) {
    struct Case {
        const char* stored;
        QStringList checked;
    };
    // Letter case is ignored and empty parts are skipped, but blanks count: "Fx, Delay" splits
    // into "Fx" and " Delay", and the second matches no box. The result follows the page's order,
    // so "Reverb,Fx" reads back as Fx, Reverb.
    const Case kCases[] = {
        {"Fx,Delay", {"Fx", "Delay"}},
        {"fX,dELAY", {"Fx", "Delay"}},
        {"Fx, Delay", {"Fx"}},
        {",Fx,,Delay,", {"Fx", "Delay"}},
        {"Reverb,Fx,Unknown", {"Fx", "Reverb"}},
        {"", {}},
    };
    // One page serves all the rows, so loading also has to uncheck what the row before had
    // checked; the last row, with no category, would otherwise show the boxes of its predecessor.
    SetupPage page;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        qv::Project project;
        project.description.vst3Category = c.stored;
        page.LoadFromProject(project);
        EXPECT_EQ(page.Vst3Categories(), c.checked);
    }
}

TEST(SetupPageTest, AaxIdsTypeAndReadAsUnsigned) {
    SetupPage page;
    auto* spin = Child<QDoubleSpinBox>(page, "aaxProductIdSpin");
    QSignalSpy changed(&page, &SetupPage::settingsChanged);
    spin->clear();
    QTest::keyClicks(spin, "4294967295");
    EXPECT_EQ(page.AaxProductId(), 4294967295u);
    EXPECT_EQ(spin->text(), "4294967295");
    // A further digit would make 42949672959, which is above the 32-bit maximum, so the field
    // refuses the key and keeps its value.
    QTest::keyClicks(spin, "9");
    EXPECT_EQ(page.AaxProductId(), 4294967295u);
    // Clearing and typing may report several times on the way, so just the fact of a report is
    // checked.
    EXPECT_GT(changed.count(), 0);
}

TEST(SetupPageTest, EveryEditingWidgetReportsEachChangeOnce) {
    SetupPage page;
    qv::QvuTree tree;
    // One parameter puts a row into the table, so that the row's two edits and three number boxes
    // are tried as well.
    tree.root.children.push_back(Node(qv::QvuNode::Knob, "Gain"));
    page.SetParameters(tree);
    QSignalSpy changed(&page, &SetupPage::settingsChanged);

    int widgets = 0;
    // Runs one change between clearing the spy and reading it. A count of 0 means the widget is
    // not connected, and 2 that it is connected twice or that the change sets off another.
    const auto expectOne = [&](QWidget* widget, const std::function<void()>& change) {
        SCOPED_TRACE(widget->objectName().toStdString() + " " + widget->metaObject()->className());
        changed.clear();
        change();
        EXPECT_EQ(changed.count(), 1);
        ++widgets;
    };
    for (QLineEdit* edit : page.findChildren<QLineEdit*>()) {
        // A spin box has a line edit of its own inside. It is tried through the spin box further
        // down, and counting it here too would upset the total.
        if (qobject_cast<QAbstractSpinBox*>(edit->parent())) continue;
        expectOne(edit, [edit] { edit->setText(edit->text() + "x"); });
    }
    for (QCheckBox* box : page.findChildren<QCheckBox*>()) expectOne(box, [box] { box->toggle(); });
    // Adding one works only while the value is below the maximum; at the maximum setValue would
    // change nothing and no signal would come.
    for (QSpinBox* spin : page.findChildren<QSpinBox*>()) expectOne(spin, [spin] { spin->setValue(spin->value() + 1); });
    for (QDoubleSpinBox* spin : page.findChildren<QDoubleSpinBox*>())
        expectOne(spin, [spin] { spin->setValue(spin->value() + 1); });
    // Index 1 is a change only if the box has a second entry and does not show it already.
    for (QComboBox* combo : page.findChildren<QComboBox*>()) expectOne(combo, [combo] { combo->setCurrentIndex(1); });
    // 22 fields and the row's two edits, 9 flags and 40 categories, 6 counts,
    // 2 ids and the row's 3 numbers, 3 combo boxes.
    EXPECT_EQ(widgets, 24 + 49 + 6 + 5 + 3);
}

TEST(SetupPageTest, FillingThePageRaisesTheLoadingFlag) {
    SetupPage page;
    int whileLoading = 0;
    int otherwise = 0;
    // The flag is read at the moment the signal arrives, since the lambda runs directly inside the
    // emission; read afterwards it would already be down.
    QObject::connect(&page, &SetupPage::settingsChanged, [&] { ++(page.loading ? whileLoading : otherwise); });
    page.LoadFromProject(FixtureProject());
    qv::QvuTree tree;
    tree.root.children.push_back(Node(qv::QvuNode::Slider, "Mix"));
    page.SetParameters(tree);
    // Filling the page does emit the signal, so a listener has to look at the flag to tell it from
    // a user's change.
    EXPECT_GT(whileLoading, 0);
    EXPECT_EQ(otherwise, 0);
    EXPECT_FALSE(page.loading);

    // When the caller has raised the flag itself, SetParameters has to leave it raised: it puts
    // back the state it found instead of clearing it, so calls can be nested.
    page.loading = true;
    page.SetParameters(tree);
    EXPECT_TRUE(page.loading);
}

TEST(SetupPageTest, TypingReportsEachKeyAndTheFinishedEditOnce) {
    SetupPage page;
    page.LoadFromProject(FixtureProject());
    auto* name = Child<QLineEdit>(page, "nameEdit");
    QSignalSpy changed(&page, &SetupPage::settingsChanged);
    QSignalSpy finished(&page, &SetupPage::nameEditingFinished);
    // The text loaded before leaves the cursor at its end, so the three keys are appended to
    // "Crystal Delay".
    QTest::keyClicks(name, "abc");
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(finished.count(), 0);
    QTest::keyClick(name, Qt::Key_Return);
    // The second Return comes with no new text in between and must not report a finished edit
    // again.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(page.Name(), "Crystal Delayabc");
}

TEST(SetupPageTest, ProjectFolderEditFinishesOnceWhetherTypedOrChosen) {
    SetupPage page;
    page.LoadFromProject(FixtureProject());
    auto* folder = Child<QLineEdit>(page, "projectFolderEdit");
    QSignalSpy changed(&page, &SetupPage::settingsChanged);
    QSignalSpy finished(&page, &SetupPage::projectFolderEditingFinished);

    folder->clear();
    QTest::keyClicks(folder, "/tmp/new");
    EXPECT_EQ(finished.count(), 0);
    QTest::keyClick(folder, Qt::Key_Enter);
    EXPECT_EQ(finished.count(), 1);

    changed.clear();
    // The text is the one already there, so neither signal is raised. A window that sets the
    // folder the user has just typed causes no second round.
    page.SetProjectFolderText("/tmp/new");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(finished.count(), 1);
    // A folder set from outside has no Return key to end the edit, so the new text counts as a
    // change and as a finished edit at once.
    page.SetProjectFolderText("/tmp/chosen");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(page.ProjectFolder(), "/tmp/chosen");

    // The status line under the field names the folder, which may look like markup.
    page.SetIdeStatusText("Folder: /tmp/<b>x</b> - no IDE attached yet.");
    auto* status = Child<QLabel>(page, "ideStatusLabel");
    EXPECT_EQ(status->text(), "Folder: /tmp/<b>x</b> - no IDE attached yet.");
    // With its default format a QLabel guesses whether a text is rich; the folder's tags would
    // then be taken as formatting and vanish from the path.
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
}

TEST(SetupPageTest, BrowseAndDownloadAskTheWindow) {
    SetupPage page;
    QSignalSpy browse(&page, &SetupPage::browseProjectFolderRequested);
    QSignalSpy download(&page, &SetupPage::vst3SdkDownloadRequested);
    QSignalSpy changed(&page, &SetupPage::settingsChanged);
    Child<QPushButton>(page, "projectFolderBrowseButton")->click();
    EXPECT_EQ(browse.count(), 1);
    EXPECT_EQ(download.count(), 0);
    Child<QPushButton>(page, "vst3SdkDownloadButton")->click();
    EXPECT_EQ(download.count(), 1);
    // The buttons just pass the request on and change no setting. The answer comes back through a
    // setter such as SetVst3SdkDirText, and that is what counts as a change.
    EXPECT_EQ(changed.count(), 0);
    page.SetVst3SdkDirText("/opt/vst3");
    EXPECT_EQ(page.Vst3SdkDir(), "/opt/vst3");
    EXPECT_EQ(changed.count(), 1);
}

TEST(SetupPageTest, ParameterRowsFollowTheTreeInPreOrder) {
    qv::QvuTree tree;
    // The root is a knob itself, so the walk has to list it before its children and not start
    // below it.
    tree.root.kind = qv::QvuNode::Knob;
    tree.root.text = "Root";
    tree.root.children.push_back(Node(qv::QvuNode::Knob, "Freq", 20, 20000, 0.5f));
    // The panel is no parameter, yet its children are visited. Of these the button is left out and
    // the slider listed, which with Root, Freq and Far makes four rows.
    qv::QvuNode panel = Node(qv::QvuNode::Panel, "");
    panel.children.push_back(Node(qv::QvuNode::Button, "Bypass"));
    panel.children.push_back(Node(qv::QvuNode::Slider, "", 0, 1, 0.5f));
    tree.root.children.push_back(panel);
    // The range goes beyond what the number boxes take, and both ends are limited to one thousand
    // million: -2e9 becomes -1e9 and 2e9 becomes 1e9.
    qv::QvuNode last = Node(qv::QvuNode::Knob, "Far", -2e9f, 2e9f, 1);
    last.unit = "dB";
    tree.root.children.push_back(last);

    SetupPage page;
    page.SetParameters(tree);
    EXPECT_EQ(page.findChild<QLabel*>("emptyParametersLabel"), nullptr);
    ASSERT_NE(page.findChild<QWidget*>("parameterHeader"), nullptr);
    const std::vector<SetupPage::ParameterEdit> edits = page.ParameterEdits();
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0].name, "Root");
    EXPECT_EQ(edits[1].name, "Freq");
    // The fraction is turned into a value of the range: 20 + 0.5 * (20000 - 20) = 10010.
    EXPECT_DOUBLE_EQ(edits[1].defaultValue, 10010);
    EXPECT_EQ(edits[2].name, "");
    EXPECT_DOUBLE_EQ(edits[2].defaultValue, 0.5);
    EXPECT_EQ(edits[3].name, "Far");
    EXPECT_DOUBLE_EQ(edits[3].minValue, -1e9);
    EXPECT_DOUBLE_EQ(edits[3].maxValue, 1e9);
    EXPECT_EQ(edits[3].unit, "dB");
    // Object names count rows from zero and the texts shown count from one, so parameterRow2
    // offers "Parameter 3". This is just a placeholder; the name read back stays empty.
    auto* thirdName = page.findChild<QWidget*>("parameterRow2")->findChild<QLineEdit*>();
    EXPECT_EQ(thirdName->placeholderText(), "Parameter 3");

    page.SetParameters(qv::QvuTree());
    EXPECT_TRUE(page.ParameterEdits().empty());
    EXPECT_EQ(page.findChild<QWidget*>("parameterHeader"), nullptr);
    ASSERT_NE(page.findChild<QLabel*>("emptyParametersLabel"), nullptr);
    EXPECT_EQ(page.findChild<QLabel*>("emptyParametersLabel")->text(),
              "No parameters yet - generate or slice a UI with knobs/sliders.");
}

// A table handed its parameters again, as selecting a variation does, keeps
// its rows; new parameters are shown in the rows already made.
TEST(SetupPageTest, ParameterRowsStayForTheSameParametersAndShowNewOnes) {
    const auto knobs = [](std::initializer_list<const char*> names, float maxValue) {
        qv::QvuTree tree;
        for (const char* name : names) tree.root.children.push_back(Node(qv::QvuNode::Knob, name, 0, maxValue));
        return tree;
    };
    struct Case {
        const char* name;
        qv::QvuTree tree;
        std::vector<const char*> shown;
        double maxValue;
        bool changes;
    };
    const Case kCases[] = {
        {"the same parameters", knobs({"Drive", "Tone", "Mix"}, 10), {"Drive", "Tone", "Mix"}, 10, false},
        {"another range", knobs({"Drive", "Tone", "Mix"}, 20), {"Drive", "Tone", "Mix"}, 20, true},
        {"more parameters", knobs({"Gain", "Tone", "Mix", "Width"}, 10), {"Gain", "Tone", "Mix", "Width"}, 10, true},
        {"fewer parameters", knobs({"Drive", "Tone"}, 10), {"Drive", "Tone"}, 10, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetupPage page;
        page.SetParameters(knobs({"Drive", "Tone", "Mix"}, 10));
        // A QPointer turns null once its widget is destroyed, which tells a kept row from a new
        // one under the same object name.
        std::vector<QPointer<QLineEdit>> names;
        // Two rows are watched, since the table with fewer parameters has no third one to keep.
        for (int row = 0; row < 2; ++row)
            names.emplace_back(page.findChild<QWidget*>(QString("parameterRow%1").arg(row))->findChild<QLineEdit*>());
        QSignalSpy changed(&page, &SetupPage::settingsChanged);
        // The revision stands still when the same parameters come again and moves when they
        // differ, so a listener can compare it instead of the whole table.
        const uint64_t revision = page.ParameterRevision();

        page.SetParameters(c.tree);
        // The signal is checked for the unchanged table alone; for new parameters the revision
        // below tells of the change.
        if (!c.changes) {
            EXPECT_TRUE(changed.isEmpty());
        }
        EXPECT_EQ(page.ParameterRevision() == revision, !c.changes);
        for (const QPointer<QLineEdit>& name : names) EXPECT_FALSE(name.isNull()) << "the row was made again";
        const std::vector<SetupPage::ParameterEdit> edits = page.ParameterEdits();
        ASSERT_EQ(edits.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) {
            SCOPED_TRACE(i);
            QWidget* row = page.findChild<QWidget*>(QString("parameterRow%1").arg(i));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->findChild<QLineEdit*>()->text(), c.shown[i]);
            // The second number box of a row holds the maximum; the minimum comes before it.
            EXPECT_DOUBLE_EQ(row->findChildren<QDoubleSpinBox*>().at(1)->value(), c.maxValue);
            EXPECT_EQ(edits[i].name, c.shown[i]);
        }
        // Looks one past the last parameter: with two parameters left, parameterRow2 from the
        // first table must be gone.
        EXPECT_EQ(page.findChild<QWidget*>(QString("parameterRow%1").arg(c.shown.size())), nullptr);
    }
}

TEST(SetupPageTest, ParameterRowsLeaveOutControlsTheWidgetTreeLeavesUnbound) {
    struct Case {
        const char* name;
        int32_t index;
        bool listed;
    };
    // The bound itself is excluded, so kMaxParameters - 1 is the last index listed. A control with
    // -1 is listed as well, since it has no index that could be out of range.
    constexpr Case kCases[] = {
        {"no index", -1, true},
        {"first index", 0, true},
        {"last index bound", DesignerController::kMaxParameters - 1, true},
        {"first index past the bound", DesignerController::kMaxParameters, false},
        {"far past the bound", 1 << 30, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        qv::QvuTree tree;
        qv::QvuNode knob = Node(qv::QvuNode::Knob, "Knob");
        knob.parameterIndex = c.index;
        tree.root.children.push_back(knob);
        qv::QvuNode slider = Node(qv::QvuNode::Slider, "Slider");
        slider.parameterIndex = c.index;
        tree.root.children.push_back(slider);
        tree.root.children.push_back(Node(qv::QvuNode::Knob, "Kept"));

        SetupPage page;
        page.SetParameters(tree);
        const std::vector<SetupPage::ParameterEdit> edits = page.ParameterEdits();
        // Knob and slider share the index and go together, leaving either three rows or "Kept"
        // alone. A control left out must not end the walk, and "Kept" comes after both.
        ASSERT_EQ(edits.size(), c.listed ? 3u : 1u);
        EXPECT_EQ(edits.back().name, "Kept");
    }
}

TEST(SetupPageTest, ALongParameterTableMakesItsRowsAsTheyScrollIntoSight) {
    constexpr int kNodes = 10000;
    qv::QvuTree tree;
    for (int i = 0; i < kNodes; ++i)
        tree.root.children.push_back(Node(qv::QvuNode::Knob, QString("K%1").arg(i).toUtf8().constData(), 0, 100, 0.25f));
    SetupPage page;
    page.resize(900, 800);
    page.SetParameters(tree);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // A row has three number boxes, so a third of their number is the number of rows with widgets.
    const auto madeRows = [&] { return page.findChildren<QDoubleSpinBox*>().size() / 3; };
    // A loose bound: far more than fit into a window 800 pixels high, yet far fewer than the 10000
    // parameters.
    EXPECT_LT(madeRows(), 200);

    std::vector<SetupPage::ParameterEdit> edits = page.ParameterEdits();
    // The edits cover the whole table although few rows have widgets, so they cannot be read from
    // the widgets alone.
    ASSERT_EQ(edits.size(), size_t(kNodes));
    EXPECT_EQ(edits.back().name, "K9999");
    EXPECT_DOUBLE_EQ(edits.back().defaultValue, 25);

    // A row being typed in that scrolls away gives up the focus with its
    // widgets, keeping what was typed.
    page.activateWindow();
    // Focus is given to a widget only in the active window; without this wait the row would not
    // hold the focus that it is meant to lose.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QLineEdit* firstName = page.findChild<QWidget*>("parameterRow0")->findChild<QLineEdit*>();
    firstName->setFocus();
    QTest::keyClicks(firstName, "!");

    // Scrolled to the end, the last rows are there to edit.
    QScrollArea* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* last = nullptr;
    // The scroll bar's maximum can still grow while the layout settles, so the view is sent to the
    // end again on each try until the last row has been made.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        last = page.findChild<QWidget*>(QString("parameterRow%1").arg(kNodes - 1));
        return last != nullptr;
    }));
    EXPECT_FALSE(firstName->hasFocus());
    // The typed character outlives the row's stay in sight: "K0" with "!" added is read back from
    // the table.
    EXPECT_EQ(page.ParameterEdits().front().name, "K0!");
    // The spy starts after the scrolling, so what it counts is the edit in the last row.
    QSignalSpy changed(&page, &SetupPage::settingsChanged);
    last->findChild<QLineEdit*>()->setText("Last");
    EXPECT_EQ(changed.count(), 1);
    edits = page.ParameterEdits();
    EXPECT_EQ(edits.back().name, "Last");
    // The neighbour still has its own name, so the edit went to the right parameter and not to one
    // shifted by the scrolling.
    EXPECT_EQ(edits[kNodes - 2].name, "K9998");
}

// The dark pixels of one arrow, row by row, from the top: how many, and
// whether one has the arrow colour itself rather than a blur of it.
struct ArrowRows {
    std::vector<int> widths;
    bool solid = false;
};

// A QRect's bottom and right are the last pixels inside it, hence the inclusive loops. Rows
// without a dark pixel are dropped, so the first and last widths belong to the arrow and not to
// the space around it.
ArrowRows DarkRows(const QImage& image, QRect area) {
    ArrowRows arrow;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int dark = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qGray(c.rgb()) < 160) ++dark;
            // The tolerance keeps blurred edges out: the arrow colour mixed half with white gives
            // about 172 for red, far from 0x5a, which is 90.
            if (std::abs(c.red() - 0x5a) < 12 && std::abs(c.green() - 0x5a) < 12 && std::abs(c.blue() - 0x5f) < 12)
                arrow.solid = true;
        }
        if (dark > 0) arrow.widths.push_back(dark);
    }
    return arrow;
}

TEST(SetupPageTest, ParameterNumberBoxesDrawTheirArrowsAtEitherPixelRatio) {
    qv::QvuTree tree;
    tree.root.children.push_back(Node(qv::QvuNode::Knob, "Gain"));
    SetupPage page;
    page.SetParameters(tree);
    page.resize(900, 1200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* box = page.findChild<QWidget*>("parameterRow0")->findChild<QDoubleSpinBox*>();
    ASSERT_NE(box, nullptr);
    // Exposure alone does not mean that the row has its final height, and the halves below are
    // worked out from it.
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->height() >= 30; }));
    for (int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        // The pixmap is sized in device pixels and the ratio makes the box draw in its own units,
        // so at ratio 2 each unit covers two pixels and the measures below are multiplied
        // likewise.
        QPixmap canvas(box->size() * ratio);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
        box->render(&canvas);
        const QImage shot = canvas.toImage();
        // The buttons take the right 18 pixels, one above the other.
        const int left = (box->width() - 19) * ratio;
        const int middle = box->height() * ratio / 2;
        // The areas leave the frame out. For a box 30 high at ratio 1 the middle is 15: the upper
        // area covers rows 1 to 14, the lower one rows 15 to 28, and rows 0 and 29 are skipped.
        const ArrowRows up = DarkRows(shot, QRect(left, ratio, 17 * ratio, middle - ratio));
        const ArrowRows down = DarkRows(shot, QRect(left, middle, 17 * ratio, middle - ratio));
        // Comparing the first width with the last says something about the shape only if there are
        // at least two rows.
        ASSERT_GE(up.widths.size(), 2u);
        ASSERT_GE(down.widths.size(), 2u);
        EXPECT_LT(up.widths.front(), up.widths.back()) << "the up arrow widens downwards";
        EXPECT_GT(down.widths.front(), down.widths.back()) << "the down arrow narrows downwards";
        // The arrow may take 5 rows at ratio 1 and 10 at ratio 2. A border drawn within the area
        // would add dark rows and go beyond that.
        EXPECT_LE(up.widths.size(), size_t(5 * ratio)) << "no line runs along the button";
        EXPECT_TRUE(up.solid);
        EXPECT_TRUE(down.solid);
    }
}

TEST(SetupPageTest, ValidationShowsReadinessOrTheIssues) {
    qv::plugin::PluginDescription valid;
    valid.name = "Verb";
    valid.vendor = "Acme";
    valid.bundleId = "com.acme.verb";
    valid.uniqueId = "Verb";
    qv::plugin::PluginDescription blank;
    qv::plugin::PluginDescription aax = valid;
    aax.formats = uint32_t(qv::plugin::PluginFormat::Aax);
    // Knobs of one value are exportable; an inverted range is not.
    qv::QvuTree knobs;
    for (const auto& [min, max] : {std::pair{20.0f, 20000.0f}, std::pair{1.0f, 1.0f}}) {
        qv::QvuNode knob;
        knob.kind = qv::QvuNode::Knob;
        knob.minValue = min;
        knob.maxValue = max;
        knobs.root.children.push_back(knob);
    }
    qv::QvuTree inverted = knobs;
    // The bad knob is put below a good one, so it is found only if the check goes on into the
    // children of a knob.
    inverted.root.children[0].children.push_back(knobs.root.children[0]);
    inverted.root.children[0].children[0].minValue = 500;
    inverted.root.children[0].children[0].maxValue = 100;
    struct Case {
        const char* name;
        // The table refers to the objects above instead of copying them, which lets the last check
        // see whether validation changed the one without ids.
        const qv::plugin::PluginDescription& description;
        const qv::QvuTree& tree;
        const char* text;
    };
    const Case kCases[] = {
        {"valid", valid, knobs, "\u2714 Ready to export - all required fields are valid"},
        {"blank", blank, knobs,
         "\u26a0 Fix before export:\n\u2022 MissingName\n\u2022 MissingVendor\n\u2022 MissingBundleId\n\u2022 "
         "BadUniqueId"},
        // The ids that are not set are derived before the check, as the export does.
        {"aax without ids", aax, knobs, "\u2714 Ready to export - all required fields are valid"},
        {"min above max", valid, inverted, "\u26a0 Fix before export:\n\u2022 BadParameterRange"},
    };
    // The same label is used for all the rows, so the ready text has to replace the issues of the
    // blank description and the other way round.
    SetupPage page;
    auto* label = Child<QLabel>(page, "validationLabel");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        page.RefreshValidation(c.description, c.tree);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
    // The derivation has to work on a copy; the caller's description still has no id.
    EXPECT_EQ(aax.aaxManufacturerId, 0u);
}

TEST(SetupPageTest, ArrowIconsLiveInAPrivateFolderOfThePage) {
    auto page = std::make_unique<SetupPage>();
    const QString style = Child<QSpinBox>(*page, "latencySpin")->styleSheet();
    // Takes the file's path out of the style sheet: everything between "url(" and the next closing
    // bracket.
    const QRegularExpressionMatch match = QRegularExpression("down-arrow \\{ image:url\\(([^)]+)\\)").match(style);
    ASSERT_TRUE(match.hasMatch()) << style.toStdString();
    const QString downArrow = match.captured(1);
    EXPECT_TRUE(downArrow.startsWith(QDir::tempPath() + "/"));
    EXPECT_FALSE(downArrow.contains("/qv_designer_icons/"));
    const QFileInfo folder(QFileInfo(downArrow).path());
    // Masks out the owner's rights and expects nothing to remain, so neither the group nor others
    // may read or write in the folder.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QImage icon(downArrow);
    ASSERT_EQ(icon.size(), QSize(24, 16));
    // A point near the middle is part of the arrow and nearly opaque, while the corner is fully
    // transparent, so the button's background shows around the arrow.
    EXPECT_GT(qAlpha(icon.pixel(12, 7)), 200);
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0);
    EXPECT_TRUE(Child<QComboBox>(*page, "channelLayoutCombo")->styleSheet().contains("url(" + downArrow + ")"));

    // The path is a copy that outlives the page, so the file can still be looked for once the page
    // has gone and taken its icons along.
    page.reset();
    EXPECT_FALSE(QFileInfo::exists(downArrow));
}

TEST(SetupPageTest, TheWheelTurnsOnlyAFocusedFieldAndOtherwiseScrollsThePage) {
    auto owned = std::make_unique<SetupPage>();
    SetupPage* page = owned.get();
    // At a height of 400 the content does not fit, which gives the scroll bar a range to move in.
    page->resize(900, 400);
    page->LoadFromProject(FixtureProject());
    qv::QvuTree tree;
    qv::QvuNode knob;
    knob.kind = qv::QvuNode::Knob;
    knob.text = "Drive";
    knob.maxValue = 10;
    knob.defaultValue = 0.5f;
    tree.root.children.push_back(knob);
    page->SetParameters(tree);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Delivers the waiting layout events, so that the scroll bar has its range before it is read.
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);

    auto* combo = Child<QComboBox>(*page, "auMainTypeCombo");
    // One step down must be possible in each field, or the wheel could not be seen to work: the
    // combo box starts at its first entry, from which it moves on to the next, and the numbers
    // start at 5, with room below.
    combo->setCurrentIndex(0);
    Child<QSpinBox>(*page, "latencySpin")->setValue(5);
    Child<QDoubleSpinBox>(*page, "aaxProductIdSpin")->setValue(5);
    QWidget* row = page->findChild<QWidget*>("parameterRow0");
    ASSERT_NE(row, nullptr);
    auto* rowMin = row->findChildren<QDoubleSpinBox*>().value(0);
    ASSERT_NE(rowMin, nullptr);
    rowMin->setValue(5);
    struct Case {
        const char* name;
        QWidget* field;
        std::function<QString()> value;
    };
    const Case kCases[] = {
        {"combo box", combo, [&] { return combo->currentText(); }},
        {"spin box", Child<QSpinBox>(*page, "latencySpin"), [&] { return Child<QSpinBox>(*page, "latencySpin")->text(); }},
        {"id spin box", Child<QDoubleSpinBox>(*page, "aaxProductIdSpin"),
         [&] { return Child<QDoubleSpinBox>(*page, "aaxProductIdSpin")->text(); }},
        {"parameter row", rowMin, [&] { return rowMin->text(); }},
    };
    // Sends one notch towards the user, -120 in Qt's units, at the middle of the field.
    const auto wheelDown = [](QWidget* field) {
        const QPointF at(field->width() / 2.0, field->height() / 2.0);
        QWheelEvent event(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: only such a wheel event travels on to
        // the parents, and it gives the focus to fields that take it so.
        // (sendEvent would clear the mark; QtTest delivers its own input so.)
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(field, &event);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Back at the top, so that a value above zero afterwards can come from this row's wheel
        // event alone.
        scroll->verticalScrollBar()->setValue(0);
        // Takes the focus away from the field that the row before left focused.
        scroll->setFocus();
        const QString before = c.value();
        QSignalSpy changed(page, &SetupPage::settingsChanged);
        wheelDown(c.field);
        EXPECT_EQ(c.value(), before);
        EXPECT_TRUE(changed.isEmpty());
        // The wheel must not give the focus either: the first notch would then scroll the page and
        // the next would change the setting under the pointer.
        EXPECT_FALSE(c.field->hasFocus());
        EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the page scrolls instead";

        c.field->setFocus();
        ASSERT_TRUE(c.field->hasFocus());
        wheelDown(c.field);
        EXPECT_NE(c.value(), before);
        // One notch on the focused field is one change, and the spy has counted nothing from the
        // unfocused try.
        EXPECT_EQ(changed.count(), 1);
    }
}

} // namespace
} // namespace qv::designer
