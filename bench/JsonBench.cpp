/*
 * Times the qv JSON parser and writer against nlohmann/json and RapidJSON on four generated
 * documents. The builders assemble qv::Json trees from fixed seeds and dump them to text, so all
 * three libraries read the same bytes. Document builds and keeps those texts on its first call,
 * and the benchmark functions fetch them by index before their timed loops. The initializer of
 * kRegistered enters the benchmarks with Google Benchmark during static initialisation, and
 * BENCHMARK_MAIN then runs those the command line selects.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

#include "core/Json.h"

namespace {

qv::Json Numbers(std::initializer_list<double> values) {
    qv::Json array = qv::Json::Array();
    for (double v : values) array.PushBack(qv::Json(v));
    return array;
}

// Builds a node and, by recursion, its subtree. count is shared by reference through the whole
// recursion and raised before the children are built, so ids run in pre-order: the root is node_1
// and its first child node_2. Nodes at depth 3 end the recursion and still get an empty children
// array.
qv::Json Node(std::mt19937& rng, int depth, int branching, int& count) {
    ++count;
    // Draws a whole number from 0 to n - 1, returned as a double; n must not be zero.
    auto pick = [&](int n) { return static_cast<double>(rng() % static_cast<uint32_t>(n)); };
    qv::Json node = qv::Json::Object();
    static const char* kKinds[] = {"panel", "label", "slider", "button", "knob", "image"};
    node.Set("kind", qv::Json(kKinds[rng() % 6]));
    node.Set("id", qv::Json(qv::String("node_") + std::to_string(count)));
    // A braced list is evaluated left to right, so the four draws come in a fixed order and a seed
    // gives the same box each time. Widths run from 24 to 223 and heights from 24 to 143.
    node.Set("box", Numbers({pick(1200), pick(800), 24 + pick(200), 24 + pick(120)}));
    // Colours are 32 bits written as a signed integer.
    node.Set("background", qv::Json(static_cast<double>(static_cast<int32_t>(rng()))));
    node.Set("foreground", qv::Json(static_cast<double>(static_cast<int32_t>(rng()))));
    node.Set("text", qv::Json("Cutoff frequency"));
    // pick returns a double, so the division keeps halves: sizes run from 12 to 16.5 in steps of
    // 0.5.
    node.Set("fontSize", qv::Json(12 + pick(10) / 2));
    qv::Json param = qv::Json::Object();
    param.Set("index", qv::Json(pick(64)));
    param.Set("min", qv::Json(20.0));
    param.Set("max", qv::Json(20000.0));
    // Most multiples of 1/7 have no short decimal form, so these values need many digits in the
    // text.
    param.Set("default", qv::Json(pick(1000) / 7.0));
    param.Set("step", qv::Json(0.01));
    param.Set("unit", qv::Json("Hz"));
    node.Set("param", std::move(param));
    node.Set("image", qv::Json("Ui Elements/knob_large.png"));
    node.Set("pivot", Numbers({0.5, 0.5}));
    qv::Json children = qv::Json::Array();
    if (depth < 3) {
        for (int i = 0; i < branching; ++i) children.PushBack(Node(rng, depth + 1, branching, count));
    }
    node.Set("children", std::move(children));
    return node;
}

// An interface tree of 1,111 nested nodes.
std::string TreeDocument() {
    std::mt19937 rng(7);
    int count = 0;
    qv::Json root = qv::Json::Object();
    root.Set("version", qv::Json(1.0));
    root.Set("qvu", Node(rng, 0, 10, count));
    return root.Dump(false);
}

// A project file: plug-in identity, build settings and a small tree.
std::string ProjectDocument() {
    qv::Json description = qv::Json::Object();
    description.Set("name", qv::Json("Velvet Filter"));
    description.Set("vendor", qv::Json("Northwind Audio"));
    description.Set("version", qv::Json("1.4.2"));
    description.Set("url", qv::Json("https://example.com/velvet"));
    description.Set("email", qv::Json("support@example.com"));
    description.Set("bundleId", qv::Json("com.northwind.velvetfilter"));
    description.Set("manufacturerCode", qv::Json(1315926596.0));
    description.Set("pluginCode", qv::Json(1447381580.0));
    description.Set("formats", qv::Json(31.0));
    qv::Json categories = qv::Json::Array();
    for (const char* c : {"Fx", "Filter", "EQ"}) categories.PushBack(qv::Json(c));
    description.Set("categories", std::move(categories));
    description.Set("inputs", qv::Json(2.0));
    description.Set("outputs", qv::Json(2.0));
    description.Set("midiInput", qv::Json(false));
    description.Set("midiOutput", qv::Json(false));
    description.Set("isSynth", qv::Json(false));
    qv::Json build = qv::Json::Object();
    build.Set("ide", qv::Json("vscode"));
    build.Set("projectFolder", qv::Json("/home/user/Plugins/Velvet Filter"));
    build.Set("buildType", qv::Json("Release"));
    build.Set("vst3SdkDir", qv::Json("/home/user/SDKs/vst3sdk"));
    build.Set("aaxSdkDir", qv::Json(""));
    build.Set("clapIncludeDir", qv::Json("/home/user/SDKs/clap/include"));
    std::mt19937 rng(3);
    int count = 0;
    // Starting at depth 2 leaves one more level, so this is the panel and its 4 children, 5 nodes
    // in all.
    qv::Json panel = Node(rng, 2, 4, count);
    qv::Json doc = qv::Json::Object();
    doc.Set("version", qv::Json(3.0));
    doc.Set("description", std::move(description));
    doc.Set("build", std::move(build));
    doc.Set("qvu", std::move(panel));
    // Indented text, so parsing this document also covers skipping whitespace, unlike the compact
    // tree and number documents.
    return doc.Dump(true);
}

// One flat array of 100,000 numbers, whole and fractional by turns, so converting digits outweighs
// handling structure.
std::string NumberDocument() {
    std::mt19937 rng(11);
    qv::Json array = qv::Json::Array();
    for (int i = 0; i < 100000; ++i) {
        if (i % 2 == 0) {
            // The division is between integers and truncates toward zero, which leaves whole
            // numbers from -2097152 to 2097151; a draw of 5000 becomes 4.
            array.PushBack(qv::Json(static_cast<double>(static_cast<int32_t>(rng()) / 1024)));
        } else {
            array.PushBack(qv::Json(std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng)));
        }
    }
    return array.Dump(false);
}

// Builds 5,000 strings of 8 random pieces each. The pieces mix plain text with quotes,
// backslashes, control characters and multi-byte UTF-8, so that escaping and unescaping carry the
// load.
std::string StringDocument() {
    std::mt19937 rng(5);
    static const char* kPieces[] = {
        "plain words ",       "\"quoted\" ",  "back\\slash ", "line\n",        "tab\t",
        "\xC3\xA9t\xC3\xA9 ", "\xE2\x82\xAC", "\x01\x1f",     "C:\\Plugins\\", "/"};
    qv::Json array = qv::Json::Array();
    for (int i = 0; i < 5000; ++i) {
        qv::String text;
        for (int k = 0; k < 8; ++k) text += kPieces[rng() % 10];
        array.PushBack(qv::Json(text));
    }
    return array.Dump(true);
}

// which must be 0 to 3 and is not checked. The order of the texts has to match kNames, because
// registration pairs a name with a document by index alone. The static array keeps the returned
// references valid across benchmarks.
const std::string& Document(int which) {
    static const std::string docs[] = {ProjectDocument(), TreeDocument(), NumberDocument(), StringDocument()};
    return docs[which];
}

const char* const kNames[] = {"project_5KB", "tree_300KB", "numbers_100k", "strings_escapes"};

void ParseQv(benchmark::State& state, int which) {
    const std::string& text = Document(which);
    for (auto _ : state) {
        // r is destroyed at the end of each pass, so the time covers freeing the parsed value as
        // well as building it.
        auto r = qv::Json::Parse(text);
        if (!r.ok) state.SkipWithError(r.error.message.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParseNlohmann(benchmark::State& state, int which) {
    const std::string& text = Document(which);
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParseRapid(benchmark::State& state, int which) {
    const std::string& text = Document(which);
    for (auto _ : state) {
        // A fresh document for each pass, so none reuses the memory pool of the pass before.
        rapidjson::Document doc;
        // Full precision makes RapidJSON round decimals correctly instead of taking its faster,
        // less exact conversion.
        doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
        if (doc.HasParseError()) state.SkipWithError("parse error");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void DumpQv(benchmark::State& state, int which, bool pretty) {
    // Parsed ahead of the loop, so that the time is that of writing alone.
    const qv::Json value = qv::Json::Parse(Document(which)).value;
    size_t size = 0;
    for (auto _ : state) {
        qv::String text = value.Dump(pretty);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    // Throughput counts the bytes written, not those of the source text, so a pretty run is
    // credited with its indentation.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void DumpNlohmann(benchmark::State& state, int which, bool pretty) {
    const auto value = nlohmann::json::parse(Document(which));
    size_t size = 0;
    for (auto _ : state) {
        // An indent of 4 matches the four spaces that RapidJSON's PrettyWriter uses by default.
        std::string text = pretty ? value.dump(4) : value.dump();
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void DumpRapid(benchmark::State& state, int which, bool pretty) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(Document(which).c_str());
    size_t size = 0;
    for (auto _ : state) {
        // The buffer starts empty in each pass, so its growth is part of the time, as it is for
        // the strings the other two libraries return.
        rapidjson::StringBuffer buffer;
        if (pretty) {
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            doc.Accept(writer);
        } else {
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            doc.Accept(writer);
        }
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The lambda runs during static initialisation, before main, which is what makes the benchmarks
// known when BENCHMARK_MAIN looks for them. Each document gets 3 parse and 6 dump benchmarks, 36
// in all. No document is built here; that waits for the first benchmark that runs.
const bool kRegistered = [] {
    for (int which = 0; which < 4; ++which) {
        const std::string name = kNames[which];
        benchmark::RegisterBenchmark(("Parse/" + name + "/qv").c_str(), ParseQv, which);
        benchmark::RegisterBenchmark(("Parse/" + name + "/nlohmann").c_str(), ParseNlohmann, which);
        benchmark::RegisterBenchmark(("Parse/" + name + "/rapidjson").c_str(), ParseRapid, which);
        for (bool pretty : {false, true}) {
            const std::string form = pretty ? "/pretty" : "/compact";
            benchmark::RegisterBenchmark(("Dump/" + name + form + "/qv").c_str(), DumpQv, which, pretty);
            benchmark::RegisterBenchmark(("Dump/" + name + form + "/nlohmann").c_str(), DumpNlohmann, which,
                                         pretty);
            benchmark::RegisterBenchmark(("Dump/" + name + form + "/rapidjson").c_str(), DumpRapid, which,
                                         pretty);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
