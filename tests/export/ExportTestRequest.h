/*
 * Builds complete export requests in memory for the tests. SampleRequest fills the plug-in
 * description and a small interface tree from fixed values, making each control with Node, and
 * returns the request by value so that a test can overwrite single fields before exporting. The
 * functions are inline so that several sources can include the header.
 */
#pragma once

#include <string>

#include "export/ExportBundle.h"
#include "project/QvuNode.h"

namespace qv::test {

// Sets kind, text and geometry only; the image and parameterIndex keep the defaults of QvuNode
// unless the caller assigns them.
inline QvuNode Node(int32_t kind, const char* text = "", float x = 0, float y = 0, float w = 40,
                    float h = 40) {
    QvuNode node;
    node.kind = kind;
    node.text = text;
    node.x = x;
    node.y = y;
    node.w = w;
    node.h = h;
    return node;
}

// A project that passes validation: a background, two bound controls, a
// button and a label on an 800 x 400 panel.
inline ExportRequest SampleRequest(const std::string& outputDir = {}) {
    ExportRequest request;
    plugin::PluginDescription& d = request.project.description;
    d.name = "MyDelay";
    d.vendor = "Acme";
    d.version = "1.2.0";
    d.bundleId = "com.acme.mydelay";
    d.uniqueId = "Dly1";
    d.copyright = "(c) 2026 Acme";
    d.website = "https://acme.example";
    d.email = "support@acme.example";
    d.pluginDescription = "A tape delay";
    d.manufacturerCode = "Acme";
    d.vst3Category = "Fx, Delay";
    d.aaxCategory = "Delay";
    d.clapFeatures = "audio-effect, delay";
    request.uiRoot.w = 800;
    request.uiRoot.h = 400;
    QvuNode background = Node(QvuNode::Image, "", 0, 0, 800, 400);
    background.image = "UI Generation/Ui Backgrounds/bg.png";
    QvuNode gain = Node(QvuNode::Knob, "Gain", 40, 40, 64, 64);
    // The indices count from 0, so Gain and Mix take the first two parameters.
    gain.parameterIndex = 0;
    gain.image = "UI Generation/Ui Elements/knob.png";
    QvuNode mix = Node(QvuNode::Slider, "Mix", 140, 40, 24, 120);
    mix.parameterIndex = 1;
    request.uiRoot.children = {background, gain, mix, Node(QvuNode::Button, "Bypass", 200, 40),
                               Node(QvuNode::Label, "MyDelay", 20, 360, 200, 20)};
    request.outputDir = outputDir;
    return request;
}

} // namespace qv::test
