/*
 * Checks the JSON text that AssetManifest writes, once against a golden text and once by parsing
 * it back. Both tests start from SampleRequest and change just the fields they are about.
 */
#include <gtest/gtest.h>

#include "core/Json.h"
#include "export/ExportGenerators.h"
#include "tests/export/ExportTestRequest.h"
#include "tests/support/TestFiles.h"

namespace qv::exporting {
namespace {

using qv::test::Node;

TEST(AssetManifest, DescribesEveryFormatAndTheTopLevelKinds) {
    ExportRequest request = qv::test::SampleRequest();
    request.project.description.formats = 31;
    request.uiRoot.w = 800.9f;
    request.uiRoot.children[1].children = {Node(QvuNode::Knob, "Nested")};
    EXPECT_EQ(AssetManifest(request, 7), qv::test::Golden(QV_EXPORT_TEST_DATA, "asset-manifest.json"));
}

TEST(AssetManifest, RootWidthIsTruncatedTowardZero) {
    struct Case {
        float width;
        double size;
    };
    // The fraction is dropped, not floored: -3.5 gives -3, where floor would give -4. 3e20 is
    // beyond any 64-bit integer, so a conversion through one would lose it.
    constexpr Case kCases[] = {{1280.9f, 1280}, {0, 0}, {-3.5f, -3}, {3e20f, 3e20f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        ExportRequest request = qv::test::SampleRequest();
        request.uiRoot.w = c.width;
        auto parsed = Json::Parse(AssetManifest(request, 6));
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.value.Find("rootSize")->numberValue, c.size);
    }
}

} // namespace
} // namespace qv::exporting
