// The plug-in helper module's own rules, run by the real CMake (mostly in
// script mode): the file names of its products must be the ones the build
// guide and the designer form from the plug-in name.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "project/PluginFileName.h"
#include "tests/support/TestFiles.h"

extern char** environ;

namespace {

using qv::test::ReadFile;
using qv::test::TempFolder;

// Runs cmake with the arguments; returns its exit status.
int RunCMake(std::vector<std::string> args, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string cmake = QV_CMAKE_COMMAND;
    std::vector<char*> argv = {cmake.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QV_CMAKE_COMMAND, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs "cmake -P script".
int RunScript(const std::string& script, const std::string& log) {
    return RunCMake({"-P", script}, log);
}

TEST(QvPluginHelper, NamesProductsAsTheDesignerNamesFiles) {
    const std::vector<std::string> names = {
        "MyDelay", "Host Synth", "  Padded Name\t",  "a/b\\c:d*e?f\"g<h>i|j", "...",
        " . . ",   "",           "Caf\xc3\xa9 #1;2",
        "Tab\tand\x01" "bell\x7f", "\x0b\x0c . \x0b", ".x", " . .Hidden", "../../etc",
    };
    TempFolder temp;
    std::string script = "include(\"" QV_PLUGIN_HELPER "\")\n";
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string index = std::to_string(i);
        temp.Write("name" + index, names[i]);
        // Names travel through files: no CMake quoting stands between them.
        script += "file(READ \"" + (temp / ("name" + index)) + "\" name)\n";
        script += "_qv_file_name_element(element \"${name}\")\n";
        script += "file(WRITE \"" + (temp / ("element" + index)) + "\" \"${element}\")\n";
    }
    const std::string scriptPath = temp.Write("names.cmake", script);
    ASSERT_EQ(RunScript(scriptPath, temp / "log.txt"), 0) << ReadFile(temp / "log.txt");
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ReadFile(temp / ("element" + std::to_string(i))), qv::plugin::FileNameElement(names[i]));
    }
}

// moduleinfo.json carries the texts as they stand, "$<" and "@" included,
// which file(GENERATE) would have taken for generator expressions.
TEST(QvPluginHelper, Vst3ModuleInfoKeepsTheTextsAsTheyStand) {
    TempFolder temp;
    const std::string source =
        temp.Write("PluginEntry.cpp", "const FUID kProcessorUID(0x1u, 0xABCu, 0x0u, 0xFFFFFFFFu);\n");
    temp.Write("name", "Gain $<CONFIG> @PROJECT_NAME@ \"q\" \\ a;b");
    temp.Write("url", "https://example.com/?a=$<0:x>");
    std::string script = "include(\"" QV_PLUGIN_HELPER "\")\n";
    script += "set(QV_ARG_SOURCES \"" + source + "\")\n";
    script += "file(READ \"" + (temp / "name") + "\" QV_ARG_PLUGIN_NAME)\n";
    script += "file(READ \"" + (temp / "url") + "\" QV_ARG_WEBSITE)\n";
    script += "set(QV_ARG_VENDOR V)\nset(QV_VERSION 1.0.0)\n";
    script += "_qv_vst3_module_info(plugin \"" + (temp / "b.vst3") + "\")\n";
    ASSERT_EQ(RunScript(temp.Write("info.cmake", script), temp / "log.txt"), 0) << ReadFile(temp / "log.txt");
    const std::string info = ReadFile(temp / "b.vst3/Contents/Resources/moduleinfo.json");
    EXPECT_NE(info.find(R"("Name": "Gain $<CONFIG> @PROJECT_NAME@ \"q\" \\ a;b",)"), std::string::npos)
        << info;
    EXPECT_NE(info.find(R"("URL": "https://example.com/?a=$<0:x>",)"), std::string::npos) << info;
    EXPECT_NE(info.find(R"("CID": "0000000100000ABC00000000FFFFFFFF",)"), std::string::npos) << info;
}

// The sub-categories of moduleinfo.json are the factory's, each once, whatever
// the category paths handed to the helper hold.
TEST(QvPluginHelper, Vst3ModuleInfoListsTheFactorysSubCategories) {
    struct Case {
        const char* name;
        const char* sourceLine;
        const char* categories;
    };
    constexpr Case kCases[] = {
        {"the factory's", "constexpr const char* kVst3SubCategories = \"Instrument\";", "\"Instrument\""},
        {"split and once each", "constexpr const char* kVst3SubCategories = \"Fx|Delay|Fx\";",
         "\"Fx\", \"Delay\""},
        {"without the factory's line", "", "\"Instrument\", \"Synth\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string source = temp.Write(
            "PluginEntry.cpp", std::string("const FUID kProcessorUID(0x1u, 0x2u, 0x3u, 0x4u);\n") + c.sourceLine + "\n");
        std::string script = "include(\"" QV_PLUGIN_HELPER "\")\n";
        script += "set(QV_ARG_SOURCES \"" + source + "\")\n";
        script += "set(QV_ARG_PLUGIN_NAME P)\nset(QV_ARG_VENDOR V)\nset(QV_VERSION 1.0.0)\n";
        script += "set(QV_ARG_VST3_CATEGORY \"Instrument;Instrument|Synth\")\n";
        script += "_qv_vst3_module_info(plugin \"" + (temp / "b.vst3") + "\")\n";
        ASSERT_EQ(RunScript(temp.Write("info.cmake", script), temp / "log.txt"), 0) << ReadFile(temp / "log.txt");
        const std::string info = ReadFile(temp / "b.vst3/Contents/Resources/moduleinfo.json");
        EXPECT_NE(info.find("\"Sub Categories\": [" + std::string(c.categories) + "],"), std::string::npos) << info;
    }
}

// A build that found no X11 or cairo looks again when configured again, once
// the libraries the warning names are installed.
TEST(QvPluginHelper, LooksForTheEditorLibrariesAgainAfterAFailedSearch) {
    TempFolder temp;
    temp.Write("CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(x LANGUAGES CXX)\n"
                                 "include(\"" QV_PLUGIN_HELPER "\")\n_qv_find_editor_libraries()\n");
    temp.Write("build/CMakeCache.txt", "QV_EDITOR_X11_FOUND:INTERNAL=FALSE\n");
    const std::string log = temp / "log.txt";
    ASSERT_EQ(RunCMake({"-S", temp / "", "-B", temp / "build"}, log), 0) << ReadFile(log);
    const std::string cache = ReadFile(temp / "build/CMakeCache.txt");
    EXPECT_NE(cache.find("QV_EDITOR_X11_FOUND:INTERNAL=TRUE"), std::string::npos) << ReadFile(log);
}

// Texts placed in a bundle's property list are escaped for XML and for the
// template step CMake runs over every Info.plist.
TEST(QvPluginHelper, PropertyListTextsAreEscaped) {
    TempFolder temp;
    temp.Write("name", "A&B <Synth> ${HOME} @PROJECT_NAME@");
    std::string script = "include(\"" QV_PLUGIN_HELPER "\")\n";
    script += "file(READ \"" + (temp / "name") + "\" name)\n";
    script += "_qv_plist_text(text \"${name}\")\n";
    script += "file(WRITE \"" + (temp / "escaped") + "\" \"${text}\")\n";
    // What CMake's template step makes of it must read back as the text.
    script += "set(HOME replaced)\nset(PROJECT_NAME replaced)\n";
    script += "file(WRITE \"" + (temp / "template.in") + "\" \"${text}\")\n";
    script += "configure_file(\"" + (temp / "template.in") + "\" \"" + (temp / "configured") + "\")\n";
    ASSERT_EQ(RunScript(temp.Write("plist.cmake", script), temp / "log.txt"), 0) << ReadFile(temp / "log.txt");
    const std::string expected = "A&amp;B &lt;Synth&gt; &#36;{HOME} &#64;PROJECT_NAME&#64;";
    EXPECT_EQ(ReadFile(temp / "escaped"), expected);
    // configure_file ends the file with a line feed.
    EXPECT_EQ(ReadFile(temp / "configured"), expected + "\n");
}

} // namespace
