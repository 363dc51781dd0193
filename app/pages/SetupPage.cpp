/*
 * Builds a scrolling column of cards that edit a plugin project, and announces edits through
 * settingsChanged. LoadFromProject fills the fixed fields and SetParameters the parameter table;
 * the getters return what the widgets hold, and nothing here writes to the project. Filling a
 * widget fires the same signals as typing, so both methods keep the loading flag raised while they
 * work. The table holds its data in parameterValues and shows it through a limited set of row
 * widgets, which are given other values as the page scrolls. Validation does not run by itself on
 * an edit: the caller has to call RefreshValidation.
 */
#include "app/pages/SetupPage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/QtConvert.h"
#include "app/pages/WheelNeedsFocus.h"
#include "project/ExportValidation.h"
#include "project/ParameterNodes.h"
#include "project/PluginDescription.h"
#include "project/Project.h"
#include "project/QvuNode.h"

namespace qv::designer {
namespace {

// LoadFromProject selects these by position, so Debug has to stay at index 1 and Release at index
// 0.
constexpr const char* kBuildTypes[] = {"Release", "Debug"};
// Stored types are looked up by exact text, capitals included. One that is not in this list leaves
// the combo box on its current entry.
constexpr const char* kAuMainTypes[] = {"kAudioUnitType_Effect", "kAudioUnitType_FormatConverter",
                                        "kAudioUnitType_Generator", "kAudioUnitType_MIDIProcessor"};
// "Stereo" has to stay in the list: LoadFromProject selects it when a project stores no layout.
constexpr const char* kChannelLayouts[] = {"Mono", "Stereo", "2.1", "5.0", "5.1", "7.1", "7.1.4"};
// Each text serves as check box label, as the value Vst3Categories returns and as the name a
// stored list is compared with, so a renamed entry no longer matches projects that hold the old
// name. None may contain a comma, because CheckCategories splits the stored list there.
constexpr const char* kVst3Categories[] = {
    "Fx",      "Instrument", "Analyzer", "Delay",  "Distortion", "Drum",     "Dynamics", "EQ",
    "External", "Filter",    "Generator", "Mastering", "Modulation", "Mono", "Network", "Pitch Shift",
    "Reverb",  "Sampler",    "Spatial",  "Stereo", "Surround",   "Synth",    "Tools"};
// The same rules hold here as for the VST3 names: the text is label, returned value and lookup key
// in one, and must be free of commas.
constexpr const char* kAaxCategories[] = {"Effect",     "Delay",          "Dither", "Dynamics",     "EQ",
                                          "HW",         "Generators",     "Harmonic", "MIDI",       "Modulation",
                                          "NoiseReduction", "None",       "PitchShift", "Reverb", "SWGenerators",
                                          "SoundField", "WrappedPlugin"};

constexpr char kPageStyle[] = "QWidget { background:#ffffff; }";
constexpr char kTitleStyle[] = "color:#202123; font-size:22px; font-weight:600;";
// The selector with two child steps reaches the content widget, which sits inside the viewport,
// which sits inside the scroll area. Without it the page style would give the content its own
// white background. The zero heights remove the arrow buttons at the ends of the bar.
constexpr char kScrollStyle[] =
    "QScrollArea { background:transparent; }QScrollArea > QWidget > QWidget { background:transparent; }"
    "QScrollBar:vertical { background:transparent; width:6px; }"
    "QScrollBar::handle:vertical { background:#c8c8ce; border-radius:3px; min-height:30px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height:0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:transparent; }";
// QLabel is derived from QFrame, so the first rule alone would draw a rounded border round every
// label in a card. The second rule takes it away again.
constexpr char kCardStyle[] = "QFrame { background:#f7f7f8; border:1px solid #d9d9e0; border-radius:14px; }"
                              "QLabel { border:none; background:transparent; }";
constexpr char kCardTitleStyle[] = "color:#10a37f; font-size:15px; font-weight:700;";
constexpr char kLineEditStyle[] = "QLineEdit { background:#ffffff; border:1px solid #c2c2c8; border-radius:8px; "
                                  "padding:8px 12px; color:#202123; font-size:14px; }"
                                  "QLineEdit:focus { border:1px solid #10a37f; }";
constexpr char kCheckBoxStyle[] = "QCheckBox { color:#202123; font-size:14px; }";
// %1 and %2 stand for the up and down arrow images and are filled in by the constructor.
// MakeIdSpinBox reuses this text with the class name replaced, so each rule has to name QSpinBox
// in full.
constexpr char kSpinBoxStyle[] =
    "QSpinBox { background:#ffffff; border:1px solid #c2c2c8; border-radius:8px; padding:6px 20px 6px 8px; "
    "color:#202123; font-size:14px; }QSpinBox:focus { border:1px solid #10a37f; }"
    "QSpinBox::up-button { subcontrol-origin:padding; subcontrol-position:top right; width:18px; border:none; "
    "background:transparent; }"
    "QSpinBox::down-button { subcontrol-origin:padding; subcontrol-position:bottom right; width:18px; "
    "border:none; background:transparent; }"
    "QSpinBox::up-button:hover { background:#eef0f2; border-top-right-radius:7px; }"
    "QSpinBox::down-button:hover { background:#eef0f2; border-bottom-right-radius:7px; }"
    "QSpinBox::up-arrow { image:%1; width:12px; height:8px; }"
    "QSpinBox::down-arrow { image:%2; width:12px; height:8px; }";
// Has a single marker, for the down arrow, so it takes one argument where the spin box styles take
// two.
constexpr char kComboStyle[] =
    "QComboBox { background:#ffffff; border:1px solid #c2c2c8; border-radius:8px; padding:8px 24px 8px 12px; "
    "color:#202123; font-size:14px; }QComboBox:focus { border:1px solid #10a37f; }"
    "QComboBox::drop-down { subcontrol-origin:padding; subcontrol-position:top right; width:20px; border:none; "
    "background:transparent; }"
    "QComboBox::drop-down:hover { background:#eef0f2; border-top-right-radius:7px; "
    "border-bottom-right-radius:7px; }"
    "QComboBox::down-arrow { image:%1; width:12px; height:8px; }";
constexpr char kGreyNoteStyle[] = "QLabel { color:#6e6e6e; font-size:12px; border:none; background:transparent; }";
constexpr char kFormatsStyle[] = "color:#10a37f; font-size:14px; font-weight:600;";
constexpr char kCaptionStyle[] = "color:#202123; font-size:14px;";
constexpr char kEmptyParametersText[] = "No parameters yet - generate or slice a UI with knobs/sliders.";
constexpr char kEmptyParametersStyle[] =
    "QLabel { color:#6e6e6e; font-size:13px; border:none; background:transparent; }";
constexpr char kHeaderStyle[] =
    "QLabel { color:#6e6e6e; font-size:12px; font-weight:600; border:none; background:transparent; }";
constexpr char kRowEditStyle[] = "QLineEdit { background:#ffffff; border:1px solid #c2c2c8; border-radius:8px; "
                                 "padding:6px 8px; color:#202123; font-size:14px; }"
                                 "QLineEdit:focus { border:1px solid #10a37f; }";
// The number boxes draw their own arrows: a styled box without arrow rules
// leaves the platform's arrow glyphs broken across its border.
constexpr char kRowNumberStyle[] =
    "QDoubleSpinBox { background:#ffffff; border:1px solid #c2c2c8; border-radius:8px; padding:6px 20px 6px 8px; "
    "color:#202123; font-size:14px; }QDoubleSpinBox:focus { border:1px solid #10a37f; }"
    "QDoubleSpinBox::up-button { subcontrol-origin:padding; subcontrol-position:top right; width:18px; "
    "border:none; background:transparent; }"
    "QDoubleSpinBox::down-button { subcontrol-origin:padding; subcontrol-position:bottom right; width:18px; "
    "border:none; background:transparent; }"
    "QDoubleSpinBox::up-button:hover { background:#eef0f2; border-top-right-radius:7px; }"
    "QDoubleSpinBox::down-button:hover { background:#eef0f2; border-bottom-right-radius:7px; }"
    "QDoubleSpinBox::up-arrow { image:%1; width:12px; height:8px; }"
    "QDoubleSpinBox::down-arrow { image:%2; width:12px; height:8px; }";
// The fewest rows of the parameter table that are made; a longer table
// shows its values through them as it scrolls.
constexpr size_t kParameterRowsAtOnce = 40;
// Worn only until the first RefreshValidation, which puts one of the two coloured styles in its
// place. Padding and radius are the same in all three, so the label keeps its shape when the
// result changes.
constexpr char kValidationStyle[] = "QLabel { font-size:13px; padding:8px 10px; border-radius:8px; }";
constexpr char kValidStyle[] =
    "QLabel { font-size:13px; padding:8px 10px; border-radius:8px; background:#e7f6ef; color:#0e6b45; }";
constexpr char kInvalidStyle[] =
    "QLabel { font-size:13px; padding:8px 10px; border-radius:8px; background:#fdecea; color:#a4262c; }";

// Serves both as the range of the port boxes and as the limit for loaded counts, so a project with
// 300 inputs shows 256.
constexpr int kMaxPorts = 256;
// QSpinBox holds an int while the project's counts are unsigned, so this is the largest number of
// samples the box can show.
constexpr int kMaxSamples = std::numeric_limits<int>::max();
// A 32-bit id can be larger than an int, so the id boxes are QDoubleSpinBox; a double holds every
// 32-bit whole number exactly.
constexpr double kMaxAaxId = std::numeric_limits<uint32_t>::max();
// Used by the row boxes and by Shown alike. If the two limits differed, a value prepared by Shown
// could still change when it is put into a box.
constexpr double kParameterLimit = 1000000000.0;

// Draws at 24 x 16, twice the 12 x 8 the style sheets display, so the arrow has pixels to spare
// when it is scaled. The 2.5 wide pen with round joins softens the corners and reaches 1.25 beyond
// the path, which is why the points keep clear of the edges.
QPixmap MakeTrianglePixmap(bool up, const QColor& colour) {
    QPixmap pixmap(24, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (up) {
        path.moveTo(4, 11);
        path.lineTo(20, 11);
        path.lineTo(12, 5);
    } else {
        path.moveTo(4, 5);
        path.lineTo(20, 5);
        path.lineTo(12, 11);
    }
    path.closeSubpath();
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawPath(path);
    return pixmap;
}

// Only handles for filling a card. The frame owns the layout and the layout owns the form, so the
// struct may go out of scope as soon as the frame has been added to the column.
struct Card {
    QFrame* frame = nullptr;
    QVBoxLayout* layout = nullptr;
    QFormLayout* form = nullptr;
};

// Widgets are made inside their final parent before their style sheets are
// set: a styled widget that is reparented is polished again at once, and the
// cards' contents would be polished once per level of the tree.
Card MakeCard(const QString& title, QWidget* parent) {
    Card card;
    card.frame = new QFrame(parent);
    card.frame->setStyleSheet(kCardStyle);
    card.layout = new QVBoxLayout(card.frame);
    card.layout->setContentsMargins(24, 18, 24, 22);
    card.layout->setSpacing(12);
    auto* titleLabel = new QLabel(title, card.frame);
    titleLabel->setStyleSheet(kCardTitleStyle);
    card.layout->addWidget(titleLabel);
    // Made without a parent because the frame already has a layout of its own; addLayout below
    // gives the form its owner.
    card.form = new QFormLayout;
    card.form->setContentsMargins(0, 0, 0, 0);
    card.form->setSpacing(12);
    card.form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    card.layout->addLayout(card.form);
    // Rows added later to the form land above this stretch, while anything added straight to the
    // card's layout, such as the folder row, lands below it.
    card.layout->addStretch();
    return card;
}

// The row comes back without an owner. The caller has to pass it to addLayout or setLayout, which
// also gives the widgets in it their place in the tree.
QHBoxLayout* MakeRow(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLineEdit* MakeFieldEdit(const char* objectName, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setStyleSheet(kLineEditStyle);
    return edit;
}

QCheckBox* MakeCheckBox(const char* objectName, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setStyleSheet(kCheckBoxStyle);
    return box;
}

QSpinBox* MakeSpinBox(const char* objectName, int maximum, const QString& style, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(objectName);
    spin->setRange(0, maximum);
    spin->setStyleSheet(style);
    return spin;
}

// Whole numbers only, without group separators, so the id reads and types
// as the plain decimal number the plug-in formats use.
QDoubleSpinBox* MakeIdSpinBox(const char* objectName, const QString& spinStyle, QWidget* parent) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(objectName);
    spin->setDecimals(0);
    spin->setRange(0, kMaxAaxId);
    spin->setSingleStep(1);
    spin->setGroupSeparatorShown(false);
    QString style = spinStyle;
    // Style rules apply to a class and those derived from it, and QDoubleSpinBox is not derived
    // from QSpinBox. Unless the selectors are renamed, none of the rules would reach this box.
    style.replace("QSpinBox", "QDoubleSpinBox");
    spin->setStyleSheet(style);
    return spin;
}

// Taking the array by reference lets the compiler supply N, so a list can grow without a count to
// update. Item order becomes index order, and Qt selects the first item as it is added, so a new
// combo box starts at index 0 rather than with no choice.
template <size_t N>
QComboBox* MakeCombo(const char* objectName, const char* const (&items)[N], const QString& style,
                     QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setEditable(false);
    for (const char* item : items) combo->addItem(item);
    combo->setStyleSheet(style);
    return combo;
}

QPushButton* MakeBrowseButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Fills three columns row by row: the box with i = 7 goes to row 2, column 1. The grid owns the
// boxes; the list passed in only points to them, in array order, and is what loading, connecting
// and reading the categories go through later.
template <size_t N>
QWidget* MakeCategoryGrid(const char* const (&names)[N], QList<QCheckBox*>& boxes, QWidget* parent) {
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (size_t i = 0; i < N; ++i) {
        auto* box = new QCheckBox(names[i], grid);
        box->setStyleSheet(kCheckBoxStyle);
        layout->addWidget(box, static_cast<int>(i / 3), static_cast<int>(i % 3));
        boxes.append(box);
    }
    return grid;
}

// findText returns -1 for a text that is not in the list, and then the current choice stays.
void SelectByText(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) combo->setCurrentIndex(index);
}

// Sets each box both ways, so ticks from a project loaded earlier are cleared too. "fx,Reverb"
// ticks Fx and Reverb, as capitals do not matter. An empty list clears all the boxes, and a name
// without a box is passed over.
void CheckCategories(const QList<QCheckBox*>& boxes, const QString& list) {
    // Pieces are not trimmed: "Fx, Delay" names "Fx" and " Delay".
    const QStringList pieces = list.split(',', Qt::SkipEmptyParts);
    for (QCheckBox* box : boxes) {
        bool found = false;
        for (const QString& piece : pieces)
            if (piece.compare(box->text(), Qt::CaseInsensitive) == 0) found = true;
        box->setChecked(found);
    }
}

// Compares as unsigned before casting, so a large count cannot turn negative: 3000000000 with
// kMaxSamples gives 2147483647. The maximum itself must not be negative.
int ClampedInt(uint32_t value, int maximum) {
    return static_cast<int>(std::min<uint32_t>(value, static_cast<uint32_t>(maximum)));
}

} // namespace

SetupPage::SetupPage(QWidget* parent) : QWidget(parent) {
    setStyleSheet(kPageStyle);
    // A QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 40, 24, 24);
    outer->setSpacing(18);
    outer->setAlignment(Qt::AlignTop);
    auto* title = new QLabel("Plugin Setup");
    title->setStyleSheet(kTitleStyle);
    outer->addWidget(title, 0, Qt::AlignHCenter);

    auto* scroll = new QScrollArea;
    scrollArea = scroll;
    // The value changes when the user scrolls, the range when the content or the view changes
    // height; either can bring other rows into sight. Both signals can arrive before the parameter
    // table exists, which FollowParameterScroll checks for first.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FollowParameterScroll(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { FollowParameterScroll(); });
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(kScrollStyle);
    outer->addWidget(scroll, 1);
    auto* scrollContent = new QWidget;
    auto* scrollLayout = new QVBoxLayout(scrollContent);
    scrollLayout->setContentsMargins(0, 0, 0, 0);
    scrollLayout->setSpacing(16);
    scrollLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* column = new QWidget;
    column->setMaximumWidth(840);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    columnLayout->setAlignment(Qt::AlignTop);
    scrollLayout->addWidget(column);
    scroll->setWidget(scrollContent);

    // Has to run before the three styles below are put together, since they embed the image
    // references it stores. The style for the row boxes is kept in a member because rows are made
    // long after the constructor has ended.
    WriteArrowIcons();
    const QString spinStyle = QString(kSpinBoxStyle).arg(upArrowReference, downArrowReference);
    const QString comboStyle = QString(kComboStyle).arg(downArrowReference);
    parameterNumberStyle = QString(kRowNumberStyle).arg(upArrowReference, downArrowReference);

    // Identity
    {
        Card card = MakeCard("Identity", column);
        // The fields are made in the order of their rows because Qt's tab order follows the order
        // of creation. They are members so that loading and the getters can reach them after this
        // block.
        nameEdit = MakeFieldEdit("nameEdit", "Plugin name", card.frame);
        vendorNameEdit = MakeFieldEdit("vendorNameEdit", "Vendor", card.frame);
        versionEdit = MakeFieldEdit("versionEdit", "1.0.0", card.frame);
        bundleIdEdit = MakeFieldEdit("bundleIdEdit", "com.vendor.plugin", card.frame);
        uniqueIdEdit = MakeFieldEdit("uniqueIdEdit", "4-char id", card.frame);
        descriptionEdit = MakeFieldEdit("descriptionEdit", "Short plugin description", card.frame);
        copyrightEdit = MakeFieldEdit("copyrightEdit", "Vendor All Rights Reserved", card.frame);
        websiteEdit = MakeFieldEdit("websiteEdit", "example.com", card.frame);
        emailEdit = MakeFieldEdit("emailEdit", "hello@example.com", card.frame);
        // Written by SetFormatsSummary and by nothing else here, so ticking a format box leaves
        // the label as it is until that method is called again.
        formatsLabel = new QLabel(card.frame);
        formatsLabel->setObjectName("formatsLabel");
        formatsLabel->setStyleSheet(kFormatsStyle);
        card.form->addRow("Name", nameEdit);
        card.form->addRow("Vendor", vendorNameEdit);
        card.form->addRow("Version", versionEdit);
        card.form->addRow("Bundle Id", bundleIdEdit);
        card.form->addRow("Unique Id", uniqueIdEdit);
        card.form->addRow("Description", descriptionEdit);
        card.form->addRow("Copyright", copyrightEdit);
        card.form->addRow("Website", websiteEdit);
        card.form->addRow("Email", emailEdit);
        card.form->addRow("Formats", formatsLabel);
        columnLayout->addWidget(card.frame);
    }

    // Project Folder
    {
        Card card = MakeCard("Project Folder", column);
        auto* folderRow = MakeRow(8);
        projectFolderEdit = new QLineEdit(card.frame);
        projectFolderEdit->setObjectName("projectFolderEdit");
        projectFolderEdit->setPlaceholderText("Not set - chosen on first IDE launch");
        projectFolderEdit->setAccessibleName("Project folder");
        auto* browse = MakeBrowseButton("Browse...", card.frame);
        browse->setObjectName("projectFolderBrowseButton");
        // The page opens no dialog for this button; a handler can enter the chosen folder through
        // SetProjectFolderText.
        connect(browse, &QPushButton::clicked, this, &SetupPage::browseProjectFolderRequested);
        folderRow->addWidget(projectFolderEdit);
        folderRow->addWidget(browse);
        card.layout->addLayout(folderRow);

        ideStatusLabel = new QLabel(card.frame);
        ideStatusLabel->setObjectName("ideStatusLabel");
        ideStatusLabel->setWordWrap(true);
        // The status names the project folder, which is never markup.
        ideStatusLabel->setTextFormat(Qt::PlainText);
        ideStatusLabel->setStyleSheet(kGreyNoteStyle);
        card.layout->addWidget(ideStatusLabel);

        auto* buildRow = MakeRow(8);
        buildTypeCombo = MakeCombo("buildTypeCombo", kBuildTypes, comboStyle, card.frame);
        buildTypeCombo->setToolTip("Default configuration for IDE builds (CMake presets). Visual Studio "
                                   "multi-config builds can still switch Debug/Release in the IDE.");
        auto* buildCaption = new QLabel("Build configuration", card.frame);
        // The caption names its field for assistive technology.
        buildCaption->setBuddy(buildTypeCombo);
        buildRow->addWidget(buildCaption);
        buildRow->addWidget(buildTypeCombo);
        buildRow->addStretch();
        card.layout->addLayout(buildRow);

        // Makes one caption, field and button row. The field is passed as a reference to the
        // member pointer, so the call also sets that member. The row is returned so that a caller
        // can append to it, as the VST3 row does with its download button.
        const auto addSdkRow = [&](const char* label, QLineEdit*& edit, const char* objectName,
                                   const char* toolTip) {
            auto* row = MakeRow(8);
            edit = new QLineEdit(card.frame);
            edit->setObjectName(objectName);
            auto* button = MakeBrowseButton("Browse...", card.frame);
            button->setToolTip(toolTip);
            // Keeps the button out of the tab order, so Tab moves from one path field to the next.
            button->setFocusPolicy(Qt::NoFocus);
            // The click comes long after this helper has returned, so its handler keeps a copy of
            // the field pointer. The field and the button are both children of the card.
            QLineEdit* target = edit;
            connect(button, &QPushButton::clicked, this, [this, target] { BrowseSdkFolder(target); });
            auto* caption = new QLabel(label, card.frame);
            caption->setBuddy(edit);
            row->addWidget(caption);
            row->addWidget(edit);
            row->addWidget(button);
            card.layout->addLayout(row);
            return row;
        };
        addSdkRow("CLAP SDK dir", clapSdkDirEdit, "clapSdkDirEdit",
                  "Choose the CLAP headers folder (containing clap/clap.h); empty = vendored headers");
        QHBoxLayout* vst3Row = addSdkRow("VST3 SDK dir", vst3SdkDirEdit, "vst3SdkDirEdit",
                                         "Choose the Steinberg VST3 SDK folder (containing CMakeLists.txt)");
        auto* download = MakeBrowseButton("Download...", card.frame);
        download->setObjectName("vst3SdkDownloadButton");
        download->setToolTip("Download the Steinberg VST3 SDK (v3.8.1) into your local Quorvel X data folder and "
                             "set it here");
        download->setFocusPolicy(Qt::NoFocus);
        // Only announces the wish to download. The receiver can put the finished folder into the
        // field with SetVst3SdkDirText.
        connect(download, &QPushButton::clicked, this, &SetupPage::vst3SdkDownloadRequested);
        vst3Row->addWidget(download);
        addSdkRow("AAX SDK dir", aaxSdkDirEdit, "aaxSdkDirEdit",
                  "Choose the Avid AAX SDK folder (containing Interfaces/AAX.h)");
        addSdkRow("AU SDK dir", auSdkDirEdit, "auSdkDirEdit",
                  "Choose the Apple AudioUnitSDK folder (containing include/AudioUnitSDK)");
        columnLayout->addWidget(card.frame);
    }

    // Formats & Characteristics
    {
        Card card = MakeCard("Formats & Characteristics", column);
        auto* formatsRow = MakeRow(10);
        fmtVst3Check = MakeCheckBox("fmtVst3Check", "VST3", card.frame);
        fmtAuCheck = MakeCheckBox("fmtAuCheck", "AU", card.frame);
        fmtAaxCheck = MakeCheckBox("fmtAaxCheck", "AAX", card.frame);
        fmtClapCheck = MakeCheckBox("fmtClapCheck", "CLAP", card.frame);
        fmtStandaloneCheck = MakeCheckBox("fmtStandaloneCheck", "Standalone", card.frame);
        fmtStandaloneCheck->setToolTip("Standalone console app: renders/processes WAV files without a DAW (no audio "
                                       "device needed). Run it with no arguments to render a demo signal through "
                                       "the plugin.");
        for (QCheckBox* box : {fmtVst3Check, fmtAuCheck, fmtAaxCheck, fmtClapCheck, fmtStandaloneCheck})
            formatsRow->addWidget(box);
        formatsRow->addStretch();
        card.layout->addLayout(formatsRow);
        auto* flagsRow = MakeRow(10);
        // These flags are not tied to the port counts on the Channels & MIDI card: ticking MIDI
        // Input changes no count. LoadFromProject is the one place where a flag affects a count.
        isSynthCheck = MakeCheckBox("isSynthCheck", "Plugin is a Synth", card.frame);
        midiInputCheck = MakeCheckBox("midiInputCheck", "MIDI Input", card.frame);
        midiOutputCheck = MakeCheckBox("midiOutputCheck", "MIDI Output", card.frame);
        for (QCheckBox* box : {isSynthCheck, midiInputCheck, midiOutputCheck}) flagsRow->addWidget(box);
        flagsRow->addStretch();
        card.layout->addLayout(flagsRow);
        columnLayout->addWidget(card.frame);
    }

    // Codes & IDs
    {
        Card card = MakeCard("Codes & IDs", column);
        manufacturerCodeEdit = MakeFieldEdit("manufacturerCodeEdit", "4-char manufacturer code", card.frame);
        auExportPrefixEdit = MakeFieldEdit("auExportPrefixEdit", "AU export prefix", card.frame);
        auSubtypeEdit = MakeFieldEdit("auSubtypeEdit", "4-char AU subtype", card.frame);
        aaxManufacturerIdSpin = MakeIdSpinBox("aaxManufacturerIdSpin", spinStyle, card.frame);
        aaxProductIdSpin = MakeIdSpinBox("aaxProductIdSpin", spinStyle, card.frame);
        lv2UriEdit = MakeFieldEdit("lv2UriEdit", "https://example.com/plugins/my-plugin", card.frame);
        // Being disabled stops typing but not setText, so a URI stored in the project is still
        // loaded, shown and returned by Lv2Uri.
        lv2UriEdit->setEnabled(false);
        lv2UriEdit->setToolTip("LV2 export is coming soon. This field is reserved for the LV2 plugin URI and is "
                               "not used yet.");
        card.form->addRow("Manufacturer Code", manufacturerCodeEdit);
        card.form->addRow("AU Export Prefix", auExportPrefixEdit);
        card.form->addRow("AU Subtype", auSubtypeEdit);
        card.form->addRow("AAX Manufacturer ID", aaxManufacturerIdSpin);
        card.form->addRow("AAX Product ID", aaxProductIdSpin);
        card.form->addRow("LV2 URI (coming soon)", lv2UriEdit);
        columnLayout->addWidget(card.frame);
    }

    // Categories & AU
    {
        Card card = MakeCard("Categories & AU", column);
        auto* auRow = new QHBoxLayout;
        auRow->setContentsMargins(0, 0, 0, 0);
        auMainTypeCombo = MakeCombo("auMainTypeCombo", kAuMainTypes, comboStyle, card.frame);
        auto* auCaption = new QLabel("AU Main Type", card.frame);
        auCaption->setBuddy(auMainTypeCombo);
        auRow->addWidget(auCaption);
        auRow->addWidget(auMainTypeCombo);
        auRow->addStretch();
        card.layout->addLayout(auRow);
        auto* vst3Caption = new QLabel("VST3 Category", card.frame);
        vst3Caption->setStyleSheet(kCaptionStyle);
        card.layout->addWidget(vst3Caption);
        // Besides placing the grid this call fills vst3CategoryBoxes. That has to happen before
        // the connections at the end of the constructor, which go through the list once.
        card.layout->addWidget(MakeCategoryGrid(kVst3Categories, vst3CategoryBoxes, card.frame));
        auto* aaxCaption = new QLabel("AAX Category", card.frame);
        aaxCaption->setStyleSheet(kCaptionStyle);
        card.layout->addWidget(aaxCaption);
        card.layout->addWidget(MakeCategoryGrid(kAaxCategories, aaxCategoryBoxes, card.frame));
        columnLayout->addWidget(card.frame);
    }

    // Channels & MIDI
    {
        Card card = MakeCard("Channels & MIDI", column);
        numInputsSpin = MakeSpinBox("numInputsSpin", kMaxPorts, spinStyle, card.frame);
        numOutputsSpin = MakeSpinBox("numOutputsSpin", kMaxPorts, spinStyle, card.frame);
        midiInputsSpin = MakeSpinBox("midiInputsSpin", kMaxPorts, spinStyle, card.frame);
        midiOutputsSpin = MakeSpinBox("midiOutputsSpin", kMaxPorts, spinStyle, card.frame);
        channelLayoutCombo = MakeCombo("channelLayoutCombo", kChannelLayouts, comboStyle, card.frame);
        card.form->addRow("Audio Inputs", numInputsSpin);
        card.form->addRow("Audio Outputs", numOutputsSpin);
        card.form->addRow("MIDI Inputs", midiInputsSpin);
        card.form->addRow("MIDI Outputs", midiOutputsSpin);
        card.form->addRow("Layout", channelLayoutCombo);
        columnLayout->addWidget(card.frame);
    }

    // Framework
    {
        Card card = MakeCard("Framework", column);
        latencySpin = MakeSpinBox("latencySpin", kMaxSamples, spinStyle, card.frame);
        tailSpin = MakeSpinBox("tailSpin", kMaxSamples, spinStyle, card.frame);
        clapFeaturesEdit = MakeFieldEdit("clapFeaturesEdit", "e.g. audio-effect, synth", card.frame);
        teamIdEdit = MakeFieldEdit("teamIdEdit", "Apple Team ID (10 chars)", card.frame);
        minMacOsEdit = MakeFieldEdit("minMacOsEdit", "10.15", card.frame);
        minWindowsEdit = MakeFieldEdit("minWindowsEdit", "10", card.frame);
        supportsPresetsCheck = MakeCheckBox("supportsPresetsCheck", "Supports Presets", card.frame);
        card.form->addRow("Latency (samples)", latencySpin);
        card.form->addRow("Tail (samples)", tailSpin);
        card.form->addRow("CLAP Features", clapFeaturesEdit);
        card.form->addRow("Team ID", teamIdEdit);
        card.form->addRow("Min macOS", minMacOsEdit);
        card.form->addRow("Min Windows", minWindowsEdit);
        card.form->addRow("Presets", supportsPresetsCheck);
        columnLayout->addWidget(card.frame);
    }

    // Parameters
    {
        Card card = MakeCard("Parameters", column);
        auto* note =
            new QLabel("Ranges for the knobs/sliders in the generated UI. Default is a real-world value "
                       "inside [Min, Max] (e.g. 1000 for a 20-20000 Hz frequency knob).",
                       card.frame);
        note->setWordWrap(true);
        note->setStyleSheet(kGreyNoteStyle);
        card.layout->addWidget(note);
        // Begins in the state SetParameters leaves for an empty table: one label, no header and no
        // spacers. The missing spacer is what tells SetParameters to build the table the first
        // time it has values.
        parameterRowsLayout = new QVBoxLayout;
        parameterRowsLayout->setContentsMargins(0, 0, 0, 0);
        parameterRowsLayout->setSpacing(8);
        emptyParametersLabel = new QLabel(kEmptyParametersText, card.frame);
        emptyParametersLabel->setObjectName("emptyParametersLabel");
        emptyParametersLabel->setStyleSheet(kEmptyParametersStyle);
        parameterRowsLayout->addWidget(emptyParametersLabel);
        card.layout->addLayout(parameterRowsLayout);
        columnLayout->addWidget(card.frame);
    }

    validationLabel = new QLabel(column);
    validationLabel->setObjectName("validationLabel");
    validationLabel->setMaximumWidth(560);
    validationLabel->setWordWrap(true);
    validationLabel->setStyleSheet(kValidationStyle);
    columnLayout->addWidget(validationLabel);

    // Connected only now, when the fields exist and have their ranges and items, so building the
    // page announces no change. From here on textChanged fires for setText as well as for typing.
    // A new field has to be added to one of these lists, or edits to it go unnoticed.
    for (QLineEdit* edit :
         {nameEdit, vendorNameEdit, versionEdit, bundleIdEdit, uniqueIdEdit, descriptionEdit, copyrightEdit,
          websiteEdit, emailEdit, manufacturerCodeEdit, auExportPrefixEdit, lv2UriEdit, auSubtypeEdit,
          clapFeaturesEdit, teamIdEdit, minMacOsEdit, minWindowsEdit, projectFolderEdit, vst3SdkDirEdit,
          aaxSdkDirEdit, clapSdkDirEdit, auSdkDirEdit})
        connect(edit, &QLineEdit::textChanged, this, &SetupPage::settingsChanged);
    for (QCheckBox* box : {supportsPresetsCheck, isSynthCheck, midiInputCheck, midiOutputCheck, fmtVst3Check,
                           fmtAuCheck, fmtAaxCheck, fmtClapCheck, fmtStandaloneCheck})
        connect(box, &QCheckBox::toggled, this, &SetupPage::settingsChanged);
    for (QCheckBox* box : vst3CategoryBoxes + aaxCategoryBoxes)
        connect(box, &QCheckBox::toggled, this, &SetupPage::settingsChanged);
    for (QSpinBox* spin : {numInputsSpin, numOutputsSpin, midiInputsSpin, midiOutputsSpin, latencySpin, tailSpin})
        connect(spin, &QSpinBox::valueChanged, this, &SetupPage::settingsChanged);
    for (QDoubleSpinBox* spin : {aaxManufacturerIdSpin, aaxProductIdSpin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &SetupPage::settingsChanged);
    // Fires only when the index really changes, so choosing the same entry again is not an edit.
    for (QComboBox* combo : {buildTypeCombo, auMainTypeCombo, channelLayoutCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, &SetupPage::settingsChanged);
    // Goes through the Finish methods rather than straight to the page's signals, because Qt also
    // reports the end of editing when the text is still the same.
    connect(nameEdit, &QLineEdit::editingFinished, this, &SetupPage::FinishNameEdit);
    connect(projectFolderEdit, &QLineEdit::editingFinished, this, &SetupPage::FinishProjectFolderEdit);
    // Comes after the fields have been made. Parameter rows are made later, so ShowParameterRows
    // applies it again whenever it adds some.
    WheelNeedsFocus::Apply(this);

    columnLayout->addStretch();
}

// Defaulted here because QTemporaryDir is a complete type in this file, as deleting the object
// held in iconFolder requires. Deleting it also removes the icon folder from disk.
SetupPage::~SetupPage() = default;

// Style sheets refer to images by path, so the arrows have to be files. The folder is held by the
// page and so lasts as long as the widgets whose styles point into it.
void SetupPage::WriteArrowIcons() {
    iconFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/qv-designer-icons-XXXXXX");
    // Without a folder the spin boxes and combo boxes simply show no arrows.
    const QString folder = iconFolder->isValid() ? iconFolder->path() : QString();
    const QColor colour("#5a5a5f");
    const QString upPath = folder + "/arrow_up.png";
    const QString downPath = folder + "/arrow_down.png";
    if (!folder.isEmpty()) {
        MakeTrianglePixmap(true, colour).save(upPath);
        MakeTrianglePixmap(false, colour).save(downPath);
    }
    // Turns C:\Temp\a.png into url(C:/Temp/a.png), since a backslash begins an escape in a style
    // sheet. The path is taken by value because replace changes it in place.
    const auto reference = [](QString path) { return "url(" + path.replace('\\', '/') + ")"; };
    // Set even when no folder could be made, so that the markers in the styles are replaced in
    // every case and the rest of each style still applies.
    upArrowReference = reference(upPath);
    downArrowReference = reference(downPath);
}

void SetupPage::BrowseSdkFolder(QLineEdit* edit) {
    const QString current = edit->text().trimmed();
    // A path that is no longer a folder is not used as the starting point. With an empty start Qt
    // opens the dialog in the working directory.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString chosen = QFileDialog::getExistingDirectory(this, "Choose SDK Folder", start,
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means the dialog was cancelled; the field keeps its text and no change is
    // announced.
    if (chosen.isEmpty()) return;
    edit->setText(QDir(chosen).absolutePath());
}

// Qt reports the end of editing on Enter and again when the field loses focus. Comparing with the
// last finished name passes on one signal for each new name. The name is stored before the emit,
// so a handler that takes the focus away, for instance by opening a dialog, does not set it off a
// second time.
void SetupPage::FinishNameEdit() {
    if (nameEdit->text() == finishedName) return;
    finishedName = nameEdit->text();
    emit nameEditingFinished();
}

// Works like FinishNameEdit, but is also called directly by SetProjectFolderText.
void SetupPage::FinishProjectFolderEdit() {
    if (projectFolderEdit->text() == finishedProjectFolder) return;
    finishedProjectFolder = projectFolderEdit->text();
    emit projectFolderEditingFinished();
}

void SetupPage::SetIdeStatusText(const QString& text) { ideStatusLabel->setText(text); }

// setText does not raise editingFinished, so the end of the edit is reported by hand. Setting the
// folder that was last finished emits nothing.
void SetupPage::SetProjectFolderText(const QString& text) {
    projectFolderEdit->setText(text);
    FinishProjectFolderEdit();
}

void SetupPage::SetVst3SdkDirText(const QString& text) { vst3SdkDirEdit->setText(text); }

// Follows the order of kOrder and not that of the format values. Each text carries its own
// separating space and the last one is trimmed: AU and VST3 give "VST3 AU". With no format set the
// label is empty.
void SetupPage::SetFormatsSummary(const qv::plugin::PluginDescription& description) {
    using qv::plugin::PluginFormat;
    struct Summary {
        PluginFormat format;
        const char* text;
    };
    static constexpr Summary kOrder[] = {{PluginFormat::Vst3, "VST3 "},
                                         {PluginFormat::Clap, "CLAP "},
                                         {PluginFormat::AudioUnit, "AU "},
                                         {PluginFormat::Aax, "AAX "},
                                         {PluginFormat::Standalone, "Standalone "}};
    QString summary;
    for (const Summary& entry : kOrder)
        if (qv::plugin::HasFormat(description.formats, entry.format)) summary += entry.text;
    formatsLabel->setText(summary.trimmed());
}

// Each setter that changes a widget emits settingsChanged while the flag is up. The parameter
// table and the validation line are not touched; they have SetParameters and RefreshValidation.
// The flag is lowered at the end whatever it was before, so this method is not meant to be nested
// inside another load.
void SetupPage::LoadFromProject(const qv::Project& project) {
    loading = true;
    const qv::plugin::PluginDescription& d = project.description;
    // The ids are derived on a copy, so the project stays unchanged. Only the AU subtype and the
    // two AAX ids are shown from the copy; their getters therefore return the derived values from
    // then on, while the other fields show what is stored.
    qv::plugin::PluginDescription derived = d;
    qv::plugin::EnsureDerivedIds(derived);

    nameEdit->setText(ToQt(d.name));
    vendorNameEdit->setText(ToQt(d.vendor));
    versionEdit->setText(ToQt(d.version));
    bundleIdEdit->setText(ToQt(d.bundleId));
    uniqueIdEdit->setText(ToQt(d.uniqueId));
    descriptionEdit->setText(ToQt(d.pluginDescription));
    copyrightEdit->setText(ToQt(d.copyright));
    websiteEdit->setText(ToQt(d.website));
    emailEdit->setText(ToQt(d.email));
    manufacturerCodeEdit->setText(ToQt(d.manufacturerCode));
    auExportPrefixEdit->setText(ToQt(d.auExportPrefix));
    lv2UriEdit->setText(ToQt(d.lv2Uri));
    auSubtypeEdit->setText(ToQt(derived.auSubtype));
    clapFeaturesEdit->setText(ToQt(d.clapFeatures));
    teamIdEdit->setText(ToQt(d.teamId));
    minMacOsEdit->setText(ToQt(d.minMacOs));
    minWindowsEdit->setText(ToQt(d.minWindows));
    aaxManufacturerIdSpin->setValue(derived.aaxManufacturerId);
    aaxProductIdSpin->setValue(derived.aaxProductId);
    latencySpin->setValue(ClampedInt(d.latencySamples, kMaxSamples));
    tailSpin->setValue(ClampedInt(d.tailSamples, kMaxSamples));
    supportsPresetsCheck->setChecked(d.supportsPresets);
    SelectByText(channelLayoutCombo, d.channelLayout.empty() ? QString("Stereo") : ToQt(d.channelLayout));
    SelectByText(auMainTypeCombo, ToQt(d.auMainType));
    CheckCategories(vst3CategoryBoxes, ToQt(d.vst3Category));
    CheckCategories(aaxCategoryBoxes, ToQt(d.aaxCategory));
    numInputsSpin->setValue(ClampedInt(d.numInputs, kMaxPorts));
    numOutputsSpin->setValue(ClampedInt(d.numOutputs, kMaxPorts));
    // A stored count wins over the flag. With a count of 0 a set flag shows 16 and a cleared one
    // 0; a count of 4 shows 4 whatever the flag says. The outputs below follow the same rule.
    midiInputsSpin->setValue(d.midiInputs != 0 ? ClampedInt(d.midiInputs, kMaxPorts) : (d.midiInput ? 16 : 0));
    midiOutputsSpin->setValue(d.midiOutputs != 0 ? ClampedInt(d.midiOutputs, kMaxPorts) : (d.midiOutput ? 16 : 0));
    isSynthCheck->setChecked(d.isSynth);
    midiInputCheck->setChecked(d.midiInput);
    midiOutputCheck->setChecked(d.midiOutput);
    using qv::plugin::HasFormat;
    using qv::plugin::PluginFormat;
    fmtVst3Check->setChecked(HasFormat(d.formats, PluginFormat::Vst3));
    fmtAuCheck->setChecked(HasFormat(d.formats, PluginFormat::AudioUnit));
    fmtAaxCheck->setChecked(HasFormat(d.formats, PluginFormat::Aax));
    fmtClapCheck->setChecked(HasFormat(d.formats, PluginFormat::Clap));
    fmtStandaloneCheck->setChecked(HasFormat(d.formats, PluginFormat::Standalone));
    SetFormatsSummary(d);
    // Writes to the field directly and not through SetProjectFolderText, so loading does not
    // report a finished folder edit.
    projectFolderEdit->setText(ToQt(project.build.projectFolder));
    // Any stored value other than exactly "Debug" is shown as Release.
    buildTypeCombo->setCurrentIndex(project.build.buildType == "Debug" ? 1 : 0);
    vst3SdkDirEdit->setText(ToQt(project.build.vst3SdkDir));
    aaxSdkDirEdit->setText(ToQt(project.build.aaxSdkDir));
    clapSdkDirEdit->setText(ToQt(project.build.clapSdkDir));
    auSdkDirEdit->setText(ToQt(project.build.auSdkDir));

    // What the project holds is not an edit waiting to be finished.
    finishedName = nameEdit->text();
    finishedProjectFolder = projectFolderEdit->text();
    loading = false;
}

// Turns the tree's parameter nodes into table values, in the order they are collected, so a
// value's position in ParameterEdits tells its node. Unchanged values return early, an existing
// table keeps its widgets and takes the new values, and the layout is emptied only when there are
// no values or no table yet.
void SetupPage::SetParameters(const qv::QvuTree& tree) {
    std::vector<const qv::QvuNode*> nodes;
    CollectParameterNodes(tree.root, nodes);
    std::vector<ParameterEdit> values;
    values.reserve(nodes.size());
    for (const qv::QvuNode* node : nodes) {
        // The node keeps its default as a share of its range, while the table shows it as a real
        // value: 0.5 between 20 and 20000 becomes 19980 * 0.5 + 20 = 10010. Whoever reads the
        // table back gets the real value, not the share.
        const float shownDefault = std::fma(node->maxValue - node->minValue, node->defaultValue, node->minValue);
        // Rows outside the window never pass through a number box, so Shown applies the boxes'
        // rounding to all the values up front.
        values.push_back({ToQt(node->text), Shown(node->minValue), Shown(node->maxValue),
                          Shown(static_cast<double>(shownDefault)), ToQt(node->unit)});
    }
    // Selecting a variation hands the table the same parameters again and
    // again; nothing was edited since they were shown, so the rows stay.
    if (parameterRevision == parametersSetRevision && values == parametersSet) return;

    // Remembered and restored rather than simply cleared, so a call made during a larger load does
    // not lower that load's flag too early.
    const bool wasLoading = loading;
    loading = true;
    ++parameterRevision;
    // The pointers are cleared before the widgets are deleted. A scroll signal raised while the
    // content shrinks then finds no table and returns at once.
    if (values.empty() || !parameterRowsTail) {
        parameterRows.clear();
        parameterValues.clear();
        parameterRowsHead = nullptr;
        parameterRowsTail = nullptr;
        parameterHeader = nullptr;
        // takeAt hands over the layout item only. The item does not own its widget, so both have
        // to be deleted.
        while (QLayoutItem* item = parameterRowsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        emptyParametersLabel = nullptr;
    }
    QWidget* table = parameterRowsLayout->parentWidget();
    if (values.empty()) {
        emptyParametersLabel = new QLabel(kEmptyParametersText, table);
        emptyParametersLabel->setObjectName("emptyParametersLabel");
        emptyParametersLabel->setStyleSheet(kEmptyParametersStyle);
        parameterRowsLayout->addWidget(emptyParametersLabel);
    } else {
        if (!parameterRowsTail) {
            // Made inside the table, so that each widget takes the page's
            // style once rather than again when it moves in.
            auto* header = new QWidget(table);
            header->setObjectName("parameterHeader");
            auto* headerLayout = MakeRow(8);
            header->setLayout(headerLayout);
            // These widths repeat the fixed widths in MakeParameterRow, with 0 for the column that
            // stretches. They have to change together, or the captions no longer stand above their
            // boxes.
            struct Column {
                const char* text;
                int width;
            };
            static constexpr Column kColumns[] = {
                {"Name", 0}, {"Min", 110}, {"Max", 110}, {"Default", 110}, {"Unit", 70}};
            for (const Column& column : kColumns) {
                auto* label = new QLabel(column.text, header);
                label->setStyleSheet(kHeaderStyle);
                if (column.width > 0) {
                    label->setFixedWidth(column.width);
                    headerLayout->addWidget(label);
                } else {
                    headerLayout->addWidget(label, 1);
                }
            }
            parameterRowsLayout->addWidget(header);
            // A long table shows a window of rows over its values: the rows
            // above and below the window are empty space of their height.
            parameterRowsHead = new QWidget(table);
            parameterRowsHead->setObjectName("parameterRowsHead");
            parameterRowsLayout->addWidget(parameterRowsHead);
            // Two things rest on this spacer: new rows are inserted right before it, and its
            // pointer being set is how the other methods tell that the table exists.
            parameterRowsTail = new QWidget(table);
            parameterRowsTail->setObjectName("parameterRowsTail");
            parameterRowsLayout->addWidget(parameterRowsTail);
            parameterHeader = header;
        }
        // Copied, because the same list is kept below as parametersSet. The two drift apart as the
        // user edits: one follows the boxes, the other remembers what was last handed in.
        parameterValues = values;
        // The rows made stay and show the new values; those past the new
        // end of the table go.
        while (parameterRows.size() > parameterValues.size()) {
            // Deleting the widget also takes it out of the layout. Rows go from the back only,
            // because each row's handlers hold its position in parameterRows, and the remaining
            // positions must not shift.
            delete parameterRows.back().widget;
            parameterRows.pop_back();
        }
        // A row may keep its index while the value behind that index is new. Clearing the mark
        // makes ShowParameterRows fill it again.
        for (ParameterRow& row : parameterRows) row.bound = false;
        ShowParameterRows(0);
    }
    parametersSet = std::move(values);
    // The rows' own signals while they were filled count as part of this.
    parametersSetRevision = parameterRevision;
    loading = wasLoading;
}

// Limits first and rounds second, to the four decimals set in MakeParameterRow: 0.123456 gives
// 0.1235 and 2000000000 gives 1000000000.
double SetupPage::Shown(double value) {
    // What a number box of the table holds: its range and its decimals.
    const double clamped = std::clamp(value, -kParameterLimit, kParameterLimit);
    return std::round(clamped * 10000.0) / 10000.0;
}

// Adds one blank row at the end of the window; ShowParameterRows fills it. The row's position in
// parameterRows is fixed for its lifetime, while the value it shows changes with scrolling. Needs
// the tail spacer to exist, since the row is placed in front of it.
QWidget* SetupPage::MakeParameterRow() {
    const size_t slot = parameterRows.size();
    // Made inside the table, so that each widget takes the page's style once
    // rather than again when it moves in.
    auto* rowWidget = new QWidget(parameterRowsLayout->parentWidget());
    const auto makeNumberBox = [this, rowWidget] {
        auto* box = new QDoubleSpinBox(rowWidget);
        // Range and decimals must agree with Shown. Otherwise values would change as soon as their
        // row scrolls into view.
        box->setRange(-kParameterLimit, kParameterLimit);
        box->setDecimals(4);
        box->setSingleStep(0.1);
        box->setFixedWidth(110);
        box->setStyleSheet(parameterNumberStyle);
        return box;
    };
    auto* rowLayout = MakeRow(8);
    rowWidget->setLayout(rowLayout);
    ParameterRow row;
    row.widget = rowWidget;
    row.nameEdit = new QLineEdit(rowWidget);
    row.nameEdit->setStyleSheet(kRowEditStyle);
    row.minBox = makeNumberBox();
    row.maxBox = makeNumberBox();
    row.defaultBox = makeNumberBox();
    row.unitEdit = new QLineEdit(rowWidget);
    row.unitEdit->setPlaceholderText("Hz");
    row.unitEdit->setFixedWidth(70);
    row.unitEdit->setStyleSheet(kRowEditStyle);
    rowLayout->addWidget(row.nameEdit, 1);
    rowLayout->addWidget(row.minBox);
    rowLayout->addWidget(row.maxBox);
    rowLayout->addWidget(row.defaultBox);
    rowLayout->addWidget(row.unitEdit);
    // A row's widgets edit whichever value the row shows at the time.
    connect(row.nameEdit, &QLineEdit::textChanged, this, [this, slot](const QString& text) {
        // Goes from the slot to the index the row shows now: slot 3 showing value 57 writes to
        // parameterValues[57]. The handler keeps the slot and not a reference to the row, because
        // parameterRows may move its elements when it grows.
        parameterValues[parameterRows[slot].index].name = text;
        ++parameterRevision;
        emit settingsChanged();
    });
    connect(row.unitEdit, &QLineEdit::textChanged, this, [this, slot](const QString& text) {
        parameterValues[parameterRows[slot].index].unit = text;
        ++parameterRevision;
        emit settingsChanged();
    });
    // Pairs each box with the field it edits, so one handler body serves the three numbers and an
    // edit cannot land in the wrong field.
    const std::pair<QDoubleSpinBox*, double ParameterEdit::*> numbers[] = {
        {row.minBox, &ParameterEdit::minValue},
        {row.maxBox, &ParameterEdit::maxValue},
        {row.defaultBox, &ParameterEdit::defaultValue}};
    for (const auto& number : numbers) {
        double ParameterEdit::*member = number.second;
        connect(number.first, &QDoubleSpinBox::valueChanged, this, [this, slot, member](double value) {
            parameterValues[parameterRows[slot].index].*member = value;
            ++parameterRevision;
            emit settingsChanged();
        });
    }
    // The handlers above look the row up in parameterRows, so no box may change its value before
    // this line has added it.
    parameterRows.push_back(row);
    // Placing each new row directly before the tail keeps the order on screen equal to the slot
    // order.
    parameterRowsLayout->insertWidget(parameterRowsLayout->indexOf(parameterRowsTail), rowWidget);
    return rowWidget;
}

// Shows the values from first onwards in the row widgets and lets the two spacers stand for the
// rest. With 200 values and 30 rows in view, the largest of 40, 50 and the rows already made
// decides, so usually 50 rows are used. Values are read from parameterValues, which has to be up
// to date before the call.
void SetupPage::ShowParameterRows(size_t first) {
    if (!parameterRowsTail) return;
    const bool wasLoading = loading;
    loading = true;
    const size_t total = parameterValues.size();
    // Rows made for a taller view stay in use.
    const size_t shown =
        std::min(total, std::max({kParameterRowsAtOnce, ParameterRowsInView() + 20, parameterRows.size()}));
    // Keeps the window inside the table: with 200 values and 50 rows, 180 becomes 150. The
    // subtraction cannot wrap round, because shown is never more than total.
    first = std::min(first, total - shown);
    const size_t made = parameterRows.size();
    while (parameterRows.size() < shown) {
        QWidget* row = MakeParameterRow();
        // The first row ever made decides the height for all of them. They must be equally high,
        // because the spacers and the scroll position are worked out by multiplying and dividing
        // by a single row height.
        if (parameterRowHeight == 0) parameterRowHeight = row->sizeHint().height();
        row->setFixedHeight(parameterRowHeight);
    }
    if (parameterRows.size() > made) WheelNeedsFocus::Apply(this);
    for (size_t slot = 0; slot < parameterRows.size(); ++slot) {
        ParameterRow& row = parameterRows[slot];
        // Stays below total, because SetParameters has already removed the rows beyond the end of
        // the table and first has been limited above.
        const size_t index = first + slot;
        // When first moves, each slot gets another index and is filled again. The skip pays off
        // when the window stays put and only rows at its end are new.
        if (row.index == index && row.bound) continue;
        // Typing goes on in the row the user chose, never in the one that
        // takes its widgets over.
        if (QWidget* focused = QApplication::focusWidget(); focused && row.widget->isAncestorOf(focused))
            focused->clearFocus();
        // Has to be set before the widgets are filled. Their handlers write through this index, so
        // with the old one the new texts would overwrite the value the row showed before.
        row.index = index;
        row.bound = true;
        // A copy, because the setters below fire the row's handlers, which write to this same
        // entry while it is still being read.
        const ParameterEdit values = parameterValues[index];
        row.widget->setObjectName(QString("parameterRow%1").arg(index));
        row.nameEdit->setText(values.name);
        // Counts from 1 for the reader, so the row at index 0 suggests "Parameter 1" when its name
        // is empty.
        row.nameEdit->setPlaceholderText(QString("Parameter %1").arg(index + 1));
        row.minBox->setValue(values.minValue);
        row.maxBox->setValue(values.maxValue);
        row.defaultBox->setValue(values.defaultValue);
        row.unitEdit->setText(values.unit);
        // The boxes' own rounding is what the table holds from here on.
        parameterValues[index].minValue = row.minBox->value();
        parameterValues[index].maxValue = row.maxBox->value();
        parameterValues[index].defaultValue = row.defaultBox->value();
    }
    // The distance from the top of one row to the top of the next, made up of the row and the gap
    // the layout puts after it.
    const int step = parameterRowHeight + parameterRowsLayout->spacing();
    const auto space = [step](size_t rows) {
        // Multiplies in 64 bits and stops at the largest size Qt allows a widget, so a very long
        // table cannot overflow the int.
        return static_cast<int>(std::min<int64_t>(int64_t(rows) * step, QWIDGETSIZE_MAX));
    };
    // Each spacer stands for its rows and the gap after each of them; an
    // empty one is hidden, so that it takes no gap of its own.
    const size_t below = total - first - shown;
    // The layout adds its own gap after the spacer, so one gap is taken off here. With rows of 40
    // and gaps of 8, ten hidden rows need 480: a spacer of 472 and its gap. With no hidden rows
    // the result would be -8, hence the lower limit of 0.
    parameterRowsHead->setFixedHeight(std::max(0, space(first) - parameterRowsLayout->spacing()));
    parameterRowsHead->setVisible(first > 0);
    parameterRowsTail->setFixedHeight(std::max(0, space(below) - parameterRowsLayout->spacing()));
    parameterRowsTail->setVisible(below > 0);
    loading = wasLoading;
}

// Adds one for a row that is only partly visible: a view 600 high with a step of 48 gives 12 + 1 =
// 13. Before the first row is made no height is known, so the answer is 0 and ShowParameterRows
// falls back on its fixed minimum.
size_t SetupPage::ParameterRowsInView() const {
    const int step = parameterRowHeight + parameterRowsLayout->spacing();
    if (!scrollArea || parameterRowHeight == 0) return 0;
    return static_cast<size_t>(scrollArea->viewport()->height() / step + 1);
}

// Works out from the scroll position which value should be in the first row widget, and moves the
// window there if it is not already.
void SetupPage::FollowParameterScroll() {
    if (!parameterRowsTail || parameterRowHeight == 0) return;
    // With a widget for each value there is nothing to slide, so a short table never gets past
    // this point.
    if (parameterRows.size() >= parameterValues.size()) return;
    // Where the first row of the table lies in the view: right below the
    // header, which stays where it is whatever the window shows.
    QWidget* viewport = scrollArea->viewport();
    const int firstRowTop = parameterHeader->mapTo(viewport, QPoint(0, parameterHeader->height())).y() +
                            parameterRowsLayout->spacing();
    const int step = parameterRowHeight + parameterRowsLayout->spacing();
    // A negative top means rows have scrolled out above the view: -500 with a step of 48 gives 10
    // of them. While the table still starts inside or below the view, the result is 0.
    const int inSight = std::max(0, -firstRowTop / step);
    // Half of the spare rows above the view, half below.
    const size_t spare = parameterRows.size() - std::min(parameterRows.size(), ParameterRowsInView());
    // With 50 rows made and 13 in view, 37 are spare and 18 go above: if 100 rows are hidden, the
    // window starts at 82 and reaches 131. The comparison comes first because the unsigned
    // subtraction would wrap round near the top of the table.
    const size_t first = size_t(inSight) > spare / 2 ? size_t(inSight) - spare / 2 : 0;
    // Applies the same end-of-table limit as ShowParameterRows, so scrolling near the bottom does
    // not fill the same rows again. It also ends the round trip when resizing the spacers changes
    // the scroll range and calls this method once more.
    if (!parameterRows.empty() && parameterRows.front().index == std::min(first, parameterValues.size() - parameterRows.size()))
        return;
    ShowParameterRows(first);
}

// Returns all the table's values and not just those with a row on screen, in the order
// SetParameters collected them, with the user's edits included.
std::vector<SetupPage::ParameterEdit> SetupPage::ParameterEdits() const { return parameterValues; }

// Walks the tree for range issues on each call. A caller that already has that list can use the
// other overload and spare the walk.
void SetupPage::RefreshValidation(const qv::plugin::PluginDescription& description, const qv::QvuTree& tree) {
    RefreshValidation(description, qv::plugin::ParameterRangeIssues(tree.root));
}

void SetupPage::RefreshValidation(const qv::plugin::PluginDescription& description,
                                  const std::vector<qv::plugin::ExportIssue>& rangeIssues) {
    const qv::plugin::ExportValidation result = qv::plugin::ValidateDesignForExport(description, rangeIssues);
    // Both conditions are needed for the green line; a result that is ok but still lists issues is
    // shown as the red list.
    if (result.ok && result.issues.empty()) {
        validationLabel->setText(QString::fromUtf8("\u2714 Ready to export - all required fields are valid"));
        validationLabel->setStyleSheet(kValidStyle);
        return;
    }
    QStringList texts;
    for (qv::plugin::ExportIssue issue : result.issues) texts << QString::fromUtf8(qv::plugin::ToString(issue));
    // The heading ends with the first bullet and the separator supplies the others, so each issue
    // gets one bullet and none is left over at the end.
    validationLabel->setText(QString::fromUtf8("\u26a0 Fix before export:\n\u2022 ") +
                             texts.join(QString::fromUtf8("\n\u2022 ")));
    validationLabel->setStyleSheet(kInvalidStyle);
}

// Keeps the order in which the boxes were made and not the order of ticking, so the same choice
// always gives the same list. Nothing ticked gives an empty list.
QStringList SetupPage::CheckedTexts(const QList<QCheckBox*>& boxes) const {
    QStringList texts;
    for (const QCheckBox* box : boxes)
        if (box->isChecked()) texts << box->text();
    return texts;
}

// This and the other text getters return the field as it stands, untrimmed, even in the middle of
// typing. Waiting for a finished name is left to nameEditingFinished.
QString SetupPage::Name() const { return nameEdit->text(); }
QString SetupPage::Vendor() const { return vendorNameEdit->text(); }
QString SetupPage::Version() const { return versionEdit->text(); }
QString SetupPage::BundleId() const { return bundleIdEdit->text(); }
QString SetupPage::UniqueId() const { return uniqueIdEdit->text(); }
QString SetupPage::Description() const { return descriptionEdit->text(); }
QString SetupPage::Copyright() const { return copyrightEdit->text(); }
QString SetupPage::Website() const { return websiteEdit->text(); }
QString SetupPage::Email() const { return emailEdit->text(); }
QString SetupPage::ManufacturerCode() const { return manufacturerCodeEdit->text(); }
QString SetupPage::AuExportPrefix() const { return auExportPrefixEdit->text(); }
QString SetupPage::Lv2Uri() const { return lv2UriEdit->text(); }
QString SetupPage::AuSubtype() const { return auSubtypeEdit->text(); }
QString SetupPage::ClapFeatures() const { return clapFeaturesEdit->text(); }
QString SetupPage::TeamId() const { return teamIdEdit->text(); }
QString SetupPage::MinMacOs() const { return minMacOsEdit->text(); }
QString SetupPage::MinWindows() const { return minWindowsEdit->text(); }
QString SetupPage::ProjectFolder() const { return projectFolderEdit->text(); }
// One of the texts in kBuildTypes, since the combo box cannot be edited by hand.
QString SetupPage::BuildType() const { return buildTypeCombo->currentText(); }
QString SetupPage::Vst3SdkDir() const { return vst3SdkDirEdit->text(); }
QString SetupPage::AaxSdkDir() const { return aaxSdkDirEdit->text(); }
QString SetupPage::ClapSdkDir() const { return clapSdkDirEdit->text(); }
QString SetupPage::AuSdkDir() const { return auSdkDirEdit->text(); }
// The cast loses nothing: the box holds whole numbers from 0 to 4294967295, which is exactly the
// range of the result.
uint32_t SetupPage::AaxManufacturerId() const { return static_cast<uint32_t>(aaxManufacturerIdSpin->value()); }
uint32_t SetupPage::AaxProductId() const { return static_cast<uint32_t>(aaxProductIdSpin->value()); }
int SetupPage::LatencySamples() const { return latencySpin->value(); }
int SetupPage::TailSamples() const { return tailSpin->value(); }
bool SetupPage::SupportsPresets() const { return supportsPresetsCheck->isChecked(); }
QString SetupPage::ChannelLayout() const { return channelLayoutCombo->currentText(); }
QString SetupPage::AuMainType() const { return auMainTypeCombo->currentText(); }
// Returns separate names, whereas the project stores one comma-separated text. To load again
// properly they have to be joined with bare commas, as CheckCategories does not trim the pieces.
QStringList SetupPage::Vst3Categories() const { return CheckedTexts(vst3CategoryBoxes); }
QStringList SetupPage::AaxCategories() const { return CheckedTexts(aaxCategoryBoxes); }
int SetupPage::NumInputs() const { return numInputsSpin->value(); }
int SetupPage::NumOutputs() const { return numOutputsSpin->value(); }
bool SetupPage::IsSynth() const { return isSynthCheck->isChecked(); }
// Reads the count box alone and not the MIDI Input flag. After loading a project that has the flag
// but no count, this returns 16 even though the project stores 0.
int SetupPage::MidiInputs() const { return midiInputsSpin->value(); }
int SetupPage::MidiOutputs() const { return midiOutputsSpin->value(); }
bool SetupPage::MidiInput() const { return midiInputCheck->isChecked(); }
bool SetupPage::MidiOutput() const { return midiOutputCheck->isChecked(); }
// The format getters read the check boxes, so they can be ahead of the summary on the Identity
// card, which shows the last description passed to SetFormatsSummary.
bool SetupPage::FmtVst3() const { return fmtVst3Check->isChecked(); }
bool SetupPage::FmtAu() const { return fmtAuCheck->isChecked(); }
bool SetupPage::FmtAax() const { return fmtAaxCheck->isChecked(); }
bool SetupPage::FmtClap() const { return fmtClapCheck->isChecked(); }
bool SetupPage::FmtStandalone() const { return fmtStandaloneCheck->isChecked(); }

} // namespace qv::designer
