// The exported project configured by the real CMake against a helper that
// records its arguments. Configure only: nothing is compiled.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/ExportBundle.h"
#include "project/ExportValidation.h"
#include "project/PluginFileName.h"
#include "project/PluginMetadata.h"
#include "tests/export/ExportTestRequest.h"
#include "tests/support/TestFiles.h"

// Runs the CMake named by QV_CMAKE_COMMAND as a child process on freshly exported projects and
// judges its exit status, its output and the files that configuring leaves behind. One test
// overlays text full of CMake syntax on the sample request and compares one recorded file per
// keyword with the value put in. The others expect the configuration to stop without the SDK
// helper, and the presets to be listed. Each test owns a TempFolder holding both the exported tree
// and the log that RunCMake reads back, so the export has to come first.
extern char** environ;

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::test::ReadFile;
using qv::test::TempFolder;

struct CMakeRun {
    // Stays -1 when the process could not be started, so a check for status 0 fails then too.
    int status = -1;
    std::string output;
};

// CMake with these arguments, both output streams captured together.
CMakeRun RunCMake(const std::vector<std::string>& args, const TempFolder& scratch) {
    const std::string log = scratch / "cmake.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so descriptor 1 is already the log here.
    // Sharing one open file also shares its write position, which keeps the two streams from
    // overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> argvText{QV_CMAKE_COMMAND};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argvText, so that vector must not grow or change from here until the
    // spawn.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    CMakeRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QV_CMAKE_COMMAND, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    // An interrupted wait returns -1 and is repeated; status means something only once the call
    // succeeds.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Death by a signal becomes 128 plus its number, for example 137 for signal 9, so a crash
    // cannot pass for exit status 0.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = ReadFile(log);
    return run;
}

// Every free-text field carries what CMake would otherwise read as syntax.
ExportRequest HostileRequest(const std::string& outputDir) {
    ExportRequest request = qv::test::SampleRequest(outputDir);
    plugin::PluginDescription& d = request.project.description;
    d.name = "[[My Synth]] #1; ${HOME} $ENV{PATH} (a\\b) \"q\" \xC3\xA9";
    d.vendor = "Acme; Ltd (EU)";
    d.version = "1.2.3";
    d.uniqueId = "D(1)";
    d.manufacturerCode = "A#;$";
    d.pluginDescription =
        "Line one\nline two; #no comment ${HOME} $ENV{PATH} \\back \"quoted\" (paren) [[x]]\ttab\r";
    d.copyright = "(c) 2026 \"Acme\"";
    d.website = "https://acme.example/a;b#frag";
    d.email = "me+\"x\"@acme.example";
    d.auExportPrefix = "Acme AU";
    d.vst3Category = "Fx, Delay, Tape Echo";
    d.aaxCategory = "Delay; Modulation";
    d.lv2Uri = "urn:acme:$x";
    d.clapFeatures = "audio-effect, \"delay\"; x $y";
    d.teamId = "TEAM (1)";
    d.minMacOs = "[10.13";
    d.minWindows = "10 or later";
    d.isSynth = false;
    d.midiInput = true;
    d.latencySamples = 4294967295u;
    return request;
}

TEST(ExportedProject, ConfiguresWithEveryValueHandedToTheHelperUnchanged) {
    TempFolder temp;
    // A miniature SDK: the recording helper lies under the same root as the CLAP headers. The
    // request names only the include folder, not the helper.
    temp.Write("sdk/third_party/clap/include/clap/clap.h", "// clap");
    temp.Write("sdk/cmake/QVPlugin.cmake", ReadFile(QV_EXPORT_TEST_DATA "/RecordingQVPlugin.cmake"));
    ExportRequest request = HostileRequest(temp / "out");
    request.clapIncludeDir = temp / "sdk/third_party/clap/include";
    request.project.build.buildType = "Debug";
    // The backslashes are expected back as forward slashes, while the quotes, the @ pair and the
    // UTF-8 letter have to survive.
    request.project.build.vst3SdkDir = "C:\\SDKs\\\"vst3\" @CFG@ \xC3\xA9";
    request.project.build.clapSdkDir = temp / "sdk/third_party/clap/include";
    auto exported = ExportBundle::Export(request);
    ASSERT_TRUE(exported.ok) << exported.error.message;

    const CMakeRun configure = RunCMake({"-S", temp / "out", "--preset", "vscode-ninja"}, temp);
    ASSERT_EQ(configure.status, 0) << configure.output;

    const plugin::PluginDescription& d = request.project.description;
    // The derived ids are filled in on a copy, so the other expectations still compare with
    // exactly what the request held.
    plugin::PluginDescription derived = d;
    plugin::EnsureDerivedIds(derived);
    const fs::path recorded = temp.Root() / "out/out/build/vscode-ninja/recorded";
    struct Expected {
        const char* keyword;
        std::string value;
    };
    // In the expected TARGET, letters are lower case and everything but letters and digits is an
    // underscore: "]] #" gives four, and the closing quote, space and two-byte last letter give
    // three. The name itself has to arrive unaltered under PLUGIN_NAME.
    const Expected kExpected[] = {
        {"PLUGIN_NAME", d.name},
        {"VENDOR", d.vendor},
        {"VERSION", d.version},
        {"BUNDLE_ID", d.bundleId},
        {"UNIQUE_ID", d.uniqueId},
        {"FORMATS", "vst3 clap"},
        {"DESCRIPTION", d.pluginDescription},
        {"COPYRIGHT", d.copyright},
        {"WEBSITE", d.website},
        {"EMAIL", d.email},
        {"MANUFACTURER_CODE", d.manufacturerCode},
        {"AU_EXPORT_PREFIX", d.auExportPrefix},
        {"AU_MAIN_TYPE", d.auMainType},
        {"AU_SUBTYPE", derived.auSubtype},
        {"VST3_CATEGORY", plugin::Vst3CategoryPaths(d, ";")},
        {"AAX_CATEGORY", d.aaxCategory},
        {"AAX_MANUFACTURER_ID", std::to_string(derived.aaxManufacturerId)},
        {"AAX_PRODUCT_ID", std::to_string(derived.aaxProductId)},
        {"LV2_URI", d.lv2Uri},
        {"NUM_INPUTS", "2"},
        {"NUM_OUTPUTS", "2"},
        {"CHANNEL_LAYOUT", d.channelLayout},
        {"IS_SYNTH", "OFF"},
        {"MIDI_INPUT", "ON"},
        {"MIDI_OUTPUT", "OFF"},
        {"MIDI_INPUTS", "0"},
        {"MIDI_OUTPUTS", "0"},
        {"LATENCY_SAMPLES", "4294967295"},
        {"TAIL_SAMPLES", "0"},
        {"CLAP_FEATURES", d.clapFeatures},
        {"TEAM_ID", d.teamId},
        {"MIN_MACOS", d.minMacOs},
        {"MIN_WINDOWS", d.minWindows},
        {"SUPPORTS_PRESETS", "OFF"},
        {"SOURCES", "source/PluginEntry.cpp"},
        {"UNPARSED", ""},
        {"TARGET", "__my_synth____1____home___env_path___a_b___q___"},
        {"PROJECT_NAME", plugin::FileNameElement(d.name)},
        {"PROJECT_VERSION", "1.2.3"},
        {"QV_CLAP_INCLUDE_DIR", temp / "sdk/third_party/clap/include"},
        {"QV_VST3_SDK_DIR", "C:/SDKs/\"vst3\" @CFG@ \xC3\xA9"},
        {"CMAKE_BUILD_TYPE", "Debug"},
    };
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.keyword);
        // Existence is checked first, so a keyword that was not recorded cannot pass for an
        // expected empty value such as UNPARSED.
        ASSERT_TRUE(fs::exists(recorded / e.keyword));
        EXPECT_EQ(ReadFile((recorded / e.keyword).string()), e.value);
    }
}

TEST(ExportedProject, PlaceholderStopsTheConfigurationWithItsRemedy) {
    TempFolder temp;
    ASSERT_TRUE(ExportBundle::Export(qv::test::SampleRequest(temp / "out")).ok);
    const CMakeRun configure = RunCMake({"-S", temp / "out", "-B", temp / "build"}, temp);
    // A CMake that failed to start would also satisfy this, so the message below is what proves
    // the reason.
    EXPECT_NE(configure.status, 0);
    EXPECT_NE(configure.output.find("QVPlugin.cmake missing: copy it from the Quorvel SDK"),
              std::string::npos)
        << configure.output;
}

TEST(ExportedProject, CMakeListsThePresets) {
    TempFolder temp;
    ExportRequest request = qv::test::SampleRequest(temp / "out");
    request.project.build.aaxSdkDir = "/opt/\"aax\"\\sdk";
    request.project.build.auSdkDir = "/opt/au @SDK_ONLY@";
    ASSERT_TRUE(ExportBundle::Export(request).ok);

    const CMakeRun list = RunCMake({"-S", temp / "out", "--list-presets=all"}, temp);
    ASSERT_EQ(list.status, 0) << list.output;
    // The quotes belong to the search text: without them "vs2026-x64" would also be found inside
    // "vs2026-x64-debug".
    for (const char* preset : {"\"vs2026-x64\"", "\"vscode-ninja\"", "\"xcode\"", "\"vs2026-x64-debug\"",
                               "\"vs2026-x64-release\"", "\"xcode-debug\"", "\"xcode-release\""}) {
        EXPECT_NE(list.output.find(preset), std::string::npos) << preset << "\n" << list.output;
    }
    EXPECT_NE(list.output.find("VS Code / Ninja (Release)"), std::string::npos) << list.output;
}

} // namespace
} // namespace qv
