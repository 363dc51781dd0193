/*
 * Checks the strip of variation cards through the designer page that holds it. Tests hand card
 * lists to the page, read the resulting slots back from the strip's layout and listen for signals
 * on the page, not the strip. A long list is filled partly at once and partly by the event loop,
 * so one test looks at a half-filled strip first and then waits for the rest. Tests that need real
 * visibility or geometry show the page before they look.
 */
#include "app/pages/VariationStrip.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "app/pages/DesignerPage.h"
#include "tests/app/GuiTestImages.h"
#include "tests/app/PrintQString.h"
#include "tests/app/ShownText.h"

namespace qv::designer {
namespace {

class VariationStripTest : public ::testing::Test {
protected:
    DesignerPage page{nullptr};
    // Needs page to be built first, so the two members must stay in this order. The page owns the
    // strip; this is only a pointer to it.
    VariationStrip* strip = page.findChild<VariationStrip*>();

    // Sends only the pending deletions, not other posted work, so slots the strip leaves for the
    // event loop are still missing when this returns.
    void Rebuild(const std::vector<DesignerPage::VariationCard>& cards) {
        page.RebuildVariationList(cards, false);
        // Old cells go at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads the layout, not the child widgets, so cells already taken out but not yet deleted do
    // not count.
    std::vector<QWidget*> Slots() {
        std::vector<QWidget*> cells;
        for (int i = 0; i < strip->ContentLayout()->count(); ++i)
            cells.push_back(strip->ContentLayout()->itemAt(i)->widget());
        return cells;
    }
    // File names count from one: row 2 becomes Untitled-3.png. The bold tags in the prompt must
    // come back as written in the tool tip.
    static DesignerPage::VariationCard Card(int row, std::vector<uint8_t> image) {
        DesignerPage::VariationCard card;
        card.fileName = QString("Untitled-%1.png").arg(row + 1);
        card.prompt = "a <b>warm</b> compressor";
        card.row = row;
        card.image = std::move(image);
        return card;
    }
    QPushButton* Button(QWidget* slot, const char* name) { return slot->findChild<QPushButton*>(name); }

    // Newest first, as the window lists them; every fifth picture does not
    // decode.
    static std::vector<DesignerPage::VariationCard> Cards(int count) {
        std::vector<DesignerPage::VariationCard> cards;
        for (int row = count - 1; row >= 0; --row) cards.push_back(NumberedCard(row));
        return cards;
    }
    static DesignerPage::VariationCard NumberedCard(int row) {
        // Rows 0, 5, 10 and so on get three bytes that are no picture; the others get one that
        // shrinks to 120x40.
        auto card = Card(row, row % 5 == 0 ? std::vector<uint8_t>{'b', 'a', 'd'}
                                           : test::EncodedPicture(300, 100, Qt::darkCyan));
        card.prompt = QString("prompt <i>%1</i>").arg(row);
        return card;
    }
    // What a user meets in a slot: the row a click selects, its name and
    // tool tip, its size and its buttons.
    static QString Described(QWidget* slot) {
        // A slot with a picture keeps the row on its first label; a slot whose picture does not
        // decode is itself the clickable label. The property test tells them apart.
        QWidget* clickable = slot->property("variationRow").isValid() ? slot : slot->findChildren<QLabel*>().value(0);
        if (!clickable) return "no picture";
        QStringList buttons;
        for (QPushButton* button : slot->findChildren<QPushButton*>()) buttons << button->text();
        return QString("%1 %2 [%3] %4x%5 %6")
            .arg(clickable->property("variationRow").toInt())
            .arg(clickable->accessibleName(), test::ShownText(slot->toolTip()))
            .arg(slot->width())
            .arg(slot->height())
            .arg(buttons.join(", "));
    }
    static QString Expected(const DesignerPage::VariationCard& card) {
        // The undecodable image has exactly three bytes, so its length is enough to tell. Heights
        // are 68 plus that of the thumbnail: 68 + 40 = 108 with a picture, 68 without.
        const bool decodes = card.image.size() > 3;
        return QString("%1 %2 [%3] 120x%4 %5")
            .arg(card.row)
            .arg(card.fileName, card.prompt)
            .arg(decodes ? 108 : 68)
            .arg(decodes ? "Extract Background, Extract Ui Elements" : "");
    }
    QString Shown() {
        QStringList shown;
        for (QWidget* slot : Slots()) shown << Described(slot);
        return shown.join('\n');
    }
    static QString Expected(const std::vector<DesignerPage::VariationCard>& cards) {
        QStringList expected;
        for (const auto& card : cards) expected << Expected(card);
        return expected.join('\n');
    }
};

TEST_F(VariationStripTest, NoCardsGivesFiveInertBoxes) {
    ASSERT_NE(strip, nullptr);
    Rebuild({});
    const auto cells = Slots();
    ASSERT_EQ(cells.size(), 5u);
    for (QWidget* slot : cells) {
        EXPECT_EQ(slot->size(), QSize(120, 68));
        EXPECT_FALSE(slot->property("variationRow").isValid());
    }
    // Five boxes of 120 and four gaps of 10 make 640. The strip adds 60 and 16 to the content
    // height: 60 + 68 + 16 = 144.
    EXPECT_EQ(strip->Content()->size(), QSize(640, 68));
    EXPECT_EQ(strip->height(), 144);
}

TEST_F(VariationStripTest, ImageCardHasAThumbnailAndHiddenExtractionButtons) {
    Rebuild({Card(0, test::EncodedPicture(300, 200, Qt::darkCyan))});
    const auto cells = Slots();
    ASSERT_EQ(cells.size(), 1u);
    // Scaled to a width of 120, the 300x200 picture is 80 high, and 80 + 68 = 148.
    EXPECT_EQ(cells[0]->size(), QSize(120, 148));
    EXPECT_EQ(strip->height(), 224);
    auto* thumb = cells[0]->findChildren<QLabel*>().at(0);
    EXPECT_EQ(thumb->size(), QSize(120, 80));
    EXPECT_EQ(thumb->property("variationRow").toInt(), 0);
    QPushButton* background = Button(cells[0], "extractBtn");
    QPushButton* elements = Button(cells[0], "elementsBtn");
    ASSERT_NE(background, nullptr);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(background->text(), "Extract Background");
    EXPECT_EQ(elements->text(), "Extract Ui Elements");
    // The page is not shown here, so isVisible() would be false in any case; isVisibleTo() asks
    // whether the button would appear along with its slot.
    EXPECT_FALSE(background->isVisibleTo(cells[0]));
    EXPECT_EQ(background->geometry().bottom(), 55);
    // QRect::bottom() is the last row inside the rectangle, so ending at y - 5 leaves four free
    // rows between the buttons.
    EXPECT_EQ(elements->geometry().bottom(), background->y() - 5);
    EXPECT_EQ(test::ShownText(cells[0]->toolTip()), QString("a <b>warm</b> compressor"));
}

TEST_F(VariationStripTest, ClicksReportTheCardsRowOncePerClick) {
    // Rows 3 and 2 differ from the slot positions 0 and 1, so a signal carrying the position
    // instead of the row fails.
    Rebuild({Card(3, test::EncodedPicture(300, 200, Qt::darkCyan)), Card(2, {'b', 'a', 'd'})});
    QSignalSpy selected(&page, &DesignerPage::variationSelected);
    QSignalSpy background(&page, &DesignerPage::extractBackgroundRequested);
    QSignalSpy elements(&page, &DesignerPage::extractElementsRequested);
    const auto cells = Slots();
    QTest::mouseClick(cells[0]->findChildren<QLabel*>().at(0), Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);

    QPushButton* extract = Button(cells[0], "extractBtn");
    extract->show();
    QTest::mouseClick(extract, Qt::LeftButton);
    ASSERT_EQ(background.count(), 1);
    EXPECT_EQ(background.at(0).at(0).toInt(), 3);
    Button(cells[0], "elementsBtn")->show();
    QTest::mouseClick(Button(cells[0], "elementsBtn"), Qt::LeftButton);
    ASSERT_EQ(elements.count(), 1);
    EXPECT_EQ(elements.at(0).at(0).toInt(), 3);
    // The two button clicks must not select the card as well.
    EXPECT_EQ(selected.count(), 1);

    // A picture that does not decode becomes a captioned box that still selects.
    EXPECT_EQ(cells[1]->size(), QSize(120, 68));
    EXPECT_EQ(static_cast<QLabel*>(cells[1])->text(), "Untitled-3.png");
    EXPECT_EQ(Button(cells[1], "extractBtn"), nullptr);
    QTest::mouseClick(cells[1], Qt::LeftButton);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 2);
}

TEST_F(VariationStripTest, HoverShowsTheButtonsOfTheSlotUnderTheMouseOnly) {
    Rebuild({Card(1, test::EncodedPicture(300, 200, Qt::darkCyan)), Card(0, test::EncodedPicture(300, 200, Qt::darkCyan))});
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto cells = Slots();
    // A plain QEvent carries no position, so the cursor is moved too, and a handler that asks for
    // its position gets one that fits the event.
    const auto hoverOver = [&](QWidget* target, QWidget* slot, QEvent::Type type) {
        QCursor::setPos(slot->mapToGlobal(slot->rect().center()));
        QEvent event(type);
        QCoreApplication::sendEvent(target, &event);
    };
    hoverOver(cells[0], cells[0], QEvent::Enter);
    EXPECT_TRUE(Button(cells[0], "extractBtn")->isVisible());
    EXPECT_TRUE(Button(cells[0], "elementsBtn")->isVisible());
    EXPECT_FALSE(Button(cells[1], "extractBtn")->isVisible());
    // Entering the inner label has to count as entering its slot, and it must hide the first
    // slot's buttons although the test sends that slot no Leave.
    hoverOver(cells[1]->findChild<QLabel*>(), cells[1], QEvent::Enter);
    EXPECT_FALSE(Button(cells[0], "extractBtn")->isVisible());
    EXPECT_TRUE(Button(cells[1], "extractBtn")->isVisible());
    QCursor::setPos(page.mapToGlobal(QPoint(5, 5)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cells[1], &leave);
    EXPECT_FALSE(Button(cells[1], "extractBtn")->isVisible());
    EXPECT_FALSE(Button(cells[1], "elementsBtn")->isVisible());
}

TEST_F(VariationStripTest, WheelScrollsSidewaysAndHidesTheButtons) {
    std::vector<DesignerPage::VariationCard> cards;
    for (int row = 0; row < 10; ++row) cards.push_back(Card(row, test::EncodedPicture(300, 100, Qt::darkCyan)));
    Rebuild(cards);
    // Six slots of 120 and five gaps of 10 make 770.
    EXPECT_EQ(strip->sizeHint().width(), 770);
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QScrollBar* bar = strip->ScrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 120);
    bar->setValue(100);
    QPushButton* button = Button(Slots()[2], "extractBtn");
    button->show();
    QWidget* viewport = strip->ScrollArea()->viewport();
    const QPointF at(10, 10);
    // One wheel notch is 120 units of angle and moves the bar by 60, here from 100 to 40; the
    // notch down brings it back.
    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &up);
    EXPECT_EQ(bar->value(), 40);
    EXPECT_FALSE(button->isVisible());
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &down);
    EXPECT_EQ(bar->value(), 100);
}

TEST_F(VariationStripTest, ACardAddedToAShownPageIsPainted) {
    page.resize(1200, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Rebuild({Card(0, test::EncodedPicture(300, 200, Qt::darkCyan))});
    QWidget* slot = Slots().at(0);
    // A widget added under a shown parent stays hidden until it is shown explicitly or the event
    // loop lets the layout do it. Rebuild runs no such work, so the strip has to show the slot
    // itself.
    EXPECT_TRUE(slot->isVisible());
    auto* thumb = slot->findChildren<QLabel*>().at(0);
    EXPECT_TRUE(thumb->isVisible());
    EXPECT_EQ(strip->Content()->size(), QSize(120, 148));
    // The page lays the taller strip out at the next turn of the event loop.
    QTRY_COMPARE(strip->ScrollArea()->viewport()->height(), 164);
    // Grabbed after the wait, because until then the viewport may be too low for the whole
    // thumbnail. The picture has a single colour, so one pixel is enough to tell.
    const QImage shot = page.grab().toImage();
    const QPoint centre = thumb->mapTo(&page, thumb->rect().center());
    EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::darkCyan)) << centre.x() << "," << centre.y();
}

TEST_F(VariationStripTest, ALongListShowsTheSlotsInSightAtOnceAndTheOthersInOrderSoonAfter) {
    const auto cards = Cards(40);
    Rebuild(cards);
    const size_t atOnce = Slots().size();
    EXPECT_GE(atOnce, 7u) << "the strip shows six slots and part of a seventh";
    EXPECT_LT(atOnce, cards.size()) << "the others wait for the event loop";
    QTRY_COMPARE(Slots().size(), cards.size());
    EXPECT_EQ(Shown(), Expected(cards));
    // Slots lie 130 apart, so the last, number 39, starts at 5070 and ends at 5190, the content
    // width checked next.
    for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(Slots()[i]->x(), int(i) * 130);
    EXPECT_EQ(strip->Content()->size(), QSize(40 * 120 + 39 * 10, 108));
    EXPECT_EQ(strip->height(), 60 + 108 + 16);
}

TEST_F(VariationStripTest, RebuildsBeforeTheLastEndedKeepEverySlotOfAnUnchangedCard) {
    auto cards = Cards(40);
    Rebuild(cards);
    QTRY_COMPARE(Slots().size(), cards.size());
    const std::vector<QWidget*> made = Slots();
    // Two Generate clicks in a row: the second rebuild comes while the first
    // still places the slots it kept.
    cards.insert(cards.begin(), NumberedCard(40));
    Rebuild(cards);
    cards.insert(cards.begin(), NumberedCard(41));
    Rebuild(cards);
    QTRY_COMPARE(Slots().size(), cards.size());
    const std::vector<QWidget*> now = Slots();
    // The two new cards, rows 41 and 40, come first; after them must come the very widgets made
    // before, as addresses are compared and not contents.
    EXPECT_EQ(std::vector<QWidget*>(now.begin() + 2, now.end()), made);
    for (QWidget* slot : now) EXPECT_TRUE(slot->isVisibleTo(strip));
    EXPECT_EQ(Shown(), Expected(cards));
    // Clears what still waits to be deleted, so that a surplus slot left under the content shows
    // as a count above 42.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(strip->Content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), qsizetype(cards.size()));
}

} // namespace
} // namespace qv::designer
