/*
 * Drives a DesignerPage the way a user or the rest of the program would and checks what it then
 * shows, stores or signals. Input goes in through child widgets found by object name, through
 * calls such as OnRatioSelected and SetAttachment, or through accessibility actions; results come
 * back from the page's getters, widget texts and signal spies. Much of it turns on one number, the
 * ratio preset id: 0 to 19 are the free sizes, 20 is Custom, and 100 to 110 belong to the nano
 * models. The chosen model decides which of the two tables an id must come from. Two further tests
 * cover the RatioBox widget by itself.
 */
#include "app/pages/DesignerPage.h"

#include <algorithm>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/pages/PreviewCanvas.h"
#include "app/pages/RatioBox.h"
#include "tests/app/AccessibilityTree.h"
#include "tests/app/GuiTestImages.h"

namespace qv::designer {
namespace {

// GoogleTest builds a new fixture for each TEST_F, so the page starts from its defaults each time
// and no test sees another's model, size or attachment. Child() returns null when no child has
// both that name and that type; the tests use the result unchecked, so renaming a widget in the
// page crashes them instead of failing an expectation.
class DesignerPageTest : public ::testing::Test {
protected:
    DesignerPage page{nullptr};

    template <typename T> T* Child(const char* name) { return page.findChild<T*>(name); }
    QLineEdit* WidthField() { return Child<QLineEdit>("widthField"); }
    QLineEdit* HeightField() { return Child<QLineEdit>("heightField"); }
    QComboBox* Models() { return Child<QComboBox>("modelPicker"); }
    QLabel* Warning() { return Child<QLabel>("sizeWarning"); }
    // Sets the picker's index as code would, and the index change is what makes the page switch
    // models. An id missing from the item data gives -1, which clears the selection, so ids here
    // must match the data exactly.
    void ChooseModel(const QString& id) { Models()->setCurrentIndex(Models()->findData(id)); }
    // findChildren also returns hidden boxes, so the count is right after a family switch only if
    // the boxes of the former table are no longer children of the page.
    std::vector<QString> GridLabels() {
        std::vector<QString> labels;
        for (RatioBox* box : page.findChildren<RatioBox*>()) labels.push_back(box->text());
        return labels;
    }
};

TEST_F(DesignerPageTest, NewPageShowsPresetOneWithTheFirstModelAndQuality) {
    EXPECT_EQ(page.SelectedRatioPreset(), 1);
    EXPECT_EQ(page.SelectedRatioW(), 1072);
    EXPECT_EQ(page.SelectedRatioH(), 624);
    EXPECT_EQ(WidthField()->text(), "1072");
    EXPECT_EQ(HeightField()->text(), "624");
    EXPECT_EQ(page.ModelId(), "openai/gpt-image-2");
    EXPECT_EQ(page.QualityId(), "medium");
    EXPECT_FALSE(page.IsNanoModel());
    EXPECT_EQ(GridLabels().size(), 20u);
    EXPECT_EQ(Models()->count(), 14);
    EXPECT_EQ(Models()->itemText(13), "nano-banana-3 (edit)");
    EXPECT_TRUE(page.Canvas()->IsShowingConcept());
    EXPECT_EQ(page.Canvas()->ConceptLabel(), "1072 × 624");
}

TEST_F(DesignerPageTest, OpenModelListIsAtLeast280Wide) {
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Models()->showPopup();
    QTRY_VERIFY(Models()->view()->isVisible());
    EXPECT_GE(Models()->view()->width(), 280);
    Models()->hidePopup();
}

// The widgets that lay out text as they are made (line edits, text edits)
// wait for the hook; the rest of the page is made before it.
TEST(DesignerPageStartTest, TheFontHookRunsOnceBeforeTheFirstWidgetThatLaysOutText) {
    // The hook runs while the page is still under construction, so the lambda looks at the holder
    // and must not touch the page variable.
    QWidget holder;
    int calls = 0;
    // Starts at -1 so that a hook that never ran cannot pass the later check for 0.
    qsizetype textWidgets = -1;
    qsizetype madeBefore = 0;
    qsizetype polishedBefore = 0;
    DesignerPage page(&holder, [&] {
        ++calls;
        textWidgets = holder.findChildren<QLineEdit*>().size() + holder.findChildren<QTextEdit*>().size();
        QList<QWidget*> made;
        for (QWidget* w : holder.findChildren<QWidget*>())
            if (qobject_cast<RatioBox*>(w) || qobject_cast<QComboBox*>(w) || w->objectName() == "generateButton")
                made.append(w);
        madeBefore = made.size();
        // Qt sets this attribute once the style has polished a widget. Requiring it on all the
        // widgets counted shows that they were styled, not merely constructed, before the hook
        // ran.
        polishedBefore = std::count_if(made.begin(), made.end(),
                                       [](QWidget* w) { return w->testAttribute(Qt::WA_WState_Polished); });
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(textWidgets, 0);
    // Twenty ratio boxes, the two pickers (model and quality) and the Generate button.
    EXPECT_EQ(madeBefore, 20 + 2 + 1);
    EXPECT_EQ(polishedBefore, madeBefore);
    // The width, height and prompt fields, which the hook had to find missing, exist once the
    // constructor is done.
    EXPECT_EQ(page.findChildren<QLineEdit*>().size(), 3);
}

// Qt's focus chain is a ring that also holds widgets Tab would skip, so the walk keeps just the
// expected ones and compares their order. It stops on returning to the Custom button or once
// enough are found; a control missing from the ring leaves the chain short and fails the
// comparison.
TEST_F(DesignerPageTest, TabGoesThroughTheControlsInTheOrderThePageShowsThem) {
    std::vector<QWidget*> expected = {Child<QPushButton>("customButton"), WidthField(), HeightField(),
                                      Child<QTextEdit>("chatLine"), Child<QPushButton>("attachButton"),
                                      Child<QLineEdit>("promptField"), Models(), Child<QComboBox>("qualityPicker"),
                                      Child<QPushButton>("generateButton")};
    for (RatioBox* box : page.findChildren<RatioBox*>()) expected.push_back(box);
    std::vector<QWidget*> chain;
    QWidget* at = expected.front();
    do {
        if (std::find(expected.begin(), expected.end(), at) != expected.end()) chain.push_back(at);
        at = at->nextInFocusChain();
    } while (at != expected.front() && chain.size() < expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(DesignerPageTest, EveryPresetSelectsItsOwnSize) {
    for (int id = 0; id < 20; ++id) {
        SCOPED_TRACE(id);
        page.OnRatioSelected(id);
        EXPECT_EQ(page.SelectedRatioPreset(), id);
        EXPECT_EQ(page.SelectedRatioW(), kRatios[id].width);
        EXPECT_EQ(page.SelectedRatioH(), kRatios[id].height);
        // Ties the table's label to its numbers: preset 1 has to begin with "1072 × 624 (", the
        // same figures the two fields show.
        EXPECT_TRUE(kRatios[id].label.startsWith(WidthField()->text() + " × " + HeightField()->text() + " ("));
    }
    // Ids from 100 up stay as given only under a nano model; under a free-size model they would be
    // translated to the other table, as the next test shows.
    ChooseModel("google/nano-banana-3");
    for (int id = 100; id <= 110; ++id) {
        SCOPED_TRACE(id);
        page.OnRatioSelected(id);
        EXPECT_EQ(page.SelectedRatioPreset(), id);
        EXPECT_EQ(page.SelectedRatioW(), kNanoRatios[id - 100].width);
        EXPECT_EQ(page.SelectedRatioH(), kNanoRatios[id - 100].height);
    }
    EXPECT_EQ(kRatios[20].label, "Custom");
    EXPECT_EQ(kNanoRatios[10].label, "512 × 2048 (1:4)");
}

TEST_F(DesignerPageTest, PresetIdsOfTheOtherFamilyMapToTheNearestRatio) {
    struct Case {
        int id;
        int expected;
    };
    // With a free-size model an id of the nano table is translated by shape and not by subtracting
    // 100: 105 becomes 0, and 110, the 1:4 size, becomes 2.
    constexpr Case kFree[] = {{104, 4}, {105, 0}, {110, 2}, {100, 7}};
    for (const Case& c : kFree) {
        SCOPED_TRACE(c.id);
        page.OnRatioSelected(c.id);
        EXPECT_EQ(page.SelectedRatioPreset(), c.expected);
    }
    ChooseModel("google/nano-banana-3");
    page.OnRatioSelected(1);
    EXPECT_EQ(page.SelectedRatioPreset(), 101);
    // The valid ids have a gap: 50 lies between Custom (20) and the first nano id (100), and 111
    // is one past the last.
    EXPECT_FALSE(DesignerPage::IsValidRatioPreset(50));
    EXPECT_FALSE(DesignerPage::IsValidRatioPreset(111));
    EXPECT_TRUE(DesignerPage::IsValidRatioPreset(20));
    EXPECT_TRUE(DesignerPage::IsNanoRatioPreset(100));
}

TEST_F(DesignerPageTest, ModelFamilySwitchMovesBetweenTheTablesAndBack) {
    struct Case {
        int freeId;
        int nanoId;
    };
    // The pair 8 and 100 shows that the way back is remembered, not computed: mapped afresh, 100
    // would give 7, as the test above expects, yet returning to a free-size model must restore 8.
    constexpr Case kCases[] = {{1, 101}, {0, 105}, {8, 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.freeId);
        page.OnRatioSelected(c.freeId);
        ChooseModel("google/nano-banana-3/edit");
        EXPECT_EQ(page.SelectedRatioPreset(), c.nanoId);
        EXPECT_EQ(GridLabels().size(), 11u);
        EXPECT_FALSE(WidthField()->isEnabled());
        EXPECT_FALSE(Child<QComboBox>("qualityPicker")->isEnabled());
        ChooseModel("blackforestlabs/flux-3.1/text-to-image");
        EXPECT_EQ(page.SelectedRatioPreset(), c.freeId);
        EXPECT_TRUE(WidthField()->isEnabled());
    }
    // Custom 2000 x (empty) counts as 2000 x 2 and comes back with its texts.
    QTest::keyClicks(WidthField(), "0");
    HeightField()->clear();
    WidthField()->setText("2000");
    ASSERT_EQ(page.SelectedRatioPreset(), 20);
    ChooseModel("google/nano-banana-3");
    // With the empty height taken as 2 the ratio is 2000 / 2 = 1000, far wider than any usual
    // picture, and the nearest nano preset is 100.
    EXPECT_EQ(page.SelectedRatioPreset(), 100);
    ChooseModel("openai/gpt-image-2");
    EXPECT_EQ(page.SelectedRatioPreset(), 20);
    EXPECT_EQ(WidthField()->text(), "2000");
    EXPECT_EQ(HeightField()->text(), "");
}

// Each key goes to whichever widget has the focus when it is typed, as a
// keyboard's would.
void TypeIntoFocus(const QString& text) {
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        // A fatal assertion in a helper returns from the helper alone. The calling test goes on,
        // and its own text checks then fail as well.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, c.toLatin1());
    }
}

TEST_F(DesignerPageTest, TypingASizeKeepsEveryKeyAndTheFocusInTheTypedField) {
    page.show();
    // Without an active window QApplication::focusWidget() is null and TypeIntoFocus has nowhere
    // to send its keys.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    struct Case {
        const char* name;
        QLineEdit* typed;
        QLineEdit* other;
        const char* otherText;
        float w, h;
    };
    const Case kCases[] = {{"height", HeightField(), WidthField(), "1072", 1072, 700},
                           {"width", WidthField(), HeightField(), "624", 700, 624}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts each case from 1072 × 624. Otherwise the width case would begin with the 700 that
        // the height case left in the other field.
        page.OnRatioSelected(1);
        c.typed->setFocus();
        // With the old text selected the first key replaces it; without this the keys would be
        // added to "624". Typing that first "7" already turns the preset into Custom, and the
        // remaining keys arrive only if that change neither rewrites the field nor moves the
        // focus.
        c.typed->selectAll();
        TypeIntoFocus("700");
        EXPECT_EQ(page.SelectedRatioPreset(), 20);
        EXPECT_TRUE(Child<QPushButton>("customButton")->isChecked());
        EXPECT_EQ(c.typed->text(), "700");
        EXPECT_EQ(c.other->text(), c.otherText);
        EXPECT_EQ(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(page.SelectedRatioW(), c.w);
        EXPECT_EQ(page.SelectedRatioH(), c.h);
    }

    // A Custom size chosen for the user (a selected variation's) leaves the
    // prompt being typed alone.
    page.OnRatioSelected(1);
    auto* prompt = Child<QLineEdit>("promptField");
    prompt->setFocus();
    TypeIntoFocus("dark");
    // If choosing Custom from code took the focus, " knobs" would land in the width field; the two
    // checks below cover both ends of that.
    page.OnRatioSelected(20);
    TypeIntoFocus(" knobs");
    EXPECT_EQ(prompt->text(), "dark knobs");
    EXPECT_EQ(WidthField()->text(), "1072");

    // A click on Custom itself leads to the width field.
    page.OnRatioSelected(1);
    prompt->setFocus();
    QTest::mouseClick(Child<QPushButton>("customButton"), Qt::LeftButton);
    EXPECT_EQ(page.SelectedRatioPreset(), 20);
    EXPECT_EQ(QApplication::focusWidget(), WidthField());
    EXPECT_EQ(WidthField()->selectedText(), "1072");
}

// The side limit is tested before the total: 15 × 2000 breaks both, and the side message wins. 800
// × 800 is 640,000 pixels and falls short of 655,360, while 816 × 816 is 665,856 and passes. An
// empty, zero or non-numeric side counts as not yet entered and gives no warning, although it is
// below 16.
TEST_F(DesignerPageTest, CustomSizeWarnsBelowTheModelsLimits) {
    const QString kSide = "Too small for the AI model: each side must be at least 16 px.";
    const QString kTotal = "Too small for the AI model: minimum total size is 655,360 pixels (e.g. 816 × 816). "
                           "Smaller sizes are scaled up automatically.";
    struct Case {
        const char* w;
        const char* h;
        QString warning;
    };
    const Case kCases[] = {{"15", "2000", kSide}, {"100", "100", kTotal}, {"800", "800", kTotal},
                           {"816", "816", ""},    {"", "500", ""},        {"0", "20", ""},
                           {"abc", "900", ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.w) + " x " + c.h);
        WidthField()->setText(c.w);
        HeightField()->setText(c.h);
        EXPECT_EQ(Warning()->text(), c.warning);
        // The page is not shown in this test, so isVisible() would be false throughout;
        // isVisibleTo() tells whether the label would appear along with the page.
        EXPECT_EQ(Warning()->isVisibleTo(&page), !c.warning.isEmpty());
    }
    WidthField()->setText("abc");
    EXPECT_EQ(page.SelectedRatioW(), 0);
}

TEST_F(DesignerPageTest, AttachmentsAreLimitedTo1280PixelsAndSwitchToTheEditModel) {
    struct Case {
        int width;
        int height;
        QSize stored;
        bool ownBytes;
    };
    // The longer side is brought down to 1280 with the shape kept. 3000 × 1000 would be 426.67
    // high, so -1 leaves that height unchecked; 1000 × 3000 is stored as 426 × 1278, exactly 1:3.
    // A picture that already fits keeps its own bytes and is not encoded again.
    const Case kCases[] = {{3000, 1000, {1280, -1}, false}, {1000, 3000, {426, 1278}, false},
                           {1280, 720, {1280, 720}, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        const std::vector<uint8_t> bytes = test::EncodedPicture(c.width, c.height, Qt::gray, "JPG");
        page.SetAttachment(bytes, "panel.jpg");
        const QSize stored = test::DecodedSize(page.Attachment());
        EXPECT_EQ(stored.width(), c.stored.width());
        if (c.stored.height() > 0) {
            EXPECT_EQ(stored.height(), c.stored.height());
        }
        EXPECT_EQ(page.Attachment() == bytes, c.ownBytes);
    }
    // Attaching moved the default model to its edit variant. The flux model chosen below stays
    // selected when a picture is attached.
    EXPECT_EQ(page.ModelId(), "openai/gpt-image-2/edit");
    EXPECT_EQ(Child<QLabel>("attachName")->text(), QString(QChar(0x2713)) + " panel.jpg");
    EXPECT_TRUE(Child<QWidget>("attachBar")->isVisibleTo(&page));

    ChooseModel("blackforestlabs/flux-3.1/text-to-image");
    page.SetAttachment(test::EncodedPicture(10, 10, Qt::gray), "<b>x</b>");
    EXPECT_EQ(page.ModelId(), "blackforestlabs/flux-3.1/text-to-image");
    // Plain text format makes a file name with tags appear literally instead of being rendered as
    // markup.
    EXPECT_EQ(Child<QLabel>("attachName")->textFormat(), Qt::PlainText);
}

TEST_F(DesignerPageTest, UndecodableAttachmentIsRefusedWithAStatus) {
    QSignalSpy status(&page, &DesignerPage::statusMessage);
    page.SetAttachment(test::EncodedPicture(10, 10, Qt::gray), "ok.png");
    const std::vector<uint8_t> kept = page.Attachment();
    page.SetAttachment({'n', 'o', 'p', 'e'}, "bad.png");
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status.at(0).at(0).toString(), "Reference attached - describe the changes and Generate");
    EXPECT_EQ(status.at(1).at(0).toString(), "Could not use that image as a reference");
    // A refusal is reported, but the reference accepted earlier stays in place.
    EXPECT_EQ(page.Attachment(), kept);
}

TEST_F(DesignerPageTest, ClickingTheThumbnailDropsTheAttachment) {
    page.SetAttachment(test::EncodedPicture(10, 10, Qt::gray), "ok.png");
    QTest::mouseClick(Child<QLabel>("attachThumb"), Qt::LeftButton);
    EXPECT_TRUE(page.Attachment().empty());
    EXPECT_FALSE(Child<QWidget>("attachBar")->isVisibleTo(&page));
    // Dropping the reference does not switch the model back; the edit variant chosen on attaching
    // remains.
    EXPECT_EQ(page.ModelId(), "openai/gpt-image-2/edit");
}

TEST_F(DesignerPageTest, GenerateAttachAndChatControls) {
    QSignalSpy generate(&page, &DesignerPage::generateRequested);
    QSignalSpy attach(&page, &DesignerPage::attachReferenceRequested);
    QTest::mouseClick(Child<QPushButton>("generateButton"), Qt::LeftButton);
    QTest::keyClick(Child<QLineEdit>("promptField"), Qt::Key_Return);
    QTest::mouseClick(Child<QPushButton>("attachButton"), Qt::LeftButton);
    // One request from the button and one from Return in the prompt field.
    EXPECT_EQ(generate.count(), 2);
    EXPECT_EQ(attach.count(), 1);
    page.AppendChat("? Generation failed: <b>bad</b> & worse");
    page.AppendChat("second");
    // Had the chat read the text as HTML, the tags would be gone from the plain text. Each
    // AppendChat call also starts its own line.
    EXPECT_EQ(Child<QTextEdit>("chatLine")->toPlainText(), "? Generation failed: <b>bad</b> & worse\nsecond");
}

TEST_F(DesignerPageTest, EveryControlHasANameAndAPressThatDoesWhatAClickDoes) {
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    DesignerPage::VariationCard card;
    card.fileName = "Demo-3.png";
    card.prompt = "warm tape delay";
    // The signals must carry this row and not the card's place in the list, which is 0 here.
    card.row = 3;
    card.image = test::EncodedPicture(60, 40, Qt::darkCyan);
    page.RebuildVariationList({card}, false);
    // Attached before the name check so that the reference bar and its remove control are on the
    // page when the controls are searched.
    page.SetAttachment(test::EncodedPicture(20, 20, Qt::red), "Variation #3");
    EXPECT_EQ(test::UnnamedOperables(&page), QStringList());

    auto press = [&](const QString& name) {
        QAccessibleInterface* iface = test::FindAccessible(&page, name);
        ASSERT_NE(iface, nullptr) << name.toStdString();
        ASSERT_TRUE(test::ActionsOf(iface).contains(QAccessibleActionInterface::pressAction()))
            << name.toStdString();
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    QSignalSpy attach(&page, &DesignerPage::attachReferenceRequested);
    press("Attach a reference image");
    // Qt's accessible press on a push button plays an animated click, so the signal comes only
    // after the event loop has run. The card's press below is expected to act at once.
    QTRY_COMPARE(attach.count(), 1);
    QSignalSpy selected(&page, &DesignerPage::variationSelected);
    press("Demo-3.png");
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 3);
    QAccessibleInterface* cardFace = test::FindAccessible(&page, "Demo-3.png");
    EXPECT_EQ(cardFace->text(QAccessible::Description), "warm tape delay");
    // The extraction buttons show only under the mouse; the card offers them.
    QSignalSpy background(&page, &DesignerPage::extractBackgroundRequested);
    QSignalSpy elements(&page, &DesignerPage::extractElementsRequested);
    EXPECT_TRUE(test::ActionsOf(cardFace).contains("Extract Background"));
    cardFace->actionInterface()->doAction("Extract Background");
    cardFace->actionInterface()->doAction("Extract Ui Elements");
    ASSERT_EQ(background.count(), 1);
    EXPECT_EQ(background[0][0].toInt(), 3);
    ASSERT_EQ(elements.count(), 1);
    EXPECT_EQ(elements[0][0].toInt(), 3);
    // Still 1: the extraction actions must not select the card as a side effect.
    EXPECT_EQ(selected.count(), 1);
    press("Remove the reference image");
    EXPECT_TRUE(page.Attachment().empty());
    EXPECT_FALSE(Child<QWidget>("attachBar")->isVisible());

    QAccessibleInterface* preset = test::FindAccessible(&page, kRatios[5].label);
    ASSERT_NE(preset, nullptr);
    // A preset box is checkable, so it is operated by the toggle action instead of press.
    preset->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(page.SelectedRatioPreset(), 5);
    QAccessibleInterface* prompt = test::FindAccessible(&page, "Prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->role(), QAccessible::EditableText);
}

TEST(RatioBoxTest, BoxKeepsTheRatioWithin86By160) {
    struct Case {
        float width;
        float height;
        QSize box;
    };
    // The ratio is fitted first to the 86 width and then to the 160 height. 1376 × 480 gives 86 ×
    // 480 / 1376 = 30; 512 × 2048 would be 344 high, so the height stops at 160 and the width
    // becomes 40. Zero sides fall back to a square.
    constexpr Case kCases[] = {{816, 816, {86, 86}}, {1376, 480, {86, 30}}, {512, 2048, {40, 160}}, {0, 0, {86, 86}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        RatioBox box("x", c.width, c.height, nullptr);
        EXPECT_EQ(box.BoxSize(), c.box);
        // The hint is 86 + 12 wide whatever the box's own width, so narrow and wide presets take
        // equal cells in the grid.
        EXPECT_EQ(box.sizeHint().width(), 98);
        EXPECT_GE(box.sizeHint().height(), c.box.height() + 12);
    }
}

TEST(RatioBoxTest, PaintsAWhiteBoxWithTheCheckedLabelInGreen) {
    RatioBox box("1072 × 624 (1.72:1)", 1072, 624, nullptr);
    box.resize(box.sizeHint());
    box.setChecked(true);
    const QImage image = box.grab().toImage();
    const QSize size = box.BoxSize();
    const int left = (box.width() - size.width()) / 2;
    const int top = (box.height() - size.height()) / 2;
    EXPECT_EQ(image.pixelColor(left + 3, top + 3), QColor(Qt::white));
    bool green = false;
    // Where the glyphs fall depends on the font, so the whole box is searched for one pixel of the
    // exact green; blended glyph edges do not count.
    for (int y = top; y < top + size.height(); ++y)
        for (int x = left; x < left + size.width(); ++x)
            green = green || image.pixelColor(x, y) == QColor("#0e8e6d");
    EXPECT_TRUE(green);
}

} // namespace
} // namespace qv::designer
