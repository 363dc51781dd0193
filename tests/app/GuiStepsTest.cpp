/*
 * Checks how long a GUI step deadline is shared. Processing events is what starts a new turn, so
 * the test does it first to avoid inheriting an earlier deadline.
 */
#include "app/GuiSteps.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qv::designer {
namespace {

TEST(GuiStepsTest, StepsOfOneTurnShareTheirEndAndTheNextTurnHasItsOwn) {
    QCoreApplication::processEvents();
    const QDeadlineTimer first = GuiStepDeadline();
    EXPECT_FALSE(first.isForever());
    EXPECT_LE(first.remainingTime(), kGuiStepMs);
    EXPECT_EQ(GuiStepDeadline().deadlineNSecs(), first.deadlineNSecs());
    QCoreApplication::processEvents();
    EXPECT_GT(GuiStepDeadline().deadlineNSecs(), first.deadlineNSecs());
}

} // namespace
} // namespace qv::designer
