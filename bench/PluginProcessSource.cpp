// Writes the entry source of the exported gain effect that
// qv_plugin_process_bench times: stereo in and out, 20 knobs, no images.

#include <cstdio>
#include <fstream>
#include <string>

#include "export/ExportGenerators.h"

// Describes the plug-in in memory, has the exporter turn it into source text and writes that to
// the path given. The exit code is 2 for wrong usage and 1 when the stream reports a failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PluginEntry.cpp\n", argv[0]);
        return 2;
    }
    qv::ExportRequest request;
    qv::plugin::PluginDescription& d = request.project.description;
    d.name = "Bench Gain";
    d.vendor = "Quorvel";
    d.bundleId = "com.quorvel.bench.gain";
    d.uniqueId = "BnGn";
    d.clapFeatures = "audio-effect, stereo";
    d.numInputs = 2;
    d.numOutputs = 2;
    request.uiRoot.w = 640;
    request.uiRoot.h = 360;
    for (int i = 0; i < 20; ++i) {
        qv::QvuNode knob;
        knob.kind = qv::QvuNode::Knob;
        // Five columns and four rows: knob 7 lands at x 200, y 80. The last ends at 460 by 300,
        // inside the 640 by 360 root.
        knob.x = static_cast<float>(i % 5) * 100.0f;
        knob.y = static_cast<float>(i / 5) * 80.0f;
        knob.w = knob.h = 60.0f;
        knob.text = i == 0 ? "Gain" : "Knob " + std::to_string(i);
        knob.minValue = 0.0f;
        knob.maxValue = 2.0f;
        knob.defaultValue = 0.8f;
        request.uiRoot.children.push_back(std::move(knob));
    }
    const std::string source = qv::exporting::PluginEntrySource(request);
    // Binary mode writes the text unchanged, without newline translation.
    std::ofstream out(argv[1], std::ios::binary);
    out << source;
    return out.good() ? 0 : 1;
}
