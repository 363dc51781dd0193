#include <functional>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/library/AssetsPage.h"
#include "app/pages/ExporterPage.h"
#include "app/pages/ProviderPage.h"
#include "app/pages/SetupPage.h"

namespace qv::designer {
namespace {

// A page shown on its own paints the light palette's white, not the
// platform's window grey, in its margins.
TEST(PageBackgroundTest, PagesPaintTheirWhiteBackground) {
    struct Case {
        const char* page;
        std::function<QWidget*()> make;
    };
    const Case kCases[] = {
        {"setup", [] { return new SetupPage(nullptr); }},
        {"assets", [] { return new AssetsPage(nullptr); }},
        {"provider", [] { return new ProviderPage(nullptr); }},
        {"exporter", [] { return new ExporterPage(nullptr); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.page);
        // Inside a parent, as in the window's page stack.
        QWidget holder;
        QWidget* page = c.make();
        page->setParent(&holder);
        holder.resize(1200, 900);
        page->resize(1200, 900);
        const QImage shot = holder.grab().toImage();
        EXPECT_EQ(shot.pixelColor(5, 5), QColor("#ffffff"));
        EXPECT_EQ(shot.pixelColor(5, 880), QColor("#ffffff"));
    }
}

} // namespace
} // namespace qv::designer
