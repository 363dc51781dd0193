/*
 * Builds the page on which a prompt, a size, a model and an optional reference picture are chosen,
 * and shows the variations in a strip under a preview. The constructor makes and wires the
 * widgets; later a preset box, a typed side or a model switch changes the size and ends in
 * ApplyConceptPreview. The fields fixedSizeMode, customMode and selectedPreset have to agree,
 * since together they decide where the size is read from. RebuildVariationList places the first
 * slots at once and leaves the others to timer steps of PlaceSlots. One eventFilter answers the
 * mouse for the reference thumbnail, the slots and their hover buttons.
 */
#include "app/pages/DesignerPage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/GuiSteps.h"
#include "app/PictureCache.h"
#include "app/PictureDecoder.h"
#include "app/QtConvert.h"
#include "app/pages/ClickableAccessible.h"
#include "app/pages/FlowLayout.h"
#include "app/pages/LazyPopupComboBox.h"
#include "app/pages/PlainToolTip.h"
#include "app/pages/PreviewCanvas.h"
#include "app/pages/RatioBox.h"
#include "app/pages/VariationStrip.h"

namespace qv::designer {

// The index of an entry is its preset id and the id of its box in the button group. The last
// entry, Custom, has no sides; the grid and the searches stop at kFreeGridCount and so leave it
// out. Some sizes occur twice, such as 928 × 720 at 4 and 10.
const SizePreset kRatios[21] = {
    {"816 × 816 (1:1)", 816, 816},       {"1072 × 624 (1.72:1)", 1072, 624}, {"608 × 1088 (0.56:1)", 608, 1088},
    {"720 × 928 (0.78:1)", 720, 928},    {"928 × 720 (1.29:1)", 928, 720},   {"1024 × 640 (1.60:1)", 1024, 640},
    {"1104 × 608 (1.82:1)", 1104, 608},  {"1232 × 544 (2.26:1)", 1232, 544}, {"1376 × 480 (2.87:1)", 1376, 480},
    {"1296 × 800 (1.62:1)", 1296, 800},  {"928 × 720 (1.29:1)", 928, 720},   {"1344 × 496 (2.71:1)", 1344, 496},
    {"1168 × 608 (1.92:1)", 1168, 608},  {"1168 × 656 (1.78:1)", 1168, 656}, {"1344 × 496 (2.71:1)", 1344, 496},
    {"1088 × 608 (1.79:1)", 1088, 608},  {"992 × 720 (1.38:1)", 992, 720},   {"992 × 1120 (0.89:1)", 992, 1120},
    {"1040 × 720 (1.44:1)", 1040, 720},  {"1200 × 576 (2.08:1)", 1200, 576}, {"Custom", 0, 0},
};

// The preset id is the index plus kNanoBase, so 1344 × 756 at index 1 is preset 101.
const SizePreset kNanoRatios[11] = {
    {"1493 × 640 (21:9)", 1493, 640},  {"1344 × 756 (16:9)", 1344, 756},  {"1248 × 832 (3:2)", 1248, 832},
    {"1152 × 864 (4:3)", 1152, 864},   {"1120 × 895 (5:4)", 1120, 895},   {"1024 × 1024 (1:1)", 1024, 1024},
    {"895 × 1120 (4:5)", 895, 1120},   {"864 × 1152 (3:4)", 864, 1152},   {"832 × 1248 (2:3)", 832, 1248},
    {"756 × 1344 (9:16)", 756, 1344},  {"512 × 2048 (1:4)", 512, 2048},
};

namespace {

// Has to stay the index of the Custom entry in kRatios. It equals kFreeGridCount because the
// preset boxes take the ids 0 to 19 in the same button group.
constexpr int kCustomId = 20;
constexpr int kFreeGridCount = 20;
constexpr int kNanoCount = 11;
// Keeps the id ranges apart: 0 to 20 belong to kRatios and 100 to 110 to kNanoRatios.
// OnRatioSelected can thus tell from the id alone that a preset comes from the other table and has
// to be converted.
constexpr int kNanoBase = 100;
// The longest side, in pixels, that a reference picture is stored with; SetAttachment scales a
// larger one down.
constexpr int kAttachLimit = 1280;
constexpr int kSlotWidth = 120;
// The strip is at most 770 pixels wide: six slots and part of a seventh.
constexpr int kSlotsInSight = 7;
// A prefix, so that it matches the plain model and its "/edit" entry alike.
constexpr const char* kNanoPrefix = "google/nano-banana-3";

struct Choice {
    const char* id;
    const char* label;
};

// The id travels as item data and comes back through ModelId; the label is only shown. The first
// entry is the one ShowUntitled returns to. SetAttachment finds the editing model by adding
// "/edit" to an id, so such a pair may differ by that ending only.
constexpr Choice kModels[] = {
    {"openai/gpt-image-2", "gpt-image-2"},
    {"openai/gpt-image-2/edit", "gpt-image-2 (edit)"},
    {"blackforestlabs/flux-3.1/text-to-image", "flux-3.1"},
    {"blackforestlabs/flux-3.1/edit-image", "flux-3.1 (edit)"},
    {"openai/gpt-image-2.6/flare/text-to-image", "gpt-image-2.6 flare"},
    {"openai/gpt-image-2.6/flare/edit", "gpt-image-2.6 flare (edit)"},
    {"openai/gpt-image-2.6/sunburst/text-to-image", "gpt-image-2.6 sunburst"},
    {"openai/gpt-image-2.6/sunburst/edit", "gpt-image-2.6 sunburst (edit)"},
    {"openai/gpt-image-2.5/sunburst/text-to-image", "gpt-image-2.5 sunburst"},
    {"openai/gpt-image-2.5/sunburst/edit", "gpt-image-2.5 sunburst (edit)"},
    {"openai/gpt-image-2.5/flare/text-to-image", "gpt-image-2.5 flare"},
    {"openai/gpt-image-2.5/flare/edit", "gpt-image-2.5 flare (edit)"},
    {"google/nano-banana-3", "nano-banana-3"},
    {"google/nano-banana-3/edit", "nano-banana-3 (edit)"},
};

// The first entry is the default, both at the start and after ShowUntitled.
constexpr Choice kQualities[] = {
    {"medium", "Quality: Medium"},
    {"high", "Quality: High"},
    {"low", "Quality: Low"},
};

constexpr const char* kPickerStyle =
    "QComboBox { background:#f7f7f8; border:1px solid #d9d9e0; border-radius:8px; padding:3px 8px; "
    "color:#202123; font-size:12px; }"
    "QComboBox::drop-down { width:0px; border:none; }QComboBox::down-arrow { image:none; width:0px; }"
    "QComboBox QAbstractItemView { background:#ffffff; min-width:280px; selection-background-color:#eef0fe; "
    "selection-color:#202123; }";

constexpr const char* kSizeFieldStyle =
    "QLineEdit { background:#ffffff; border:1px solid #d9d9e0; border-radius:8px; padding:6px 8px; "
    "color:#202123; font-size:13px; }";

// Of equal distances the first entry wins, so duplicate presets resolve to
// the lower id.
int NearestRatio(double target, const SizePreset* table, int count) {
    int best = 0;
    double bestDistance = 1e100;
    for (int i = 0; i < count; ++i) {
        // An entry without sides has no ratio to compare. Should no entry be usable, the result
        // stays 0.
        if (table[i].width <= 0 || table[i].height <= 0) continue;
        // Logarithms make twice as wide count as much as twice as tall. For 1072 × 624, about
        // 1.72, the distance to 1344 × 756 is about 0.03 and to 1248 × 832 about 0.14, so
        // kNanoRatios yields index 1. The target must be above zero, which the callers ensure by
        // putting 1.0 in place of other values.
        const double distance =
            std::abs(std::log(target) - std::log(static_cast<double>(table[i].width) / table[i].height));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

double EntryRatio(const SizePreset& entry) {
    if (entry.width <= 0 || entry.height <= 0) return 1.0;
    return static_cast<double>(entry.width) / entry.height;
}

// Gives up to six significant digits without trailing zeros, so 1072.0 is written as 1072.
QString FormatSide(float value) { return QString::number(value, 'g', 6); }

// Sets a size field without its textChanged signal. That signal leads to OnCustomRatioChanged,
// which would take the sides of a preset for typing and switch to Custom. The earlier blocking
// state is put back, not simply cleared.
void SetFieldText(QLineEdit* field, const QString& text) {
    const bool wasBlocked = field->blockSignals(true);
    field->setText(text);
    field->blockSignals(wasBlocked);
}

QIcon PlusIcon() {
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painting before the image is read into a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor("#5a5a5f"));
        // Both bars are centred on 40, the middle of the 80-pixel image: 22.4 + 35.2 / 2 and 36.8
        // + 6.4 / 2 each give 40.
        painter.drawRoundedRect(QRectF(22.4, 36.8, 35.2, 6.4), 3.2, 3.2);
        painter.drawRoundedRect(QRectF(36.8, 22.4, 6.4, 35.2), 3.2, 3.2);
    }
    QIcon icon;
    const QPixmap pixmap = QPixmap::fromImage(image);
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Active);
    return icon;
}

// The looks of a slot's parts, all in the strip's one sheet: a sheet of
// its own would be parsed again for each widget of each slot.
constexpr const char* kSlotStyle =
    "QLabel#emptySlot, QLabel#captionedSlot { background:#f7f7f8; border:1px solid #c8c8ce; border-radius:6px; }"
    "QLabel#captionedSlot { color:#9a9a9f; font-size:11px; }"
    "QLabel#slotThumb { border:none; }"
    "QLabel#slotCaption { color:#9a9a9f; font-size:10px; border:none; }";

// These texts both label the buttons and are measured for their style, so they are kept in one
// place; a differing copy would give padding for the wrong width.
constexpr const char* kExtractBackgroundText = "Extract Background";
constexpr const char* kExtractElementsText = "Extract Ui Elements";

// The pill look of the hover button of this name and text, for the font the
// button has before its look applies.
QString HoverButtonStyle(const char* name, const QString& text, const QFont& plain) {
    // A slot clips its children, so a label that would not fit the slot with
    // the usual padding (wide fonts) gets less padding, then a smaller size.
    QFont font = plain;
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    // Leaves two pixels free on either side of the slot, so 116 of 120 are usable.
    const int room = kSlotWidth - 4;
    int padding = 14;
    int pixelSize = 10;
    // A text of 100 pixels needs 128 with the usual padding, so the padding drops to (116 - 100) /
    // 2 = 8 and it fits. A text of 130 gets the least padding of 4, still needs 138, and so
    // shrinks to 10 * 108 / 130, which is 8 in whole pixels.
    if (textWidth + 2 * padding > room) padding = std::max(4, (room - textWidth) / 2);
    if (textWidth + 2 * padding > room) pixelSize = std::max(8, 10 * (room - 2 * padding) / textWidth);
    return QString("QPushButton#%1 { background:rgba(32,33,35,0.85); color:#ffffff; font-size:%2px; "
                   "font-weight:700; border:none; border-radius:11px; padding:4px %3px; }"
                   "QPushButton#%1:hover { background:rgba(14,142,109,0.95); }")
        .arg(QLatin1String(name))
        .arg(pixelSize)
        .arg(padding);
}

QPushButton* MakeHoverButton(const QString& text, const char* name, const char* property, int row,
                             QWidget* slot) {
    auto* button = new QPushButton(text, slot);
    button->setObjectName(name);
    // The row travels with the button as a property, because eventFilter only gets the object and
    // has to find out which card it belongs to.
    button->setProperty(property, row);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// What a slot shows, so that a rebuild keeps the slot of an unchanged card.
QString SlotKey(const DesignerPage::VariationCard& card) {
    // The row is part of the key because the parts of a slot carry it in their properties and
    // connections; a card that moves to another row therefore gets a new slot. The picture enters
    // by its size and hash, which keeps the key short.
    return QString("%1\n%2\n%3\n%4\n%5")
        .arg(card.row)
        .arg(card.fileName, card.prompt)
        .arg(card.image.size())
        .arg(qHashBits(card.image.data(), card.image.size()));
}

} // namespace

// The steps are ordered by what they need: first the widgets that need no text layout, then
// beforeFirstText, then the text fields, and last the connections and the first preset, which use
// all of them.
DesignerPage::DesignerPage(QWidget* parent, const std::function<void()>& beforeFirstText) : QWidget(parent) {
    // The page alone paints the white; a rule for every descendant widget
    // would make Qt resolve and paint a background for each of them.
    setStyleSheet("qv--designer--DesignerPage { background:#ffffff; }");
    // A plain QWidget paints no style-sheet background without this.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    auto* outer = new QScrollArea(this);
    outer->setFrameShape(QFrame::NoFrame);
    outer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column follows the size of the scroll area, and with both scroll bars off there is no
    // bar to reach what does not fit.
    outer->setWidgetResizable(true);
    outer->setStyleSheet("QScrollArea { background:#ffffff; }");
    pageLayout->addWidget(outer, 1);

    auto* column = new QWidget;
    column->setObjectName("designerColumn");
    column->setStyleSheet("QWidget#designerColumn { background:#ffffff; }");
    column->setAttribute(Qt::WA_StyledBackground, true);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setAlignment(Qt::AlignHCenter);
    columnLayout->setContentsMargins(24, 0, 24, 0);
    columnLayout->setSpacing(8);
    outer->setWidget(column);

    auto* topRow = new QHBoxLayout;
    topRow->setAlignment(Qt::AlignCenter);
    topRow->setSpacing(20);
    topRow->setContentsMargins(0, 8, 0, 0);
    // The top row takes the spare height, so the preview grows with the window.
    columnLayout->addLayout(topRow, 1);

    auto* previewColumn = new QVBoxLayout;
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(8);
    canvas = new PreviewCanvas(column);
    previewColumn->addWidget(canvas, 1);
    strip = new VariationStrip(column);
    stripContent = strip->Content();
    stripContentLayout = strip->ContentLayout();
    stripStyle = stripContent->styleSheet() + kSlotStyle;
    stripContent->setStyleSheet(stripStyle);
    previewColumn->addWidget(strip, 0, Qt::AlignHCenter);
    topRow->addLayout(previewColumn, 1);

    auto* ratioCard = new QFrame(column);
    ratioCard->setObjectName("ratioCard");
    ratioCard->setFixedWidth(314);
    ratioCard->setStyleSheet("QFrame#ratioCard { background:#e6e2df; border:none; border-radius:14px; }");
    auto* cardLayout = new QVBoxLayout(ratioCard);
    cardLayout->setContentsMargins(2, 8, 2, 13);
    cardLayout->setSpacing(6);
    auto* title = new QLabel("Plugin UI Dimension", ratioCard);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("color:#202123; font-size:15px; font-weight:600; background:transparent;");
    cardLayout->addWidget(title);

    presetGroup = new QButtonGroup(this);
    // The preset boxes and the Custom button share this exclusive group, so checking one unchecks
    // the other, wherever each is laid out.
    presetGroup->setExclusive(true);
    presetGrid = new QFrame(ratioCard);
    presetGrid->setStyleSheet("QFrame { background:transparent; }");
    presetFlow = new FlowLayout(presetGrid, 2, 6, 6);
    presetFlow->horizontalAlignment = Qt::AlignHCenter;
    presetFlow->columns = 3;
    cardLayout->addWidget(presetGrid);

    auto* customPanel = new QWidget(ratioCard);
    customPanel->setStyleSheet("background:transparent;");
    auto* customLayout = new QVBoxLayout(customPanel);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(6);
    customButton = new QPushButton("Custom", customPanel);
    customButton->setObjectName("customButton");
    customButton->setCheckable(true);
    customButton->setCursor(Qt::PointingHandCursor);
    customButton->setStyleSheet(
        "QPushButton { background:transparent; border:none; color:#6b6b70; font-size:13px; font-weight:600; }"
        "QPushButton:checked { color:#0e8e6d; }");
    presetGroup->addButton(customButton, kCustomId);
    customLayout->addWidget(customButton, 0, Qt::AlignHCenter);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(14);
    sizeRow->addStretch();
    auto* times = new QLabel("x", customPanel);
    times->setStyleSheet("color:#202123; font-size:13px; font-weight:700;");
    sizeRow->addWidget(times);
    sizeRow->addStretch();
    customLayout->addLayout(sizeRow);
    sizeWarning = new QLabel(customPanel);
    sizeWarning->setObjectName("sizeWarning");
    sizeWarning->setWordWrap(true);
    sizeWarning->setAlignment(Qt::AlignCenter);
    sizeWarning->setStyleSheet("color:#b3261e; font-size:11px;");
    sizeWarning->hide();
    customLayout->addWidget(sizeWarning);
    cardLayout->addWidget(customPanel);
    topRow->addWidget(ratioCard, 0, Qt::AlignTop);

    columnLayout->addStretch();

    // This bar is in no layout: it floats over the page, and PositionAttachPreview sets its place
    // above the input bar.
    attachBar = new QWidget(this);
    attachBar->setObjectName("attachBar");
    attachBar->setFixedSize(360, 52);
    attachBar->setStyleSheet("background:#ffffff;");
    auto* attachLayout = new QHBoxLayout(attachBar);
    attachLayout->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    attachLayout->setContentsMargins(18, 0, 0, 4);
    attachThumbLabel = new QLabel(attachBar);
    attachThumbLabel->setObjectName("attachThumb");
    attachThumbLabel->setFixedSize(48, 48);
    attachThumbLabel->setAlignment(Qt::AlignCenter);
    attachThumbLabel->setCursor(Qt::PointingHandCursor);
    attachThumbLabel->setStyleSheet(
        "QLabel { background:#f0f0f3; border:1px solid #d9d9e0; border-radius:10px; color:#8a8a8f; "
        "font-size:11px; }");
    attachThumbLabel->setProperty("attachPreview", true);
    // The press action made here arrives as a mouse release on the label, which eventFilter
    // answers by removing the picture just as for a real click.
    MakeClickableAccessible(attachThumbLabel, "Remove the reference image");
    attachThumbLabel->installEventFilter(this);
    attachThumbLabel->hide();
    attachLayout->addWidget(attachThumbLabel);
    attachNameLabel = new QLabel(attachBar);
    attachNameLabel->setObjectName("attachName");
    // The name comes from outside the page, so it is shown as written and not read as rich text.
    attachNameLabel->setTextFormat(Qt::PlainText);
    attachNameLabel->setStyleSheet("color:#5a5a5f; font-size:12px; padding:2px 8px;");
    attachNameLabel->hide();
    attachLayout->addWidget(attachNameLabel);
    attachLayout->addStretch();
    attachBar->hide();

    inputBar = new QWidget(this);
    inputBar->setObjectName("inputBar");
    inputBar->setMaximumWidth(1160);
    inputBar->setStyleSheet("background:#ffffff;");
    auto* inputLayout = new QHBoxLayout(inputBar);
    inputLayout->setAlignment(Qt::AlignCenter);
    inputLayout->setContentsMargins(24, 10, 24, 18);
    attachButton = new QPushButton(inputBar);
    attachButton->setObjectName("attachButton");
    attachButton->setFixedSize(40, 40);
    attachButton->setIcon(PlusIcon());
    attachButton->setIconSize(QSize(40, 40));
    attachButton->setAccessibleName("Attach a reference image");
    attachButton->setCursor(Qt::PointingHandCursor);
    attachButton->setStyleSheet(
        "QPushButton { background:#e6e6e9; border:none; border-radius:20px; }"
        "QPushButton:hover { background:#dcdce0; }");
    inputLayout->addWidget(attachButton);
    auto* pickers = new QWidget(inputBar);
    pickers->setStyleSheet("background:transparent;");
    auto* pickerLayout = new QVBoxLayout(pickers);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(4);
    modelPicker = new LazyPopupComboBox(pickers);
    modelPicker->setObjectName("modelPicker");
    for (const Choice& model : kModels) modelPicker->addItem(model.label, QString(model.id));
    modelPicker->setMaxVisibleItems(20);
    modelPicker->setAccessibleName("Model");
    qualityPicker = new LazyPopupComboBox(pickers);
    qualityPicker->setObjectName("qualityPicker");
    qualityPicker->setAccessibleName("Quality");
    for (const Choice& quality : kQualities) qualityPicker->addItem(quality.label, QString(quality.id));
    for (QComboBox* picker : {modelPicker, qualityPicker}) {
        picker->setMinimumWidth(140);
        picker->setStyleSheet(kPickerStyle);
        pickerLayout->addWidget(picker);
    }
    inputLayout->addWidget(pickers);
    auto* generateButton = new QPushButton("Generate", inputBar);
    generateButton->setObjectName("generateButton");
    generateButton->setCursor(Qt::PointingHandCursor);
    generateButton->setStyleSheet(
        "QPushButton { background:#10a37f; color:#ffffff; font-size:15px; font-weight:600; border:none; "
        "border-radius:20px; padding:12px 22px; }QPushButton:hover { background:#0e8e6d; }");
    inputLayout->addWidget(generateButton);
    auto* inputRow = new QHBoxLayout;
    inputRow->addStretch(1);
    // The bar takes nearly the whole width until it reaches its maximum of 1160 pixels; beyond
    // that the equal stretches on both sides keep it centred.
    inputRow->addWidget(inputBar, 100);
    inputRow->addStretch(1);
    pageLayout->addLayout(inputRow);

    // The widgets that lay out text as they are made come last, once the
    // fonts are ready; everything before them is made meanwhile.
    RebuildPresetGrid();
    // Polishing needs no fonts either, so the parts made so far are polished
    // meanwhile too. (Not the page as a whole: polished before its line edits
    // are made, the page takes twice the work to lay out and paint.)
    QWidget* madeParts[] = {canvas, strip, ratioCard, attachBar, attachButton, pickers, generateButton};
    for (QWidget* part : madeParts) part->ensurePolished();
    // The callback is optional. It runs to its end before the first line edit is made, so it is
    // the place to wait for fonts that load in the background.
    if (beforeFirstText) beforeFirstText();
    const auto makeSizeField = [&](const char* name, const char* placeholder, const char* accessibleName,
                                   int place) {
        auto* field = new QLineEdit(customPanel);
        field->setObjectName(name);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(accessibleName);
        field->setFixedWidth(64);
        field->setStyleSheet(kSizeFieldStyle);
        sizeRow->insertWidget(place, field);
        return field;
    };
    // On either side of the "x".
    widthField = makeSizeField("widthField", "W", "Custom width", 1);
    // The row holds a stretch, the "x" and a stretch at first. With the width field put in at 1,
    // the "x" moves to 2, so position 3 is the one right after it.
    heightField = makeSizeField("heightField", "H", "Custom height", 3);
    chatLine = new QTextEdit(column);
    chatLine->setObjectName("chatLine");
    chatLine->setReadOnly(true);
    chatLine->setMaximumWidth(1040);
    chatLine->setMaximumHeight(40);
    chatLine->setFrameShape(QFrame::NoFrame);
    chatLine->setStyleSheet(
        "QTextEdit { background:transparent; border:none; padding:4px; color:#202123; font-size:15px; }");
    // Position 1 lies between the top row and the closing stretch, so the chat line sits right
    // under the preview.
    columnLayout->insertWidget(1, chatLine);
    promptField = new QLineEdit(inputBar);
    promptField->setObjectName("promptField");
    promptField->setPlaceholderText("Ask anything to generate a plugin UI...");
    promptField->setAccessibleName("Prompt");
    promptField->setStyleSheet(
        "QLineEdit { background:#f7f7f8; border:1px solid #d9d9e0; border-radius:24px; padding:12px 18px; "
        "color:#202123; font-size:15px; }");
    // Twice the corner radius, so Qt draws the rounded ends with small fonts too.
    promptField->setMinimumHeight(48);
    // Goes between the attach button and the pickers, which were laid out before it, and takes the
    // spare width of the bar.
    inputLayout->insertWidget(1, promptField, 1);
    // The tab order follows the page, not the order the widgets were made in.
    QWidget* tabOrder[] = {customButton, widthField, heightField, chatLine, attachButton, promptField,
                           modelPicker, qualityPicker, generateButton};
    for (size_t i = 1; i < std::size(tabOrder); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    QWidget* previous = generateButton;
    for (QAbstractButton* box : presetGroup->buttons()) {
        // Custom already has its place at the head of the order; chaining it again would pull it
        // out of there.
        if (box == customButton) continue;
        QWidget::setTabOrder(previous, box);
        previous = box;
    }

    connect(attachButton, &QPushButton::clicked, this, &DesignerPage::attachReferenceRequested);
    connect(generateButton, &QPushButton::clicked, this, &DesignerPage::generateRequested);
    connect(promptField, &QLineEdit::returnPressed, this, &DesignerPage::generateRequested);
    connect(presetGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Switching within an exclusive group toggles two buttons, one off and one on. Only the
        // one coming on is a choice.
        if (on) OnRatioSelected(id);
    });
    // Only a click on Custom moves the focus: Custom also comes on while the
    // user types into a size field or the prompt, and that typing must stay
    // where it is.
    connect(customButton, &QPushButton::clicked, this, [this] {
        if (!customMode) return;
        widthField->selectAll();
        widthField->setFocus();
    });
    connect(modelPicker, &QComboBox::currentIndexChanged, this, &DesignerPage::OnModelChanged);
    connect(widthField, &QLineEdit::textChanged, this, &DesignerPage::OnCustomRatioChanged);
    connect(heightField, &QLineEdit::textChanged, this, &DesignerPage::OnCustomRatioChanged);

    // Comes last because it writes the size fields, checks a preset box and draws the preview, so
    // all of these must exist.
    OnRatioSelected(1);
}

QString DesignerPage::PromptText() const { return promptField ? promptField->text() : QString(); }

void DesignerPage::ClearPrompt() {
    if (promptField) promptField->clear();
}

QString DesignerPage::ModelId() const { return modelPicker ? modelPicker->currentData().toString() : QString(); }

QString DesignerPage::QualityId() const {
    return qualityPicker ? qualityPicker->currentData().toString() : QString();
}

// Adds the text as a paragraph of its own at the end and scrolls to it.
void DesignerPage::AppendChat(const QString& text) {
    // Inserted as plain text: an error message or a prompt is never markup.
    QTextCursor cursor(chatLine->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, so the first message goes into that and leaves no
    // blank line above it.
    if (!chatLine->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text);
    chatLine->setTextCursor(cursor);
    chatLine->ensureCursorVisible();
}

bool DesignerPage::IsNanoModel() const { return modelPicker && ModelId().startsWith(kNanoPrefix); }

bool DesignerPage::IsNanoRatioPreset(int id) { return id >= kNanoBase; }

// Accepts 0 to 20 and 100 to 110; the numbers between the two tables belong to no preset.
bool DesignerPage::IsValidRatioPreset(int id) {
    return (id >= 0 && id <= kCustomId) || (id >= kNanoBase && id < kNanoBase + kNanoCount);
}

// Gives the width in pixels, not a reduced ratio, from the place the current mode names.
// SelectedRatioH mirrors it, and the two have to fall back in step: 1024 by 1024 in fixed-size
// mode, otherwise 3 by 2.
float DesignerPage::SelectedRatioW() const {
    if (fixedSizeMode) {
        const int index = selectedPreset - kNanoBase;
        return index >= 0 && index < kNanoCount ? kNanoRatios[index].width : 1024.0f;
    }
    if (customMode) {
        if (!widthField || widthField->text().isEmpty()) return 3.0f;
        // Text that is not a number gives 0 here, so callers have to handle a side that is not
        // above zero.
        return widthField->text().toFloat();
    }
    if (selectedPreset >= 0 && selectedPreset <= kCustomId) return kRatios[selectedPreset].width;
    return 3.0f;
}

float DesignerPage::SelectedRatioH() const {
    if (fixedSizeMode) {
        const int index = selectedPreset - kNanoBase;
        return index >= 0 && index < kNanoCount ? kNanoRatios[index].height : 1024.0f;
    }
    if (customMode) {
        if (!heightField || heightField->text().isEmpty()) return 2.0f;
        return heightField->text().toFloat();
    }
    if (selectedPreset >= 0 && selectedPreset <= kCustomId) return kRatios[selectedPreset].height;
    return 2.0f;
}

// The one place where a preset becomes the current size. It accepts an id from either table: if
// the id belongs to the table that is not in use, the nearest ratio of the active table is chosen
// instead. In fixed-size mode the result is never Custom.
void DesignerPage::OnRatioSelected(int id) {
    const SizePreset* size = nullptr;
    if (fixedSizeMode) {
        if (id >= kNanoBase) {
            selectedPreset = id;
            customMode = false;
            if (id - kNanoBase < kNanoCount) size = &kNanoRatios[id - kNanoBase];
        } else {
            double target = 1.0;
            if (id == kCustomId) {
                // An empty field counts as 1024, so two empty fields mean a square; a zero or
                // negative side gives a square as well.
                const double w = widthField->text().isEmpty() ? 1024.0 : widthField->text().toDouble();
                const double h = heightField->text().isEmpty() ? 1024.0 : heightField->text().toDouble();
                target = w > 0 && h > 0 ? w / h : 1.0;
            } else if (id >= 0 && id < kFreeGridCount) {
                target = EntryRatio(kRatios[id]);
            }
            const int index = NearestRatio(target, kNanoRatios, kNanoCount);
            selectedPreset = kNanoBase + index;
            customMode = false;
            size = &kNanoRatios[index];
        }
    } else {
        // A fixed-size id is turned into a free preset. Preset 101 has the ratio 1.778, and the
        // nearest free entry is 1168 × 656, so it becomes 13. Custom is not among the candidates.
        if (id > 99) {
            const int index = id - kNanoBase;
            const double target = index > 10 ? 1.0 : EntryRatio(kNanoRatios[index]);
            id = NearestRatio(target, kRatios, kFreeGridCount);
        }
        selectedPreset = id;
        if (id == kCustomId) {
            customMode = true;
            lastFreePreset = kCustomId;
        } else {
            customMode = false;
            lastFreePreset = id;
            if (id >= 0 && id < kFreeGridCount) size = &kRatios[id];
        }
    }
    // For Custom there is no size to write, so the fields keep what the user typed.
    if (size && size->width > 0 && size->height > 0) {
        SetFieldText(widthField, FormatSide(size->width));
        SetFieldText(heightField, FormatSide(size->height));
    }
    widthField->setEnabled(!fixedSizeMode);
    heightField->setEnabled(!fixedSizeMode);
    customButton->setEnabled(!fixedSizeMode);
    // Checking the button emits idToggled and so enters this method once more with the same id.
    // The inner call finds the button checked and goes no further, which is why the check for
    // isChecked is needed.
    if (QAbstractButton* button = presetGroup->button(selectedPreset); button && !button->isChecked())
        button->setChecked(true);
    UpdateCustomSizeHint();
    ApplyConceptPreview();
}

// Acts only when the change crosses between the free and the fixed-size models; switching within
// one kind keeps the chosen size.
void DesignerPage::OnModelChanged() {
    const bool nano = IsNanoModel();
    if (nano == fixedSizeMode) return;
    int id = 0;
    if (nano) {
        // The size has to be read before fixedSizeMode changes, because the two getters look into
        // the other table afterwards.
        const float w = SelectedRatioW();
        const float h = SelectedRatioH();
        lastFreePreset = selectedPreset;
        if (customMode) {
            // OnRatioSelected will overwrite the fields with the sides of a fixed preset, so typed
            // values are put aside for the way back.
            savedCustomWidth = widthField->text();
            savedCustomHeight = heightField->text();
        }
        fixedSizeMode = true;
        // The grid is rebuilt after the mode flag is set, since the flag picks the table, and
        // before OnRatioSelected, which looks for the new box in the group.
        RebuildPresetGrid();
        const double target = w > 0 && h > 0 ? static_cast<double>(w) / h : 1.0;
        id = kNanoBase + NearestRatio(target, kNanoRatios, kNanoCount);
    } else {
        fixedSizeMode = false;
        RebuildPresetGrid();
        id = lastFreePreset;
        // Coming back to Custom restores the typed sides: 900 × 700 typed before a fixed-size
        // model was picked is there again afterwards, although the fields showed a preset
        // meanwhile.
        if (id == kCustomId && !savedCustomWidth.isEmpty()) {
            SetFieldText(widthField, savedCustomWidth);
            SetFieldText(heightField, savedCustomHeight);
        }
    }
    OnRatioSelected(id);
    qualityPicker->setEnabled(!fixedSizeMode);
}

// Runs for text the user enters, as the page's own writes go through SetFieldText. The first
// keystroke over a preset's size turns the choice into Custom.
void DesignerPage::OnCustomRatioChanged() {
    if (fixedSizeMode) return;
    if (!customMode) {
        customMode = true;
        selectedPreset = kCustomId;
        lastFreePreset = kCustomId;
        // This enters OnRatioSelected with the Custom id through the button group. The state set
        // above already agrees with it, and the fields stay as typed.
        customButton->setChecked(true);
    }
    UpdateCustomSizeHint();
    ApplyConceptPreview();
}

// Warns about typed sizes only. While a side is empty, zero or not a number there is no warning,
// so a half-filled pair does not raise one.
void DesignerPage::UpdateCustomSizeHint() {
    if (!sizeWarning) return;
    QString text;
    if (customMode && !fixedSizeMode && widthField && heightField) {
        const double w = widthField->text().toDouble();
        const double h = heightField->text().toDouble();
        if (w > 0 && h > 0) {
            // The side limit is tested first, as a long thin size can pass the other one: 10 ×
            // 100000 has enough pixels but a side that is too short. By the total, 800 × 800 with
            // 640,000 pixels is warned about, while 1024 × 640 meets the limit exactly and is not.
            if (w < 16 || h < 16)
                text = "Too small for the AI model: each side must be at least 16 px.";
            else if (w * h < 655360)
                text = "Too small for the AI model: minimum total size is 655,360 pixels (e.g. 816 × 816). "
                       "Smaller sizes are scaled up automatically.";
        }
    }
    sizeWarning->setText(text);
    sizeWarning->setVisible(!text.isEmpty());
}

// Replaces the boxes by those of the active table. No box is checked afterwards, so a caller that
// switches modes has to follow with OnRatioSelected.
void DesignerPage::RebuildPresetGrid() {
    if (!presetGrid || !presetFlow || !presetGroup) return;
    for (RatioBox* box : presetGrid->findChildren<RatioBox*>()) {
        presetGroup->removeButton(box);
        // Deleted at once and not later, so the old boxes are gone from the panel before the new
        // ones are laid out.
        delete box;
    }
    const SizePreset* table = fixedSizeMode ? kNanoRatios : kRatios;
    const int count = fixedSizeMode ? kNanoCount : kFreeGridCount;
    const int base = fixedSizeMode ? kNanoBase : 0;
    for (int i = 0; i < count; ++i) {
        auto* box = new RatioBox(table[i].label, table[i].width, table[i].height, presetGrid);
        presetGroup->addButton(box, base + i);
        presetFlow->addWidget(box);
    }
    presetFlow->invalidate();
    presetGrid->updateGeometry();
}

void DesignerPage::ApplyConceptPreview() {
    float w = SelectedRatioW();
    float h = SelectedRatioH();
    // Written as a negation so that it also catches a value that is not a number, for which w <= 0
    // would be false. The canvas thus gets sides above zero.
    if (!(w > 0)) w = 1;
    if (!(h > 0)) h = 1;
    canvas->SetAspectConcept(w, h);
}

// Puts the inputs back to their starting values; the variation strip is left as it is.
void DesignerPage::ShowUntitled() {
    ClearAttachment();
    ClearPrompt();
    chatLine->clear();
    // Comes before the preset is chosen: if a fixed-size model was active, this change brings back
    // the free grid, so that id 1 below is taken as it stands and not converted.
    modelPicker->setCurrentIndex(0);
    qualityPicker->setCurrentIndex(0);
    savedCustomWidth.clear();
    savedCustomHeight.clear();
    OnRatioSelected(1);
}

// Keeps a copy of the picture as the reference, switches to an editing model where one is listed,
// and shows the thumbnail. If the picture cannot be used, the method returns before anything is
// stored, so an earlier reference stays attached.
void DesignerPage::SetAttachment(const std::vector<uint8_t>& bytes, const QString& name) {
    // A picture within the limit is attached as it is, and its thumbnail is
    // the shared one: selecting a variation decodes nothing again.
    const PictureCache::Facts facts = PictureCache::Shared().FactsOf(bytes);
    if (!facts.decodes) {
        emit statusMessage("Could not use that image as a reference");
        return;
    }
    std::vector<uint8_t> stored = bytes;
    QImage thumbnail;
    if (std::max(facts.width, facts.height) > kAttachLimit) {
        QImage image = DecodePicture(bytes);
        if (image.isNull()) {
            emit statusMessage("Could not use that image as a reference");
            return;
        }
        // Chooses the width that brings the longer side to the limit: 4000 × 2000 becomes 1280 ×
        // 640, and 2000 × 4000 becomes 640 × 1280. A very narrow picture could round to a width of
        // 0, hence the minimum of 1.
        const int targetWidth =
            image.width() < image.height() ? std::max(1, image.width() * kAttachLimit / image.height()) : kAttachLimit;
        image = image.scaledToWidth(targetWidth, Qt::SmoothTransformation);
        // Needed when the width was raised to 1: a picture of 2 × 5000 is still 2500 high after
        // the first scaling.
        if (image.height() > kAttachLimit) image = image.scaledToHeight(kAttachLimit, Qt::SmoothTransformation);
        // The stored bytes are encoded from the scaled picture, so they and the thumbnail show the
        // same content.
        stored = EncodePicture(image);
        thumbnail = image.scaled(attachThumbLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        thumbnail = PictureCache::Shared().Thumbnail(bytes, attachThumbLabel->size(), true);
    }
    attachment = std::move(stored);

    const QString model = ModelId();
    // The entry openai/gpt-image-2 becomes openai/gpt-image-2/edit. If the list has no such id,
    // findData gives -1 and the model stays. Changing the row goes through OnModelChanged like a
    // choice by the user.
    if (!model.contains("/edit")) {
        const int row = modelPicker->findData(model + "/edit");
        if (row >= 0) modelPicker->setCurrentIndex(row);
    }
    attachNameLabel->setText(QString(QChar(0x2713)) + " " + name);
    attachNameLabel->show();
    attachThumbLabel->setPixmap(QPixmap::fromImage(thumbnail));
    attachThumbLabel->show();
    attachBar->show();
    // Done after the bar is shown, and needed each time because the input bar may have moved since
    // the last reference.
    PositionAttachPreview();
    emit statusMessage("Reference attached - describe the changes and Generate");
}

void DesignerPage::ClearAttachment() {
    attachment.clear();
    attachNameLabel->clear();
    attachNameLabel->hide();
    attachThumbLabel->clear();
    attachThumbLabel->hide();
    attachBar->hide();
}

// Puts the bar directly on top of the input bar, with left edges aligned. The corner is mapped
// into page coordinates because the attach bar is a direct child of the page.
void DesignerPage::PositionAttachPreview() {
    if (!attachBar || !inputBar) return;
    const QPoint corner = inputBar->mapTo(this, QPoint(0, 0));
    attachBar->setGeometry(corner.x(), corner.y() - attachBar->height(), attachBar->width(), attachBar->height());
    attachBar->raise();
}

// Starts a new strip from the given cards. Existing slots are collected by key and become spares,
// from which PlaceSlots takes those whose card is unchanged. It may be called while an earlier
// rebuild is still under way.
void DesignerPage::RebuildVariationList(std::vector<VariationCard> cards, bool /*selectFirst*/) {
    if (!stripContentLayout) return;
    // The slots placed so far and those an unfinished rebuild had not taken
    // up yet are all there to keep.
    QHash<QString, QWidget*> previous;
    previous.swap(stripSlots);
    previous.insert(spareSlots);
    QSet<QWidget*> kept;
    for (QWidget* slot : std::as_const(previous)) kept.insert(slot);
    while (QLayoutItem* item = stripContentLayout->takeAt(0)) {
        QWidget* widget = item->widget();
        if (kept.contains(widget)) {
            // Qt never clears the mark itself; with it, adding the slot again
            // would search the whole row for it first.
            widget->setAttribute(Qt::WA_LaidOut, false);
            widget = nullptr;
        }
        // What is left here are placeholders and other slots that no key leads to, so nothing
        // could take them up again.
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
        // The layout gives up ownership of an item it hands out; deleting the item does not delete
        // its widget.
        delete item;
    }
    spareSlots = std::move(previous);
    stripCards = std::move(cards);
    // A step still queued from an earlier rebuild reads this position when it runs, so it simply
    // carries on with the new cards.
    nextStripCard = 0;
    stripExtent = QSize(0, 0);
    if (stripCards.empty())
        for (int i = 0; i < 5; ++i) AddToStrip(MakeSlot(QString(), QString(), -1, {}));
    // The slots that can be in view are placed before this returns, so the strip shows no gap;
    // with 20 cards, 13 are left to the later steps.
    PlaceSlots(kSlotsInSight);
}

// Places the next cards. A positive count places up to that many regardless of time; 0 means a
// timer step, which works until its deadline.
void DesignerPage::PlaceSlots(int count) {
    const QDeadlineTimer deadline = count > 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : GuiStepDeadline();
    // Showing a slot of the strip on screen would lay the whole row out
    // again; the row is laid out once, after the step.
    stripContentLayout->setEnabled(false);
    // With a count of 0 the first card is placed even if the deadline has already passed, so each
    // step gets further and the chain of steps ends.
    for (int placed = 0;
         nextStripCard < stripCards.size() && (count > 0 ? placed < count : placed == 0 || !deadline.hasExpired());
         ++placed) {
        const VariationCard& card = stripCards[nextStripCard++];
        const QString key = SlotKey(card);
        // Taking the slot out of the spares also keeps it from being deleted at the end.
        QWidget* slot = spareSlots.take(key);
        if (slot) {
            // A kept slot may have been under the mouse in its old place, and its buttons would
            // still be showing.
            for (QPushButton* button : slot->findChildren<QPushButton*>()) button->hide();
        } else {
            slot = MakeSlot(card.fileName, card.prompt, card.row, card.image);
        }
        stripSlots.insert(key, slot);
        AddToStrip(slot);
    }
    stripContentLayout->setEnabled(true);
    if (nextStripCard < stripCards.size()) {
        // A kept slot waiting for its place would show where it was.
        for (QWidget* spare : std::as_const(spareSlots)) spare->hide();
        // At most one step waits at a time. Without the flag, a rebuild during a running one would
        // start a second chain of steps beside the first.
        if (!slotStepQueued) {
            slotStepQueued = true;
            QTimer::singleShot(0, this, [this] {
                slotStepQueued = false;
                PlaceSlots(0);
            });
        }
    } else {
        stripCards.clear();
        nextStripCard = 0;
        // Only now is it certain that no remaining card wants these slots. They are deleted later,
        // not at once, so a slot is still there if one of its own signals led to the rebuild.
        for (QWidget* unused : std::as_const(spareSlots)) {
            unused->hide();
            unused->deleteLater();
        }
        spareSlots.clear();
    }
    // Done after each step, since the strip grows with the slots placed and would otherwise cut
    // off the new ones.
    FitStrip();
    stripContentLayout->activate();
}

void DesignerPage::AddToStrip(QWidget* slot) {
    stripContentLayout->addWidget(slot);
    // A slot made while the page is on screen stays hidden until shown, and
    // its layout item then counts as empty: the row would measure 0 wide.
    slot->show();
    // The layout item's hint honours the slot's fixed size.
    const QSize hint = stripContentLayout->itemAt(stripContentLayout->count() - 1)->sizeHint();
    // Adds up the width as the slots arrive, so the row need not be measured again. The 10 is the
    // gap before each slot but the first: seven slots of 120 give 7 * 120 + 6 * 10 = 900.
    stripExtent.setWidth(stripExtent.width() + hint.width() + (stripContentLayout->count() > 1 ? 10 : 0));
    stripExtent.setHeight(std::max(stripExtent.height(), hint.height()));
}

void DesignerPage::FitStrip() {
    // Never less than one pixel, as the extent is still 0 by 0 when no slot has been added.
    stripContent->setFixedSize(std::max(1, stripExtent.width()), std::max(1, stripExtent.height()));
    const QMargins m = strip->contentsMargins();
    // The minimum of 68 is the height of a slot without a picture, so a strip never gets lower
    // than a row of those.
    strip->setFixedHeight(m.top() + m.bottom() + std::max(68, stripExtent.height()) + 16);
    strip->updateGeometry();
}

// Makes one of two kinds of slot: a plain text box if the picture gives no thumbnail, otherwise a
// thumbnail with two hover buttons above it. A negative row marks a placeholder, which gets no
// click handling.
QWidget* DesignerPage::MakeSlot(const QString& caption, const QString& tooltip, int row,
                                const std::vector<uint8_t>& image) {
    const QImage thumbnail = PictureCache::Shared().Thumbnail(image, QSize(kSlotWidth, kSlotWidth), true);
    if (thumbnail.isNull()) {
        auto* box = new QLabel(stripContent);
        // An empty slot shows no text, so it asks for no font of its own:
        // each font size costs a font match at start.
        box->setObjectName(caption.isEmpty() ? "emptySlot" : "captionedSlot");
        box->setTextFormat(Qt::PlainText);
        box->setText(caption);
        box->setFixedSize(kSlotWidth, 68);
        box->setAlignment(Qt::AlignCenter);
        if (!tooltip.isEmpty()) box->setToolTip(PlainToolTip(tooltip));
        if (row >= 0) {
            box->setCursor(Qt::PointingHandCursor);
            box->setProperty("variationRow", row);
            box->installEventFilter(this);
            MakeClickableAccessible(box, caption);
            box->setAccessibleDescription(tooltip);
        }
        return box;
    }
    auto* slot = new QWidget(stripContent);
    auto* layout = new QVBoxLayout(slot);
    // The upper 64 pixels stay free for the hover buttons, so showing them does not cover the
    // picture or move it.
    layout->setContentsMargins(0, 64, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* thumb = new QLabel(slot);
    thumb->setObjectName("slotThumb");
    thumb->setPixmap(QPixmap::fromImage(thumbnail));
    thumb->setFixedSize(thumbnail.size());
    thumb->setAlignment(Qt::AlignCenter);
    layout->addWidget(thumb, 0, Qt::AlignHCenter);
    auto* captionLabel = new QLabel(slot);
    captionLabel->setObjectName("slotCaption");
    captionLabel->setTextFormat(Qt::PlainText);
    captionLabel->setText(caption);
    captionLabel->setAlignment(Qt::AlignCenter);
    // Hidden explicitly, so showing the slot in AddToStrip does not bring it up. A hidden widget
    // takes no room in the layout, and the slot's height has none for it.
    captionLabel->hide();
    layout->addWidget(captionLabel);
    // The 68 are the 64 above the thumbnail and 4 below it: a picture 80 pixels high gives a slot
    // of 148.
    slot->setFixedSize(kSlotWidth, thumbnail.height() + 68);
    if (!tooltip.isEmpty()) slot->setToolTip(PlainToolTip(tooltip));
    if (row < 0) return slot;

    for (QLabel* part : {thumb, captionLabel}) {
        part->setCursor(Qt::PointingHandCursor);
        part->setProperty("variationRow", row);
        part->installEventFilter(this);
    }
    thumb->setAccessibleDescription(tooltip);
    QPushButton* background = MakeHoverButton(kExtractBackgroundText, "extractBtn", "extractRow", row, slot);
    QPushButton* elements = MakeHoverButton(kExtractElementsText, "elementsBtn", "elementsRow", row, slot);
    // The style must be in place before the sizes are taken, since font size and padding decide
    // how wide a button wants to be.
    StyleHoverButtons(background->font());
    FitHoverButton(background, extractButtonSize);
    FitHoverButton(elements, elementsButtonSize);
    // The lower button ends at 56, clear of the picture at 64. With both buttons 22 high, this one
    // covers 34 to 56 and the upper one 8 to 30.
    background->move((kSlotWidth - background->width()) / 2, 56 - background->height());
    background->raise();
    background->hide();
    background->installEventFilter(this);
    // Serves clicks from the keyboard and from the accessible action. A mouse release is consumed
    // in eventFilter before the button sees it, so a mouse click does not emit the request twice.
    connect(background, &QPushButton::clicked, this, [this, row]() { emit extractBackgroundRequested(row); });
    elements->move((kSlotWidth - elements->width()) / 2, background->y() - elements->height() - 4);
    elements->raise();
    elements->hide();
    elements->installEventFilter(this);
    connect(elements, &QPushButton::clicked, this, [this, row]() { emit extractElementsRequested(row); });
    // The buttons are remembered by pointer, which holds because they and the thumbnail are
    // children of the same slot and go away with it.
    MakeClickableAccessible(thumb, caption, {background, elements});
    // The slot is watched too, so that the mouse entering the free area above the picture brings
    // up the buttons.
    slot->installEventFilter(this);
    return slot;
}

// Sets the strip's style sheet once for a given font and not for each slot, as setting it makes Qt
// style the whole strip again. It must start from stripStyle each time, or the rules would pile
// up.
void DesignerPage::StyleHoverButtons(const QFont& plain) {
    if (hoverButtonsStyled && plain == hoverButtonFont) return;
    hoverButtonsStyled = true;
    hoverButtonFont = plain;
    // An invalid size tells FitHoverButton to measure again, as the old sizes belong to the
    // previous font.
    extractButtonSize = elementsButtonSize = QSize();
    stripContent->setStyleSheet(stripStyle + HoverButtonStyle("extractBtn", kExtractBackgroundText, plain) +
                                HoverButtonStyle("elementsBtn", kExtractElementsText, plain));
}

void DesignerPage::FitHoverButton(QPushButton* button, QSize& size) {
    // Qt draws a corner radius above half the height as a square corner, so
    // the pill needs at least twice its radius of height.
    if (!size.isValid()) {
        // Measured for the first button of its kind only; later ones have the same text and style
        // and reuse the size.
        const QSize hint = button->sizeHint();
        size = QSize(hint.width(), std::max(hint.height(), 22));
    }
    button->resize(size);
}

// Shows the buttons of the slot under the mouse and hides those of all other slots. Outside the
// slot, all of them are hidden.
void DesignerPage::UpdateHoverButtons(QWidget* slot) {
    // Showing or hiding a button under the mouse can itself cause enter and leave events. The flag
    // makes eventFilter ignore them, so that this method does not call itself.
    hoverUpdating = true;
    // Takes the real mouse position, not the kind of event: moving from the picture onto a button
    // leaves the picture but stays within the slot, and the buttons must not vanish then.
    const QPoint local = slot->mapFromGlobal(QCursor::pos());
    const bool inside = local.x() >= 0 && local.y() >= 0 && local.x() <= slot->width() && local.y() <= slot->height();
    for (const char* name : {"extractBtn", "elementsBtn"}) {
        for (QPushButton* button : stripContent->findChildren<QPushButton*>(name)) {
            if (inside) {
                const bool own = button->parentWidget() == slot;
                if (button->isVisible() != own) button->setVisible(own);
            } else if (button->isVisible()) {
                button->hide();
            }
        }
    }
    hoverUpdating = false;
}

// Handles three things in turn: a click on the reference thumbnail, clicks within the strip, and
// hovering over the strip. A return value of true keeps the event from the widget it was meant
// for.
bool DesignerPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Tested first, and always left with a return, so the rules for the strip below do not apply
    // to this label.
    if (watched == attachThumbLabel) {
        if (type == QEvent::MouseButtonRelease) {
            ClearAttachment();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonRelease) {
        // The buttons are tested before the row, and both kinds return at once, so a click on one
        // does not select the card as well.
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            if (button->objectName() == "extractBtn") {
                emit extractBackgroundRequested(button->property("extractRow").toInt());
                return true;
            }
            if (button->objectName() == "elementsBtn") {
                emit extractElementsRequested(button->property("elementsRow").toInt());
                return true;
            }
        }
        const QVariant row = watched->property("variationRow");
        // Only the picture, the caption and the text boxes of real cards carry a row; a click on
        // the free area of a slot selects nothing.
        if (row.isValid()) emit variationSelected(row.toInt());
        return QWidget::eventFilter(watched, event);
    }
    if ((type == QEvent::Enter || type == QEvent::Leave || type == QEvent::MouseMove) && !hoverUpdating &&
        watched->isWidgetType() && stripContent) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* slot = nullptr;
        // The watched widget is either a slot itself or a part directly inside one. Going up at
        // most two levels finds the slot in both cases; for anything else it stays null and the
        // event passes on.
        if (widget->parentWidget() == stripContent)
            slot = widget;
        else if (widget->parentWidget() && widget->parentWidget()->parentWidget() == stripContent)
            slot = widget->parentWidget();
        if (slot) {
            UpdateHoverButtons(slot);
            // Enter and leave end here once the buttons are updated, while a mouse move still
            // reaches the widget.
            if (type != QEvent::MouseMove) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::designer
