/*
 * Checks the category lists and the JSON text built from a PluginDescription. Category paths are
 * compared whole, the default document is compared with a stored file, and the other documents are
 * searched for exact member text, so line breaks and indentation count too.
 */
#include <gtest/gtest.h>

#include <string>

#include "project/PluginMetadata.h"
#include "tests/support/TestFiles.h"

using qv::plugin::PluginDescription;

namespace {

std::string Golden(const char* name) { return qv::test::Golden(QV_PROJECT_TEST_DATA, name); }

} // namespace

TEST(PluginMetadataTest, CategoryPaths) {
    struct Case {
        const char* list;
        const char* separator;
        const char* paths;
    };
    // Instrument, Fx or Analyzer becomes the main category in any letter case, and other parts
    // hang under it: "EQ, Fx" gives "Fx, Fx|EQ". Instrument wins over Fx, Fx wins over Analyzer,
    // and a list with none of them falls under Fx.
    constexpr Case kCases[] = {
        {"Fx", ", ", "Fx"},
        {"Fx", ";", "Fx"},
        {"", ", ", "Fx"},
        {" , ,\t,", ", ", "Fx"},
        {"Fx, EQ", ", ", "Fx, Fx|EQ"},
        {"Fx, EQ", ";", "Fx;Fx|EQ"},
        {"EQ, Fx", ", ", "Fx, Fx|EQ"},
        {"instrument, FX, Synth", ", ", "Instrument, Instrument|Synth"},
        {"Analyzer, Fx", ", ", "Fx"},
        {"analyzer,Tools", ", ", "Analyzer, Analyzer|Tools"},
        {" Delay ,Tools", ", ", "Fx, Fx|Delay, Fx|Tools"},
        {"eq", ", ", "Fx, Fx|eq"},
        {"Fx|EQ", ", ", "Fx, Fx|Fx|EQ"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "'" << c.list << "' with '" << c.separator << "'");
        PluginDescription d;
        d.vst3Category = c.list;
        EXPECT_EQ(qv::plugin::Vst3CategoryPaths(d, c.separator), c.paths);
    }
}

TEST(PluginMetadataTest, DefaultDocumentMatchesGolden) {
    EXPECT_EQ(qv::plugin::PluginMetadataJson(PluginDescription()), Golden("default-metadata.json"));
}

TEST(PluginMetadataTest, CategoriesAndNumbers) {
    PluginDescription d;
    d.vst3Category = "Fx, EQ";
    d.aaxCategory = " Effect , Dynamics,,";
    // The largest 32-bit value is written as a signed number, hence the -1 below.
    d.aaxProductId = 4294967295u;
    d.numInputs = 0;
    const std::string doc = qv::plugin::PluginMetadataJson(d);
    EXPECT_NE(doc.find("\n    \"aaxProductId\": -1,\n"), std::string::npos);
    EXPECT_NE(doc.find("\n    \"vst3Category\": \"Fx, Fx|EQ\",\n    \"aaxCategory\": \"Effect, Dynamics\",\n"),
              std::string::npos);
    EXPECT_NE(doc.find("\n    \"numInputs\": 0,\n"), std::string::npos);

    // A list of separators alone gives an empty text here, while the VST3 list falls back to Fx.
    d.aaxCategory = " , ";
    EXPECT_NE(qv::plugin::PluginMetadataJson(d).find("\"aaxCategory\": \"\","), std::string::npos);
}
