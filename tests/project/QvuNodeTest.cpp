/*
 * Tests how a tree of designer nodes is written to JSON and read back. Writing cuts positions,
 * sizes and font size to whole numbers and leaves some members out, so a round trip is not exact,
 * and the tests state what may change. Reading forgives scalars of the wrong kind or size but
 * rejects a wrong structure. Parsed and Read turn literal text into a JSON value and a node for
 * the other tests.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/Json.h"
#include "project/QvuNode.h"

namespace {

qv::Json Parsed(const char* text) {
    auto r = qv::Json::Parse(text);
    EXPECT_TRUE(r.ok) << r.error.message;
    return r.value;
}

// Meant for text that should be accepted: a failure is recorded, but the test goes on with the
// value returned. Tests that expect an error call FromJson themselves.
qv::QvuNode Read(const char* text) {
    auto r = qv::QvuNode::FromJson(Parsed(text));
    EXPECT_TRUE(r.ok) << r.error.message;
    return r.value;
}

} // namespace

// Colours are written as signed 32-bit numbers: -14671840 is 0xFF202020 and -1 is 0xFFFFFFFF.
TEST(QvuNodeTest, DefaultNodeWritesTheTenAlwaysMembers) {
    EXPECT_EQ(qv::QvuNode().ToJson().Dump(false),
              "{\"kind\":\"panel\",\"x\":0,\"y\":0,\"w\":0,\"h\":0,\"background\":-14671840,\"foreground\":-1,"
              "\"fontSize\":12,\"text\":\"\",\"parameterIndex\":-1}");
}

// Fractions are cut towards zero, so 10.9 gives 10 and -2.5 gives -2. The unset minValue and the
// negative pivotY do not appear, while a pivotX of 0 does.
TEST(QvuNodeTest, WritesTruncatedBoxAndConditionalMembersInOrder) {
    qv::QvuNode knob;
    knob.kind = qv::QvuNode::Knob;
    knob.x = 10.9f;
    knob.y = -2.5f;
    knob.w = 64.2f;
    knob.h = 64;
    knob.fontSize = 12.7f;
    knob.text = "Gain";
    knob.parameterIndex = 0;
    knob.maxValue = 100;
    knob.defaultValue = 0.25f;
    knob.stepValue = 1;
    knob.unit = "%";
    knob.image = "UI Generation/Custom Ui Elements/gain.png";
    knob.pivotX = 0;
    knob.pivotY = -0.5f;
    EXPECT_EQ(knob.ToJson().Dump(false),
              "{\"kind\":\"knob\",\"x\":10,\"y\":-2,\"w\":64,\"h\":64,\"background\":-14671840,\"foreground\":-1,"
              "\"fontSize\":12,\"text\":\"Gain\",\"parameterIndex\":0,\"maxValue\":100,\"defaultValue\":0.25,"
              "\"stepValue\":1,\"unit\":\"%\",\"image\":\"UI Generation/Custom Ui Elements/gain.png\",\"pivotX\":0}");
}

TEST(QvuNodeTest, KindNames) {
    struct Case {
        int32_t kind;
        const char* name;
    };
    constexpr Case kCases[] = {{0, "panel"}, {1, "label"}, {2, "slider"}, {3, "button"},
                               {4, "knob"},  {5, "image"}, {7, "panel"},  {-1, "panel"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        qv::QvuNode node;
        node.kind = c.kind;
        const qv::Json json = node.ToJson();
        const qv::Json* kind = json.Find("kind");
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->stringValue, c.name);
        // A kind outside 0 to 5 is written as "panel", so it comes back as 0 and the original
        // number is lost.
        EXPECT_EQ(qv::QvuNode::FromJson(node.ToJson()).value.kind, c.kind >= 0 && c.kind <= 5 ? c.kind : 0);
    }
    // Names must match in letter case, and a number is not taken as a kind; both fall back to
    // panel.
    EXPECT_EQ(Read(R"({"kind":"Knob"})").kind, 0);
    EXPECT_EQ(Read(R"({"kind":4})").kind, 0);
}

TEST(QvuNodeTest, RoundTripKeepsEverythingButTruncatedNumbers) {
    qv::QvuNode root;
    root.w = 800;
    root.h = 600;
    // The top bit is set, so this colour passes through a negative JSON number on its way back.
    root.background = 0x80112233u;
    root.foreground = 0x01020304u;
    qv::QvuNode slider;
    slider.kind = qv::QvuNode::Slider;
    slider.x = 12.75f;
    slider.fontSize = 9.5f;
    slider.text = "Mix \"wet\"";
    slider.parameterIndex = 3;
    slider.minValue = -60;
    slider.maxValue = 6;
    slider.defaultValue = 0.125f;
    slider.stepValue = 0.5f;
    slider.unit = "dB";
    slider.image = "UI Generation/Ui Elements/fader.png";
    slider.pivotX = 4.5f;
    slider.pivotY = 30;
    qv::QvuNode label;
    label.kind = qv::QvuNode::Label;
    // A negative pivot is not written, so the reader supplies its default and -3 comes back as -1.
    label.pivotX = -3;
    slider.children.push_back(label);
    root.children.push_back(slider);

    auto back = qv::QvuNode::FromJson(root.ToJson());
    ASSERT_TRUE(back.ok) << back.error.message;
    const qv::QvuNode& r = back.value;
    EXPECT_EQ(r.background, 0x80112233u);
    EXPECT_EQ(r.foreground, 0x01020304u);
    EXPECT_EQ(r.w, 800);
    ASSERT_EQ(r.children.size(), 1u);
    const qv::QvuNode& s = r.children[0];
    EXPECT_EQ(s.kind, qv::QvuNode::Slider);
    EXPECT_EQ(s.x, 12);
    EXPECT_EQ(s.fontSize, 9);
    EXPECT_EQ(s.text, slider.text);
    EXPECT_EQ(s.parameterIndex, 3);
    EXPECT_EQ(s.minValue, -60);
    EXPECT_EQ(s.maxValue, 6);
    // 0.125 and 0.5 are exact in binary, so comparing for equality is sound here.
    EXPECT_EQ(s.defaultValue, 0.125f);
    EXPECT_EQ(s.stepValue, 0.5f);
    EXPECT_EQ(s.unit, "dB");
    EXPECT_EQ(s.image, slider.image);
    EXPECT_EQ(s.pivotX, 4.5f);
    EXPECT_EQ(s.pivotY, 30);
    ASSERT_EQ(s.children.size(), 1u);
    EXPECT_EQ(s.children[0].kind, qv::QvuNode::Label);
    EXPECT_EQ(s.children[0].pivotX, -1);
    EXPECT_EQ(s.children[0].children.size(), 0u);
}

TEST(QvuNodeTest, LenientScalarsAndColourForms) {
    qv::QvuNode n = Read(R"({"x":"10","text":5,"fontSize":12.5,"background":4280295456,"foreground":-14671840,
                             "parameterIndex":2.9,"children":[]})");
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.text, "");
    // The reader keeps the fraction of a font size; it is the writer that cuts it.
    EXPECT_EQ(n.fontSize, 12.5f);
    // 4280295456 and -14671840 are the unsigned and signed forms of the same 32 bits, and both are
    // accepted.
    EXPECT_EQ(n.background, 0xFF202020u);
    EXPECT_EQ(n.foreground, 0xFF202020u);
    EXPECT_EQ(n.parameterIndex, 2);
    EXPECT_TRUE(n.children.empty());
}

// 1e39 fits a double but exceeds FLT_MAX, about 3.4e38, and 1e999 exceeds a double too. Both must
// end at the nearest limit of the field.
TEST(QvuNodeTest, OutOfRangeNumbersAreDefined) {
    qv::QvuNode n = Read(R"({"x":1e999,"maxValue":1e39,"minValue":-1e39,"parameterIndex":1e999,
                             "background":-1e999,"foreground":1e300})");
    EXPECT_EQ(n.x, FLT_MAX);
    EXPECT_EQ(n.maxValue, FLT_MAX);
    EXPECT_EQ(n.minValue, -FLT_MAX);
    EXPECT_EQ(n.parameterIndex, INT32_MAX);
    EXPECT_EQ(n.background, 0u);
    // Colours beyond the range are clamped instead of wrapped, so a huge number gives all bits
    // set.
    EXPECT_EQ(n.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(Read(R"({"parameterIndex":-1e12})").parameterIndex, INT32_MIN);

    // Converting infinity, NaN or 1e20 straight to a 32-bit integer is undefined in C++, so the
    // writer has to treat them before the cast. NaN becomes 0 and the others become the nearest
    // limit.
    qv::QvuNode odd;
    odd.x = std::numeric_limits<float>::infinity();
    odd.y = -std::numeric_limits<float>::infinity();
    odd.w = std::numeric_limits<float>::quiet_NaN();
    odd.h = 1e20f;
    const qv::Json json = odd.ToJson();
    EXPECT_EQ(json.Find("x")->numberValue, INT32_MAX);
    EXPECT_EQ(json.Find("y")->numberValue, INT32_MIN);
    EXPECT_EQ(json.Find("w")->numberValue, 0);
    EXPECT_EQ(json.Find("h")->numberValue, INT32_MAX);
}

TEST(QvuNodeTest, ReaderErrors) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // Wrong structure is an error at any depth, and an explicit null for children is not the same
    // as leaving them out.
    constexpr Case kCases[] = {
        {"top-level array", "[]", "QVU node must be a JSON object"},
        {"children object", R"({"children":{}})", "QVU children must be an array"},
        {"children null", R"({"children":null})", "QVU children must be an array"},
        {"child number", R"({"children":[{}, 3]})", "QVU node must be a JSON object"},
        {"grandchild children", R"({"children":[{"children":[{"children":"x"}]}]})", "QVU children must be an array"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto r = qv::QvuTree::FromJson(Parsed(c.text));
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.message, c.error);
        EXPECT_EQ(r.error.code, 0);
        // No partial tree is returned, even where a valid child came before the bad one, as in the
        // "child number" row.
        EXPECT_TRUE(r.value.root.children.empty());
    }
}

TEST(QvuNodeTest, CountNodes) {
    qv::QvuTree tree;
    // The root counts as a node, so an empty tree has one.
    EXPECT_EQ(tree.CountNodes(), 1u);
    tree.root.children.resize(3);
    tree.root.children[1].children.resize(2);
    // One root, three children and two grandchildren make 6.
    EXPECT_EQ(tree.CountNodes(), 6u);
}
