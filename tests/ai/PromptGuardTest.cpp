/*
 * Checks the two prompt functions: one decides whether a prompt is about a plugin interface, the
 * other adds a fixed description to it. They are independent of each other, as framing accepts a
 * prompt that the check would refuse. Both are tested as plain text functions, by tables of
 * prompts and expected answers.
 */
#include <gtest/gtest.h>

#include "ai/PromptGuard.h"

namespace {

constexpr const char* kSuffix = ", audio plugin front panel UI, knobs, faders and meters, clean orthographic "
                                "front view, centered layout, high detail";

TEST(PromptGuardTest, DecidesByAudioThenOffTopicThenUiWords) {
    struct Case {
        const char* name;
        const char* prompt;
        bool accepted;
    };
    // Words are matched as lower-case pieces of text, and some include a trailing blank. "EQ for
    // drums" is accepted because a blank follows the word, while "EQ" alone is not. In the same
    // way "Manual layout" escapes the off-topic word that refuses "A man with a guitar".
    const Case cases[] = {
        {"audio word after lower-casing", "Vintage Compressor with big VU meters", true},
        {"off-topic only", "A sunset over the ocean", false},
        {"audio beats off-topic", "A landscape-themed synth", true},
        {"off-topic beats ui", "A pizza menu screen", false},
        {"off-topic inside a longer word", "An indicator panel", false},
        {"ui word only", "Dark minimal interface", true},
        {"no word of any table", "Dark minimal dashboard", false},
        {"trailing-blank word followed by a blank", "EQ for drums", true},
        {"trailing-blank word at the end", "EQ", false},
        {"man needs its blank", "Manual layout", true},
        {"man with its blank", "A man with a guitar", false},
        {"au needs its blank", "au", false},
        {"au with its blank", "Dark au look", true},
        {"car needs its blank", "Carbon display", true},
        {"multi-byte text left alone", "\xC3\x9C Reverb", true},
        {"empty", "", false},
        {"blanks only", "   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::ai::IsPluginUiPrompt(c.prompt), c.accepted) << c.prompt;
    }
}

TEST(PromptGuardTest, FramingTrimsTheEndOnlyAndAppendsTheSuffix) {
    struct Case {
        const char* name;
        const char* prompt;
        const char* framedStart;
    };
    const Case cases[] = {
        {"trailing blanks dropped", "Dark reverb  ", "Dark reverb"},
        {"trailing line feed and tabs dropped", "Dark reverb\t\r\n\v\f", "Dark reverb"},
        {"leading blanks kept", "  Dark reverb", "  Dark reverb"},
        {"inner blanks kept", "Dark   reverb", "Dark   reverb"},
        {"empty gives the suffix alone", "", ""},
        {"blanks only give the suffix alone", " \n ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::ai::FramePluginUiPrompt(c.prompt), std::string(c.framedStart) + kSuffix);
    }
    // The length and the full sentence below pin the suffix without relying on the constant, so an
    // accidental edit to it is noticed.
    EXPECT_EQ(std::string(kSuffix).size(), 116u);
    EXPECT_EQ(qv::ai::FramePluginUiPrompt("Dark reverb"),
              "Dark reverb, audio plugin front panel UI, knobs, faders and meters, clean orthographic front "
              "view, centered layout, high detail");
}

TEST(PromptGuardTest, FramingDoesNotCheckContentOrDeduplicate) {
    EXPECT_EQ(qv::ai::FramePluginUiPrompt("A sunset"), std::string("A sunset") + kSuffix);
    // Framing a framed prompt adds the suffix a second time, so a caller must frame each prompt
    // only once.
    const std::string once = qv::ai::FramePluginUiPrompt("Knob");
    EXPECT_EQ(qv::ai::FramePluginUiPrompt(once), once + kSuffix);
}

} // namespace
