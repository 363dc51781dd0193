/*
 * Checks the generated CMake lists file and the functions for format tokens, argument quoting and
 * target names. Tables pin those functions down one value at a time. The tests of the whole text
 * start from SampleRequest and either compare with a golden text or search for single lines, with
 * line feeds around them so that a longer line cannot match.
 */
#include <gtest/gtest.h>

#include "export/ExportGenerators.h"
#include "tests/export/ExportTestRequest.h"
#include "tests/support/TestFiles.h"

namespace qv::exporting {
namespace {

using plugin::PluginFormat;

std::string GoldenText(const char* name) {
    return qv::test::Golden(QV_EXPORT_TEST_DATA, name) + "\n";
}

TEST(FormatTokens, ListsTheSelectedFormatsInTableOrder) {
    struct Case {
        uint32_t formats;
        const char* tokens;
    };
    // The mask is read bit by bit and the tokens keep one fixed order, so 1 | 8 gives "vst3 clap".
    // Bits 32 and 64 stand for no format and are dropped: 2 | 32 gives just "au".
    constexpr Case kCases[] = {
        {1 | 8, "vst3 clap"}, {31, "vst3 au aax clap standalone"}, {4, "aax"}, {0, ""}, {32 | 64, ""},
        {2 | 32, "au"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.formats);
        plugin::PluginDescription d;
        d.formats = c.formats;
        EXPECT_EQ(FormatTokens(d), c.tokens);
    }
}

TEST(CMakeSkeleton, WritesTheWholeListsFile) {
    EXPECT_EQ(CMakeSkeleton(qv::test::SampleRequest()), GoldenText("CMakeLists-MyDelay.txt"));
}

TEST(CMakeSkeleton, KeepsPlainValuesAsTheyStand) {
    ExportRequest request = qv::test::SampleRequest();
    plugin::PluginDescription& d = request.project.description;
    // An empty version becomes 1.0.0 in project() but leaves the helper's VERSION blank, and empty
    // CLAP features are written as a quoted empty argument.
    d.version.clear();
    d.clapFeatures.clear();
    d.formats = 0;
    d.isSynth = true;
    d.aaxManufacturerId = 0;
    // The largest 32-bit unsigned value; printed through a signed 32-bit type it would come out as
    // -1.
    d.aaxProductId = 4294967295u;
    const String text = CMakeSkeleton(request);
    for (const char* line : {"project(\"MyDelay\" VERSION 1.0.0 LANGUAGES CXX)\n", "qv_add_plugin(mydelay\n",
                             "\n  PLUGIN_NAME MyDelay\n", "\n  VERSION \n", "\n  FORMATS \n",
                             "\n  CLAP_FEATURES \"\"\n", "\n  IS_SYNTH ON\n", "\n  MIDI_INPUT OFF\n",
                             "\n  AAX_MANUFACTURER_ID 0\n", "\n  AAX_PRODUCT_ID 4294967295\n"}) {
        EXPECT_NE(text.find(line), String::npos) << line;
    }
    EXPECT_EQ(CMakeSkeleton(request), text);
}

TEST(CMakeSkeleton, QuotesEveryValueCMakeWouldNotReadAsOneArgument) {
    struct Case {
        const char* value;
        const char* argument;
    };
    // UTF-8 bytes and single brackets stay bare, but [[ and [=[ open a bracket argument in CMake
    // and so force quotes. Inside quotes a quote, backslash or dollar sign gets a backslash, and
    // tab, line feed and carriage return become \t, \n and \r. Other control bytes and the
    // semicolon are quoted but not escaped.
    constexpr Case kCases[] = {
        {"MyDelay", "MyDelay"},
        {"com.acme.my-delay_2", "com.acme.my-delay_2"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"a[b]", "a[b]"},
        {"", ""},
        {"My Synth", "\"My Synth\""},
        {"Tab\there", "\"Tab\\there\""},
        {"two\nlines", "\"two\\nlines\""},
        {"cr\rhere", "\"cr\\rhere\""},
        {"bell\x07", "\"bell\x07\""},
        {"del\x7F", "\"del\x7F\""},
        {"f(x)", "\"f(x)\""},
        {"#1", "\"#1\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\SDK", "\"C:\\\\SDK\""},
        {"${HOME}", "\"\\${HOME}\""},
        {"$ENV{PATH}", "\"\\$ENV{PATH}\""},
        {"a;b", "\"a;b\""},
        {"[[bracket]]", "\"[[bracket]]\""},
        {"[=[x]=]", "\"[=[x]=]\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CMakeArgument(c.value), c.argument);
    }
}

TEST(CMakeSkeleton, HandsHostileTextsToTheHelperAsOneArgumentEach) {
    ExportRequest request = qv::test::SampleRequest();
    plugin::PluginDescription& d = request.project.description;
    d.name = "My \"Synth\"";
    d.pluginDescription = "Warm; #1 ${HOME}\nsecond line";
    d.vst3Category = "Fx, Delay";
    d.clapFeatures = "a \"b\"";
    const String text = CMakeSkeleton(request);
    // The project name has its quotes replaced by underscores, whereas PLUGIN_NAME below keeps
    // them, escaped.
    EXPECT_NE(text.find("\nproject(\"My _Synth_\" VERSION 1.2.0 LANGUAGES CXX)\n"), String::npos);
    EXPECT_NE(text.find("\nqv_add_plugin(my__synth_\n"), String::npos);
    EXPECT_NE(text.find("\n  PLUGIN_NAME \"My \\\"Synth\\\"\"\n"), String::npos);
    EXPECT_NE(text.find("\n  DESCRIPTION \"Warm; #1 \\${HOME}\\nsecond line\"\n"), String::npos);
    // The category is rewritten as a list, and without the quotes its semicolon would split it
    // into two arguments.
    EXPECT_NE(text.find("\n  VST3_CATEGORY \"Fx;Fx|Delay\"\n"), String::npos);
    EXPECT_NE(text.find("\n  CLAP_FEATURES \"a \\\"b\\\"\"\n"), String::npos);
}

TEST(CMakeSkeleton, TargetNameIsAValidNameCMakeDoesNotReserve) {
    struct Case {
        const char* name;
        const char* target;
    };
    // Letters are lowercased and each other character outside digits and underscore becomes one
    // underscore, however many bytes it has: the three-byte euro sign gives a single "_". An empty
    // or reserved result then gets "_plugin" appended. Only whole names count as reserved, so
    // "allx" stays.
    constexpr Case kCases[] = {
        {"MyDelay", "mydelay"},
        {"My Synth 2", "my_synth_2"},
        {"Caf\xC3\xA9 Noir", "caf__noir"},
        {"a.b-c+d", "a_b_c_d"},
        {"", "_plugin"},
        {"All", "all_plugin"},
        {"clean", "clean_plugin"},
        {"HELP", "help_plugin"},
        {"install", "install_plugin"},
        {"test", "test_plugin"},
        {"Package", "package_plugin"},
        {"ALL_BUILD", "all_build_plugin"},
        {"ZERO_CHECK", "zero_check_plugin"},
        {"allx", "allx"},
        {"\xE2\x82\xAC", "_"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMakeTargetName(c.name), c.target);
    }
}

TEST(QvPluginCMakePlaceholder, StopsTheConfigurationWithItsRemedy) {
    EXPECT_EQ(QvPluginCMakePlaceholder(), GoldenText("QVPlugin-placeholder.cmake"));
}

} // namespace
} // namespace qv::exporting
