/*
 * Runs a table of raw plugin names through FileNameElement and compares each result with the
 * expected element.
 */
#include "project/PluginFileName.h"

#include <gtest/gtest.h>

namespace qv::plugin {
namespace {

TEST(PluginFileNameTest, NamesBecomeOneSafeElement) {
    struct Case { const char* name; const char* element; };
    // Leading dots and spaces go and each slash becomes an underscore, so "../../etc" gives
    // "_.._etc". A trailing dot stays, and a name with nothing left gives "Untitled".
    const Case kCases[] = {
        {"My Delay", "My Delay"},
        {"  Padded\t", "Padded"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"../../etc", "_.._etc"},
        {"", "Untitled"},
        {"   ", "Untitled"},
        {".", "Untitled"},
        {"..", "Untitled"},
        {". .", "Untitled"},
        {".x", "x"},
        {"..Hidden Synth", "Hidden Synth"},
        {" . .x", "x"},
        {"x.", "x."},
        {"Grüße", "Grüße"},
        {"v1.0", "v1.0"},
        {"Two\nLines\x01\x7f", "Two_Lines__"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNameElement(c.name), c.element);
    }
}

} // namespace
} // namespace qv::plugin
