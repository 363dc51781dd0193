/*
 * Compares the three generated VS Code documents with golden files, and checks that the workspace
 * document embeds the settings object unchanged.
 */
#include <gtest/gtest.h>

#include "export/ExportGenerators.h"
#include "tests/support/TestFiles.h"

namespace qv::exporting {
namespace {

std::string Golden(const char* name) {
    return qv::test::Golden(QV_EXPORT_TEST_DATA, name);
}

TEST(VsCodeFiles, WriteTheThreeDocuments) {
    EXPECT_EQ(VsCodeExtensionsJson(), Golden("vscode-extensions.json"));
    EXPECT_EQ(VsCodeSettingsJson(), Golden("vscode-settings.json"));
    EXPECT_EQ(VsCodeWorkspaceJson(), Golden("vscode-workspace.json"));
}

TEST(VsCodeFiles, WorkspaceCarriesTheSameSettings) {
    auto workspace = Json::Parse(VsCodeWorkspaceJson());
    ASSERT_TRUE(workspace.ok);
    // Both sides are dumped the same way, so the workspace text's own layout cannot cause a
    // mismatch.
    EXPECT_EQ(workspace.value.Find("settings")->Dump(true), VsCodeSettingsObject().Dump(true));
}

} // namespace
} // namespace qv::exporting
