// The exported standalone program's editor screenshot, read back at a few
// pixels: the background, the knob bodies and rings, and the pointers that
// show each knob's default.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/gfx/Canvas.h"
#include "tests/support/TestFiles.h"

extern char** environ;

namespace {

const std::string kStandalone = std::string(QV_EXPORTED_BUNDLES) + "/Host Synth";

// Runs the program with one more environment variable; its standard output
// goes to a file. Returns the exit status, or -1.
int RunWith(const std::string& program, const std::string& variable, const std::string& stdoutPath) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back(variable);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult PixelNear(const qv::gfx::Image& image, int x, int y, Rgb expected, int tolerance) {
    // Each element holds the bytes R, G, B, A in memory order.
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels.data());
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    const Rgb got{bytes[at], bytes[at + 1], bytes[at + 2]};
    if (std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
        std::abs(got.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b << ", expected "
           << expected.r << "," << expected.g << "," << expected.b;
}

TEST(StandaloneScreenshot, DrawsTheKnobsOfTheDesignAtTheirDefaults) {
    qv::test::TempFolder temp;
    const std::string png = temp / "editor.png";
    const std::string out = temp / "stdout.txt";
    ASSERT_EQ(RunWith(kStandalone, "QV_EDITOR_SCREENSHOT=" + png, out), 0);
    EXPECT_EQ(qv::test::ReadFile(out), "Host Synth editor screenshot: ok -> " + png + "\n");
    const std::string bytes = qv::test::ReadFile(png);
    qv::gfx::Image image;
    ASSERT_TRUE(
        qv::gfx::Image::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 360);

    // Three knobs in one row: no spectrum or meters in the screenshot, so
    // the cells are 592 / 3 wide and 296 high, the radius capped at 42.
    constexpr Rgb kBackground{26, 26, 30};
    constexpr Rgb kBody{52, 52, 62};
    constexpr Rgb kRing{120, 120, 135};
    constexpr Rgb kAccent{255, 176, 66};
    constexpr int kCentreY = 174; // 56 + 296 * 0.4
    EXPECT_TRUE(PixelNear(image, 2, 2, kBackground, 0));
    EXPECT_TRUE(PixelNear(image, 630, 350, kBackground, 0));
    // Gain at 0.5 (unity of 0..2) points straight up.
    EXPECT_TRUE(PixelNear(image, 122, kCentreY - 15, kAccent, 40));
    EXPECT_TRUE(PixelNear(image, 122, kCentreY + 20, kBody, 8));
    EXPECT_TRUE(PixelNear(image, 167, kCentreY, kRing, 30));
    // Cutoff at its minimum points down to the left, 135 degrees.
    EXPECT_TRUE(PixelNear(image, 320, kCentreY - 15, kBody, 8));
    EXPECT_TRUE(PixelNear(image, 305, kCentreY + 15, kAccent, 60));
    // Mix at 0.2 points left, a little up.
    EXPECT_TRUE(PixelNear(image, 502, kCentreY - 2, kAccent, 60));
    EXPECT_TRUE(PixelNear(image, 517, kCentreY - 15, kBody, 8));
}

TEST(StandaloneScreenshot, AnUnwritablePathFails) {
    qv::test::TempFolder temp;
    const std::string png = temp / "missing-folder/editor.png";
    const std::string out = temp / "stdout.txt";
    EXPECT_EQ(RunWith(kStandalone, "QV_EDITOR_SCREENSHOT=" + png, out), 1);
    EXPECT_EQ(qv::test::ReadFile(out), "Host Synth editor screenshot: FAILED -> " + png + "\n");
}

} // namespace
